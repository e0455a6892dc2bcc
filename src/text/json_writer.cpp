/*
 * Streams JSON straight into one byte array, with no tree built in between. A value goes through
 * separate(), which decides on the comma from two pieces of state: a stack of "nothing written
 * yet" flags, one per open container, and a flag set by key(). Nesting is not checked, so the
 * caller must pair begin and end calls and follow each key with one value.
 */
#include "text/json_writer.h"

#include "text/csv_format.h"

#include <QRegularExpression>
#include <cmath>

namespace korax::text {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void escapeUnit(QByteArray& out, char16_t c) {
    out.append("\\u00");
    out.append(kHex[(c >> 4) & 0xF]);
    out.append(kHex[c & 0xF]);
}

// Each continuation byte carries six bits: U+20AC takes the three-byte branch and gives E2 82 AC.
// Surrogates must be resolved by the caller, since they would be encoded here like any other
// value.
void appendUtf8(QByteArray& out, char32_t c) {
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

// A decimal's exact text as a JSON number, when it has that form.
bool isJsonNumber(const QString& s) {
    // JSON forbids forms such as "007", ".5" and "+1"; value() writes a decimal like that as a
    // string.
    static const QRegularExpression number(
        QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    return number.match(s).hasMatch();
}

} // namespace

void appendJsonString(QByteArray& out, QStringView text) {
    out.append('"');
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'"':
            out.append("\\\"");
            continue;
        case u'\\':
            out.append("\\\\");
            continue;
        case u'\n':
            out.append("\\n");
            continue;
        case u'\t':
            out.append("\\t");
            continue;
        case u'<':
        case u'>':
        case u'&':
            escapeUnit(out, c);
            continue;
        // JSON allows U+2028 and U+2029 raw, but JavaScript before ES2019 took them as line ends
        // inside a string literal.
        case 0x2028:
            out.append("\\u2028");
            continue;
        case 0x2029:
            out.append("\\u2029");
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            escapeUnit(out, c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            // The low surrogate is already part of the code point just written.
            ++i;
        } else if (QChar::isSurrogate(c)) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
    out.append('"');
}

// A value after its key takes no comma, because key() has already separated the member. At the top
// level the stack is empty and nothing is written.
void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back())
            out_.append(',');
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    out_.append('{');
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    // The parent's flag was already cleared when this object began, so a following sibling gets
    // its comma.
    first_.pop_back();
    out_.append('}');
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    out_.append('[');
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    first_.pop_back();
    out_.append(']');
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    out_.append('"');
    raw(name);
    out_.append("\":");
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(QStringView text) {
    separate();
    appendJsonString(out_, text);
    return *this;
}

JsonWriter& JsonWriter::integer(qint64 n) {
    separate();
    out_.append(QByteArray::number(n));
    return *this;
}

JsonWriter& JsonWriter::number(double d) {
    if (!std::isfinite(d))
        return null();
    // Comes after the finite test because null() separates for itself: a second call after a key
    // would give "a":,null.
    separate();
    out_.append(text::shortestNumber(d).toLatin1());
    return *this;
}

JsonWriter& JsonWriter::boolean(bool b) {
    separate();
    raw(b ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    raw("null");
    return *this;
}

JsonWriter& JsonWriter::value(const base::Value& v) {
    using K = base::Value::Kind;
    switch (v.kind()) {
    case K::Null:
        return null();
    case K::Bool:
        return boolean(v.integer() != 0);
    case K::Byte:
    case K::Int16:
    case K::Int32:
    case K::Int64:
        return integer(v.integer());
    case K::Currency:
        separate();
        out_.append(text::currencyText(v.integer()).toLatin1());
        return *this;
    case K::Single: {
        const float f = float(v.real());
        if (!std::isfinite(f))
            return null();
        separate();
        out_.append(text::shortestNumber(f).toLatin1());
        return *this;
    }
    case K::Double:
        return number(v.real());
    case K::DateTime:
        return string(text::dateTimeText(v.real()));
    case K::Text:
        return string(v.textValue());
    case K::Decimal:
        if (!isJsonNumber(v.textValue()))
            return string(v.textValue());
        separate();
        out_.append(v.textValue().toLatin1());
        return *this;
    case K::Binary:
        return string(QString::fromLatin1(v.bytes().toHex()));
    case K::Guid:
        return string(text::guidText(v.bytes()));
    }
    // Reached only by a kind without a case above; it still yields a value, so a pending key is
    // completed.
    return null();
}

} // namespace korax::text
