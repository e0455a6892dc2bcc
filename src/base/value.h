#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace korax::base {

// One field of a row as the database holds it. Single and Double stay apart because they
// print with 7 and 15 significant digits; memo values are Text, OLE values Binary.
class Value {
public:
    enum class Kind : std::uint8_t {
        Null,
        Bool,
        Byte,
        Int16,
        Int32,
        Int64,    // a count the engine computes; no column type of the file holds it
        Currency, // int64 in units of 1/10000
        Single,
        Double,
        DateTime, // days since 1899-12-30 as Jet stores them
        Text,
        Binary,
        Guid,    // 16 bytes as stored
        Decimal, // exact decimal text, "-123.4500" style, scale kept
    };

    Value() = default;
    static Value null() { return {}; }
    static Value boolean(bool b) { return Value(Kind::Bool, b ? 1 : 0); }
    static Value byte(std::uint8_t v) { return Value(Kind::Byte, v); }
    static Value int16(std::int16_t v) { return Value(Kind::Int16, v); }
    static Value int32(std::int32_t v) { return Value(Kind::Int32, v); }
    static Value int64(std::int64_t v) { return Value(Kind::Int64, v); }
    static Value currency(std::int64_t units) { return Value(Kind::Currency, units); }
    static Value single(float v) {
        Value r;
        r.kind_ = Kind::Single;
        r.d_ = v;
        return r;
    }
    static Value real(double v) {
        Value r;
        r.kind_ = Kind::Double;
        r.d_ = v;
        return r;
    }
    static Value dateTime(double oleDays) {
        Value r;
        r.kind_ = Kind::DateTime;
        r.d_ = oleDays;
        return r;
    }
    static Value text(QString s) {
        Value r;
        r.kind_ = Kind::Text;
        r.s_ = std::move(s);
        return r;
    }
    static Value binary(QByteArray b) {
        Value r;
        r.kind_ = Kind::Binary;
        r.b_ = std::move(b);
        return r;
    }
    static Value guid(QByteArray sixteen) {
        Value r;
        r.kind_ = Kind::Guid;
        r.b_ = std::move(sixteen);
        return r;
    }
    static Value decimal(QString exact) {
        Value r;
        r.kind_ = Kind::Decimal;
        r.s_ = std::move(exact);
        return r;
    }

    Kind kind() const noexcept { return kind_; }
    bool isNull() const noexcept { return kind_ == Kind::Null; }
    bool isText() const noexcept { return kind_ == Kind::Text; }
    // Whole numbers, reals, currency, decimals and yes/no compare as numbers.
    bool isNumber() const noexcept {
        return kind_ != Kind::Null && kind_ != Kind::Text && kind_ != Kind::Binary && kind_ != Kind::Guid;
    }
    bool isInteger() const noexcept {
        return kind_ == Kind::Bool || kind_ == Kind::Byte || kind_ == Kind::Int16 || kind_ == Kind::Int32 ||
               kind_ == Kind::Int64;
    }

    // Raw accessors; meaningful only for the matching kinds.
    std::int64_t integer() const noexcept { return i_; } // Bool, Byte, Int16, Int32, Int64, Currency units
    double real() const noexcept { return d_; }          // Single (widened), Double, DateTime
    const QString& textValue() const noexcept { return s_; } // Text, Decimal
    const QByteArray& bytes() const noexcept { return b_; }  // Binary, Guid

    // The value as a double: whole numbers, reals, currency (units / 10000), dates (OLE days),
    // decimals (parsed), yes/no (-1 for yes, 0 for no, as the engine counts them). 0 otherwise.
    double toDouble() const noexcept;

    friend bool operator==(const Value& a, const Value& b) noexcept;

private:
    Value(Kind k, std::int64_t i) : kind_(k), i_(i) {}

    Kind kind_ = Kind::Null;
    std::int64_t i_ = 0;
    double d_ = 0.0;
    QString s_;
    QByteArray b_;
};

} // namespace korax::base
