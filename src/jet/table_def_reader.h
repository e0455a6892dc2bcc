#pragma once

#include "jet/byte_view.h"
#include "jet/table_def.h"

#include <QByteArray>
#include <cstdint>

namespace korax::jet {

class JetFile;
class TextCodec;

// A table definition as read from its TDEF page chain.
struct TdefInfo {
    TableDef def;
    std::uint32_t usedPages = 0; // row pointer to the map of the pages the table owns
    std::uint32_t storedRowCount = 0;
    QByteArray raw; // the chain's bytes, to tell a changed definition
};

// The bytes of a TDEF chain: the first page whole, each continuation page after its 8-byte
// header. Throws FormatError on a page of the wrong type, a cycle or a chain past the file.
QByteArray readTdefChain(const JetFile& file, std::uint32_t firstPage);

// Parses a TDEF chain. Columns come in the order of their column number, as Access shows
// them; `indexed` marks each column that any index covers. Throws FormatError when damaged.
TdefInfo parseTdef(const QByteArray& chain, const JetFile& file, const TextCodec& text, const QString& name,
                   std::uint32_t firstPage);

} // namespace korax::jet
