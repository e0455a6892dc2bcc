#pragma once

// What the file writer and the table writers share: the page file and a table's row state.

#include "base/db_error.h"
#include "jetwrite/jet_row_builder.h"
#include "jetwrite/jet_writer.h"
#include "jetwrite/jet_writer_format.h"

#include <QDir>
#include <QSaveFile>

namespace korax::jetwrite {

// Appends pages in file order through a save file that replaces the target only on commit.
class PageFile {
public:
    explicit PageFile(const QString& path) : file_(path) {
        file_.setDirectWriteFallback(false);
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            fail();
        pending_.reserve(kFlushBytes);
    }

    std::uint32_t append(const Page& page) {
        if (committed_)
            throw base::DbError(QStringLiteral("Die Datei \"%1\" ist bereits geschrieben.").arg(path()));
        // Row pointers keep the page number in three bytes; Jet files end at 2 GB anyway.
        if (pages_ >= (1u << 19))
            throw base::DbError(QStringLiteral("Die Datei \"%1\" würde größer als 2 GB.").arg(path()));
        pending_.append(reinterpret_cast<const char*>(page.data()), kPageSize);
        if (pending_.size() >= kFlushBytes)
            flush();
        return pages_++;
    }
    std::uint32_t reserve() { return append(Page{}); }
    std::uint32_t pageCount() const noexcept { return pages_; }
    bool committed() const noexcept { return committed_; }

    void flush() {
        if (pending_.isEmpty())
            return;
        if (file_.write(pending_) != pending_.size())
            fail();
        pending_.clear();
    }
    // Only after flush(): pages already in the file are overwritten in place.
    void patch(std::uint32_t page, const Page& bytes) {
        if (!file_.seek(qint64(page) * kPageSize) ||
            file_.write(reinterpret_cast<const char*>(bytes.data()), kPageSize) != kPageSize)
            fail();
    }
    void commit() {
        flush();
        committed_ = true;
        if (!file_.commit())
            fail();
    }
    QString path() const { return QDir::toNativeSeparators(file_.fileName()); }

private:
    static constexpr qsizetype kFlushBytes = 1 << 20;
    [[noreturn]] void fail() const {
        throw base::DbError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                                .arg(path(), file_.errorString()));
    }

    QSaveFile file_;
    QByteArray pending_;
    std::uint32_t pages_ = 0;
    bool committed_ = false;
};

struct JetTableWriter::State {
    PageFile* file = nullptr; // owned by the JetWriter
    TableLayout layout;
    RowBuilder row; // over layout
    std::vector<std::uint32_t> tdefPages;
    DataPage page;
    std::vector<std::uint32_t> dataPages;
    std::int64_t rows = 0;

    void flushPage() {
        if (page.empty())
            return;
        dataPages.push_back(file->append(page.seal()));
        page.reset(tdefPages.front());
    }
};

} // namespace korax::jetwrite
