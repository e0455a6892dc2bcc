#include "report/report_writer.h"

#include "report/html_text.h"

#include <charconv>

namespace korax::report {

ReportWriter::ReportWriter(const QString& path, QChar decimalSeparator)
    // Values may hold characters the code page lacks; the browser shows them as references.
    : separator_(decimalSeparator), file_(path, Unmappable::NumericReference) {
    line_.reserve(kBatch + 1024);
}

ReportWriter& ReportWriter::plain(const db::Value& v) {
    if (v.isText())
        appendHtmlEscaped(line_, v.textValue());
    else
        appendGeneral(line_, v, separator_);
    return *this;
}

ReportWriter& ReportWriter::text(QStringView value) {
    appendHtmlEscaped(line_, value);
    return *this;
}

ReportWriter& ReportWriter::textNumber(const db::Value& v, const NumberPattern& pattern) {
    appendHtmlEscaped(line_, formatNumber(v, pattern, separator_));
    return *this;
}

ReportWriter& ReportWriter::integer(std::int64_t n) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    line_.append(QLatin1StringView(digits, r.ptr - digits));
    return *this;
}

} // namespace korax::report
