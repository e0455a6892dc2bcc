#pragma once

#include "base/value.h"

#include <QByteArray>
#include <QStringView>
#include <string_view>
#include <vector>

namespace korax::text {

// Builds one JSON text in UTF-8. Texts are escaped so that the result is valid whatever they
// hold: quotes, backslashes and control characters as escapes, "<", ">" and "&" too (the text
// stays inert if someone pastes it into a page), lone surrogates as U+FFFD, characters outside
// the BMP as their four UTF-8 bytes.
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // A member name (ASCII, written as it is); the next call gives its value.
    JsonWriter& key(std::string_view name);

    // A database value as stored: numbers as numbers (a single in its float form), yes/no as
    // true or false, Null as null, texts as strings; a date as "YYYY-MM-DD HH:MM:SS".
    JsonWriter& value(const base::Value& v);
    JsonWriter& string(QStringView text);
    JsonWriter& integer(qint64 n);
    // The shortest form that reads back to the same double; null when it is no finite number.
    JsonWriter& number(double d);
    JsonWriter& boolean(bool b);
    JsonWriter& null();

    // A member with its value, the common case.
    template <typename T> JsonWriter& field(std::string_view name, const T& v);

    const QByteArray& bytes() const noexcept { return out_; }
    QByteArray take() { return std::move(out_); }

private:
    void separate();
    void raw(std::string_view s) { out_.append(s.data(), qsizetype(s.size())); }

    QByteArray out_;
    std::vector<bool> first_; // per open object or array: no member written yet
    bool afterKey_ = false;
};

void appendJsonString(QByteArray& out, QStringView text);

template <typename T> JsonWriter& JsonWriter::field(std::string_view name, const T& v) {
    key(name);
    if constexpr (std::is_same_v<T, base::Value>)
        return value(v);
    else if constexpr (std::is_same_v<T, bool>)
        return boolean(v);
    else if constexpr (std::is_integral_v<T>)
        return integer(qint64(v));
    else if constexpr (std::is_floating_point_v<T>)
        return number(double(v));
    else
        return string(v);
}

} // namespace korax::text
