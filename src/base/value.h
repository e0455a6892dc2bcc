#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <new>
#include <utility>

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

    Value() noexcept : i_(0) {}
    Value(const Value& other) noexcept : kind_(other.kind_), i_(other.i_) { copyPayload(other); }
    Value(Value&& other) noexcept : kind_(other.kind_), i_(other.i_) { takePayload(other); }
    // QString's and QByteArray's copies do not throw: the payload is never half made.
    Value& operator=(const Value& other) noexcept {
        if (this != &other) {
            dropPayload();
            kind_ = other.kind_;
            i_ = other.i_;
            copyPayload(other);
        }
        return *this;
    }
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            dropPayload();
            kind_ = other.kind_;
            i_ = other.i_;
            takePayload(other);
        }
        return *this;
    }
    ~Value() { dropPayload(); }

    static Value null() { return {}; }
    static Value boolean(bool b) { return Value(Kind::Bool, b ? 1 : 0); }
    static Value byte(std::uint8_t v) { return Value(Kind::Byte, v); }
    static Value int16(std::int16_t v) { return Value(Kind::Int16, v); }
    static Value int32(std::int32_t v) { return Value(Kind::Int32, v); }
    static Value int64(std::int64_t v) { return Value(Kind::Int64, v); }
    static Value currency(std::int64_t units) { return Value(Kind::Currency, units); }
    static Value single(float v) { return ofReal(Kind::Single, v); }
    static Value real(double v) { return ofReal(Kind::Double, v); }
    static Value dateTime(double oleDays) { return ofReal(Kind::DateTime, oleDays); }
    static Value text(QString s) { return ofText(Kind::Text, std::move(s)); }
    static Value binary(QByteArray b) { return ofBytes(Kind::Binary, std::move(b)); }
    static Value guid(QByteArray sixteen) { return ofBytes(Kind::Guid, std::move(sixteen)); }
    static Value decimal(QString exact) { return ofText(Kind::Decimal, std::move(exact)); }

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

    // Raw accessors; meaningful only for the matching kinds (0 or empty for the others).
    std::int64_t integer() const noexcept { return isInteger() || kind_ == Kind::Currency ? i_ : 0; }
    double real() const noexcept { return holdsReal() ? d_ : 0.0; } // Single (widened), Double, DateTime
    const QString& textValue() const noexcept { return holdsText() ? s_ : noText(); }  // Text, Decimal
    const QByteArray& bytes() const noexcept { return holdsBytes() ? b_ : noBytes(); } // Binary, Guid

    // The value as a double: whole numbers, reals, currency (units / 10000), dates (OLE days),
    // decimals (parsed), yes/no (-1 for yes, 0 for no, as the engine counts them). 0 otherwise.
    double toDouble() const noexcept;

    friend bool operator==(const Value& a, const Value& b) noexcept;

private:
    Value(Kind k, std::int64_t i) : kind_(k), i_(i) {}
    static Value ofReal(Kind k, double d) {
        Value r;
        r.kind_ = k;
        r.d_ = d;
        return r;
    }
    static Value ofText(Kind k, QString s) {
        Value r;
        new (&r.s_) QString(std::move(s));
        r.kind_ = k;
        return r;
    }
    static Value ofBytes(Kind k, QByteArray b) {
        Value r;
        new (&r.b_) QByteArray(std::move(b));
        r.kind_ = k;
        return r;
    }
    static const QString& noText() noexcept {
        static const QString none;
        return none;
    }
    static const QByteArray& noBytes() noexcept {
        static const QByteArray none;
        return none;
    }

    bool holdsReal() const noexcept {
        return kind_ == Kind::Single || kind_ == Kind::Double || kind_ == Kind::DateTime;
    }
    bool holdsText() const noexcept { return kind_ == Kind::Text || kind_ == Kind::Decimal; }
    bool holdsBytes() const noexcept { return kind_ == Kind::Binary || kind_ == Kind::Guid; }
    // The text or the bytes, of the kind already set.
    void copyPayload(const Value& other) noexcept {
        if (holdsText())
            new (&s_) QString(other.s_);
        else if (holdsBytes())
            new (&b_) QByteArray(other.b_);
    }
    void takePayload(Value& other) noexcept {
        if (holdsText())
            new (&s_) QString(std::move(other.s_));
        else if (holdsBytes())
            new (&b_) QByteArray(std::move(other.b_));
    }
    void dropPayload() noexcept {
        if (holdsText())
            s_.~QString();
        else if (holdsBytes())
            b_.~QByteArray();
    }

    // A table's rows hold millions of values: each holds its number or its text in the same
    // place, 40 bytes instead of 72.
    Kind kind_ = Kind::Null;
    union {
        std::int64_t i_;
        double d_;
    };
    union {
        QString s_;
        QByteArray b_;
    };
};

} // namespace korax::base
