#pragma once

#include "jet/byte_view.h"
#include "jet/jet_format.h"

#include <QByteArray>

namespace korax::jet {

class PageSource;

// The bytes of a memo or OLE value from its field in the row: a 12-byte header (length with
// the flags 0x80 inline / 0x40 on one long-value row / none for a chain of rows, then a row
// pointer), followed by the data when inline. Throws FormatError when the value is damaged.
QByteArray readLongValue(ByteView field, const JetFormat& format, const PageSource& pages);

} // namespace korax::jet
