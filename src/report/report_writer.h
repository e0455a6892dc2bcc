#pragma once

#include "db/value.h"
#include "report/line_file.h"
#include "report/number_format.h"

#include <QString>
#include <QStringView>
#include <cstdint>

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

    QChar separator() const noexcept { return separator_; }

    // A whole line of literal text.
    void line(QStringView literal) {
        line_.append(literal);
        end();
    }

    ReportWriter& lit(QStringView s) {
        line_.append(s);
        return *this;
    }
    // A database value in its plain form; text is escaped, Null adds nothing.
    ReportWriter& plain(const db::Value& v);
    // A text that stems from the database (a name, a caption): escaped.
    ReportWriter& text(QStringView value);
    // A number through a pattern; Null adds nothing.
    ReportWriter& number(const db::Value& v, const NumberPattern& pattern) {
        if (v.isText())
            return textNumber(v, pattern);
        appendNumber(line_, v, pattern, separator_);
        return *this;
    }
    // A whole number that the report counts itself (a lane), as digits.
    ReportWriter& integer(std::int64_t n);
    ReportWriter& blankPrefixed(std::int64_t n) {
        appendBlankPrefixed(line_, n);
        return *this;
    }
    // Ends the line, after a last literal piece.
    void end(QStringView lastLiteral = {}) {
        line_.append(lastLiteral);
        line_.append(u"\r\n");
        if (line_.size() >= kBatch)
            flushLines();
    }

    // Writes what is left and puts the new report in place of the old one. Without commit()
    // the temporary file is removed and the old report stays as it was.
    void commit() {
        flushLines();
        file_.commit();
    }

private:
    // A text in a number column goes out as its number, or escaped when it is none.
    ReportWriter& textNumber(const db::Value& v, const NumberPattern& pattern);

    // The stint details run to hundreds of thousands of short lines: they are collected with
    // their line ends and go to the file some thousand characters at a time.
    static constexpr qsizetype kBatch = 16 * 1024;
    void flushLines() {
        file_.writeLines(line_);
        line_.resize(0);
    }

    QChar separator_;
    LineFile file_;
    QString line_; // the lines ended so far, and the one being built
};

} // namespace korax::report
