#pragma once

#include <QString>

#include <compare>
#include <cstdint>

// A fixed-point number with four decimal places, the form in which amounts are
// totalled: sums are exact, and texts from the database are taken digit by
// digit, never through binary floating point.
class Decimal4 {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Decimal4() = default;
    static constexpr Decimal4 fromUnits(std::int64_t units) {
        Decimal4 d;
        d.units_ = units;
        return d;
    }
    // The leading number of a text (0 when there is none), rounded to four
    // places with halves to even. Throws Failure on overflow.
    static Decimal4 fromText(const QString& text);
    static Decimal4 fromDouble(double value);

    std::int64_t units() const { return units_; }
    double toDouble() const { return static_cast<double>(units_) / kScale; }
    bool isZero() const { return units_ == 0; }

    // Checked arithmetic: each throws Failure on overflow.
    Decimal4 operator+(Decimal4 other) const;
    Decimal4& operator+=(Decimal4 other) { return *this = *this + other; }
    Decimal4 operator-(Decimal4 other) const;
    Decimal4& operator-=(Decimal4 other) { return *this = *this - other; }
    Decimal4 operator-() const;
    Decimal4 operator*(std::int64_t factor) const;
    auto operator<=>(const Decimal4&) const = default;

    // The largest multiple of 0.01 not greater than this / divisor; the
    // divisor must not be zero.
    Decimal4 quotientFloorCents(Decimal4 divisor) const;

    // Plain number text: no grouping, "." as decimal point, no trailing zeros.
    QString toPlainText() const;

private:
    std::int64_t units_ = 0;
};

// The leading number of a text exactly as written, read as Decimal4::fromText
// reads it (blanks passed over, a sign, digits with at most one point, an
// optional exponent): the value is digits times ten to the power exponent.
// digits has no leading zero; it is "0" when the value is zero or the text
// holds no number.
struct LeadingNumber {
    bool negative = false;
    QString digits = QStringLiteral("0");
    qint64 exponent = 0;
    bool isZero() const { return digits == QLatin1String("0"); }
};
LeadingNumber leadingNumber(const QString& text);

// Number formats of the suite: "#,##0.00", "#,##0", "0.00", "#,##0.##" and the
// like, with literal text before or after and an optional second section
// (after ";") for negative numbers. An empty format gives the plain number text.
// Rounding is half away from zero.
QString FormatNumber(Decimal4 value, const QString& format);
QString FormatNumber(double value, const QString& format);
// A number typed or written as plain text (a sign, digits and at most one
// point; reading stops at any other character) in a number format, rounded
// once from its exact value: no limit on its digits or decimals.
QString formatNumberText(const QString& number, const QString& format);

// The plain number text of a double: up to 15 significant digits, no exponent,
// no trailing zeros.
QString plainNumber(double value);
