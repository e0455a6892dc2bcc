#include "report/report_writer.h"

#include "text/html_text.h"

#include <charconv>

namespace korax::report {

ReportWriter::ReportWriter(const QString& path, QChar decimalSeparator)
    // Values may hold characters the code page lacks; the browser shows them as references.
    : separator_(decimalSeparator), file_(path, text::Unmappable::NumericReference), buffer_(kBatch + 1024) {}

ReportWriter::ReportWriter(QChar decimalSeparator)
    : separator_(decimalSeparator), file_(text::Unmappable::NumericReference), buffer_(kBatch + 1024) {}

ReportWriter& ReportWriter::plain(const base::Value& v) {
    if (v.isText()) {
        text::appendHtmlEscaped(scratch_, v.textValue());
    } else if (v.isInteger() && v.kind() != base::Value::Kind::Bool) {
        // A lap number, a lane: its plain form is its digits.
        char digits[24];
        putAscii(digits, std::to_chars(digits, digits + sizeof digits, v.integer()).ptr - digits);
        return *this;
    } else {
        text::appendGeneral(scratch_, v, separator_);
    }
    putScratch();
    return *this;
}

ReportWriter& ReportWriter::text(QStringView value) {
    text::appendHtmlEscaped(scratch_, value);
    putScratch();
    return *this;
}

ReportWriter& ReportWriter::number(const base::Value& v, const text::NumberPattern& pattern) {
    if (v.kind() == base::Value::Kind::Double) {
        // The lap times: written from their units with "." for the separator, which is then the
        // one "." among digits and sign.
        if (const auto units = text::roundByIntegers(v.real(), pattern.maxDecimals())) {
            char digits[text::kMaxUnitsBytes];
            const qsizetype n = text::writeUnits(digits, *units, pattern, '.') - digits;
            const qsizetype at = size_;
            putAscii(digits, n);
            if (separator_ != u'.')
                for (qsizetype i = at; i < size_; ++i)
                    if (buffer_[std::size_t(i)] == u'.')
                        buffer_[std::size_t(i)] = separator_.unicode();
            return *this;
        }
    }
    if (v.isText())
        text::appendHtmlEscaped(scratch_, text::formatNumber(v, pattern, separator_));
    else
        text::appendNumber(scratch_, v, pattern, separator_);
    putScratch();
    return *this;
}

ReportWriter& ReportWriter::integer(std::int64_t n) {
    char digits[24];
    putAscii(digits, std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
    return *this;
}

ReportWriter& ReportWriter::blankPrefixed(std::int64_t n) {
    text::appendBlankPrefixed(scratch_, n);
    putScratch();
    return *this;
}

void ReportWriter::putAscii(const char* s, qsizetype n) {
    if (n > qsizetype(buffer_.size()) - size_)
        grow(n);
    char16_t* const dst = buffer_.data() + size_;
    for (qsizetype i = 0; i < n; ++i)
        dst[i] = static_cast<unsigned char>(s[i]);
    size_ += n;
}

void ReportWriter::putScratch() {
    put(scratch_);
    scratch_.resize(0);
}

void ReportWriter::grow(qsizetype n) {
    // A line longer than the batch (a long name) makes room for itself; the lines before it are
    // kept, as a batch is only ever handed over at a line end.
    buffer_.resize(std::max(buffer_.size() * 2, std::size_t(size_ + n)));
}

void ReportWriter::flushLines() {
    file_.writeLines(QStringView(buffer_.data(), size_));
    size_ = 0;
}

} // namespace korax::report
