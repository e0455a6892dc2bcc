#pragma once

#include "base/value.h"
#include "text/line_file.h"
#include "text/number_format.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <cstring>
#include <vector>

namespace korax::report {

// The report's output: one write is one line. A line is built from literal pieces, which go
// out as they are, and values, which are HTML-escaped (text) or formatted (numbers); end()
// closes it with CR LF, and the collected lines go to the line file (Windows-1252, written to a
// temporary file that replaces the old report at commit()). The buffer is reused, so a report
// of many thousand laps costs no allocation per line.
class ReportWriter {
public:
    // Opens a temporary file beside path; commit() puts it in place of path. Throws DbError
    // naming the file when the folder cannot take it.
    ReportWriter(const QString& path, QChar decimalSeparator);
    // The same report into memory: after commit(), bytes() holds what the file would.
    explicit ReportWriter(QChar decimalSeparator);

    QChar separator() const noexcept { return separator_; }

    // A whole line of literal text.
    void line(QStringView literal) {
        put(literal);
        end();
    }

    ReportWriter& lit(QStringView s) {
        put(s);
        return *this;
    }
    // A database value in its plain form; text is escaped, Null adds nothing.
    ReportWriter& plain(const base::Value& v);
    // A text that stems from the database (a name, a caption): escaped.
    ReportWriter& text(QStringView value);
    // A number through a pattern; Null adds nothing. A text in a number column goes out as its
    // number, or escaped when it is none.
    ReportWriter& number(const base::Value& v, const text::NumberPattern& pattern);
    // A whole number that the report counts itself (a lane), as digits.
    ReportWriter& integer(std::int64_t n);
    ReportWriter& blankPrefixed(std::int64_t n);
    // Ends the line, after a last literal piece.
    void end(QStringView lastLiteral = {}) {
        put(lastLiteral);
        put(u"\r\n");
        if (size_ >= kBatch)
            flushLines();
    }

    // Writes what is left and puts the new report in place of the old one. Without commit()
    // the temporary file is removed and the old report stays as it was.
    void commit() {
        flushLines();
        file_.commit();
    }
    const QByteArray& bytes() const noexcept { return file_.bytes(); }

private:
    // The stint details run to hundreds of thousands of short lines: they are collected with
    // their line ends and go to the file some thousand characters at a time, never split
    // inside a line.
    static constexpr qsizetype kBatch = 16 * 1024;

    void put(QStringView s) {
        const qsizetype n = s.size();
        if (n == 0) // an empty view may have no data at all, which memcpy must not get
            return;
        if (n > qsizetype(buffer_.size()) - size_)
            grow(n);
        std::memcpy(buffer_.data() + size_, s.utf16(), std::size_t(n) * sizeof(char16_t));
        size_ += n;
    }
    // ASCII characters, as numbers are written.
    void putAscii(const char* s, qsizetype n);
    // What a formatting function appended to the scratch text.
    void putScratch();
    void grow(qsizetype n);
    void flushLines();

    QChar separator_;
    text::LineFile file_;
    std::vector<char16_t> buffer_; // the lines ended so far and the one being built
    qsizetype size_ = 0;
    QString scratch_;
};

} // namespace korax::report
