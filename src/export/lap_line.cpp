#include "export/lap_line.h"

#include "text/html_text.h"
#include "text/line_file.h"
#include "text/number_format.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace korax::exporter {
namespace {

constexpr text::NumberPattern kThousandths("0.000");

// "0.000" without any ",": under a German separator the time becomes whole thousandths of a
// second (12.345 s gives 12345); under a point the point stays (12.345).
void appendThousandths(QString& out, const base::Value& seconds, QChar sep) {
    const qsizetype at = out.size();
    text::appendNumber(out, seconds, kThousandths, sep);
    QChar* const begin = out.data();
    QChar* const end = std::remove(begin + at, begin + out.size(), QLatin1Char(','));
    out.truncate(qsizetype(end - begin));
}

// The same as bytes, for a time that rounds by integers.
char* writeThousandths(char* p, const text::RoundedUnits& units, char sep) {
    char* const start = p;
    p = text::writeUnits(p, units, kThousandths, sep);
    return std::remove(start, p, ',');
}

// The clock as LapClock::text() spells it: each part with at least two digits. Sink takes
// ASCII characters.
template <class Put> void writeClock(const LapClock& clock, Put put) {
    const auto two = [&](int v) {
        char digits[16];
        char* p = digits;
        if (v >= 0 && v < 10)
            *p++ = '0';
        p = std::to_chars(p, digits + sizeof digits, v).ptr;
        for (const char* d = digits; d != p; ++d)
            put(*d);
    };
    two(clock.hours());
    put(':');
    two(clock.minutes());
    put(':');
    two(clock.seconds());
}

// Lap and lane numbers in their plain form, when they are whole numbers: their digits.
bool isWholeNumber(const base::Value& v) {
    return v.isInteger() && v.kind() != base::Value::Kind::Bool;
}

char* writeWholeNumber(char* p, const base::Value& v) {
    return std::to_chars(p, p + 24, v.integer()).ptr;
}

char* put(char* p, const QByteArray& bytes) {
    std::memcpy(p, bytes.constData(), std::size_t(bytes.size()));
    return p + bytes.size();
}

QByteArray encoded(QStringView text) {
    return text::encodeWindows1252(text, text::Unmappable::QuestionMark);
}

} // namespace

LapLine::LapLine(QChar separator, const QString& date)
    : separator_(separator), asciiSeparator_(separator.unicode() < 0x80), date_(date),
      dateBytes_(encoded(date)) {
    text_.reserve(256);
}

void LapLine::setStint(const QString& head, const QString& middle, const QString& info, const QString& tail) {
    head_ = head;
    middle_ = middle;
    info_ = info;
    tail_ = tail;
    // Every part ends with an ASCII character (a tab, the date's blank, "Rennen") and begins the
    // line or follows one, so no pair of UTF-16 units spans two parts: encoded apart, the parts
    // give the bytes of the line encoded whole.
    headBytes_ = encoded(head);
    middleBytes_ = encoded(middle);
    infoBytes_ = encoded(info);
    tailBytes_ = encoded(tail);
    constexpr qsizetype kNumbers = 2 * 24 + 40 + 2 * text::kMaxUnitsBytes + 2 + 2;
    bytes_.resize(headBytes_.size() + middleBytes_.size() + infoBytes_.size() + tailBytes_.size() +
                  dateBytes_.size() + kNumbers);
}

void LapLine::write(text::LineFile& file, const base::Value& runde, const LapClock& clock,
                    const base::Value& lapTime, double total, const base::Value& spurNr) {
    if (!writeBytes(file, runde, clock, lapTime, total, spurNr))
        writeText(file, runde, clock, lapTime, total, spurNr);
}

bool LapLine::writeBytes(text::LineFile& file, const base::Value& runde, const LapClock& clock,
                         const base::Value& lapTime, double total, const base::Value& spurNr) {
    if (!asciiSeparator_ || !isWholeNumber(runde) || !isWholeNumber(spurNr))
        return false;
    // A Null lap time writes nothing; any other kind than a double takes the text way.
    std::optional<text::RoundedUnits> time;
    if (lapTime.kind() == base::Value::Kind::Double) {
        time = text::roundByIntegers(lapTime.real(), 3);
        if (!time)
            return false;
    } else if (!lapTime.isNull()) {
        return false;
    }
    const std::optional<text::RoundedUnits> sum = text::roundByIntegers(total, 3);
    if (!sum)
        return false;

    const char sep = static_cast<char>(separator_.unicode());
    char* p = bytes_.data();
    p = put(p, headBytes_);
    p = writeWholeNumber(p, runde);
    *p++ = '\t';
    p = put(p, dateBytes_);
    writeClock(clock, [&](char c) { *p++ = c; });
    *p++ = '\t';
    if (time)
        p = writeThousandths(p, *time, sep);
    p = put(p, middleBytes_);
    p = writeThousandths(p, *sum, sep);
    p = put(p, infoBytes_);
    p = writeWholeNumber(p, spurNr);
    p = put(p, tailBytes_);
    *p++ = '\r';
    *p++ = '\n';
    file.writeEncodedLines(QByteArrayView(bytes_.constData(), p - bytes_.constData()));
    return true;
}

void LapLine::writeText(text::LineFile& file, const base::Value& runde, const LapClock& clock,
                        const base::Value& lapTime, double total, const base::Value& spurNr) {
    // A value "as text": a text unchanged, anything else in its general form, Null as nothing.
    text_.resize(0);
    text_ += head_;
    text::appendGeneral(text_, runde, separator_);
    text_ += QLatin1Char('\t');
    text_ += date_;
    writeClock(clock, [&](char c) { text_ += QLatin1Char(c); });
    text_ += QLatin1Char('\t');
    appendThousandths(text_, lapTime, separator_);
    text_ += middle_;
    appendThousandths(text_, base::Value::real(total), separator_);
    text_ += info_;
    text::appendGeneral(text_, spurNr, separator_);
    text_ += tail_;
    file.writeLine(text_);
}

} // namespace korax::exporter
