/*
 * Decimal4 keeps a number as integer units with four decimal places. Text and doubles are read
 * into it with the fourth place rounded half to even. Arithmetic runs in 128 bits and throws an
 * Overflow Failure past the 64-bit range. FormatNumber splits a pattern such as "#,##0.00" into
 * prefix, digit core and suffix, then rounds half away from zero, pads, groups and signs.
 * plainNumber writes a double with 15 significant digits and no exponent.
 */
#include "platform/decimal.h"

#include "platform/failure.h"

#include <QLocale>

#include <algorithm>

#include <cmath>
#include <limits>

namespace {

using i128 = __int128;

[[noreturn]] void overflow() {
    throw Failure(FailNo::Overflow, QStringLiteral("Overflow"));
}

// Narrows a 128-bit intermediate to 64-bit units, throwing instead of wrapping.
std::int64_t checked(i128 v) {
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
        overflow();
    return static_cast<std::int64_t>(v);
}

// Digits of |value| scaled by 10^decimals (at most 4), rounded half away from zero.
i128 roundedScaled(i128 units, int decimals) {
    // units carry 4 decimals
    if (decimals >= 4) return units < 0 ? -units : units;
    i128 div = 1;
    for (int i = decimals; i < 4; ++i)
        div *= 10;
    // Example: units 12345 (1.2345) to 2 decimals: div 100, q 123, r 45, and 90 < 100 keeps 123;
    // units 12350 give r 50 and 124. Working on the magnitude rounds halves away from zero.
    i128 a = units < 0 ? -units : units;
    i128 q = a / div, r = a % div;
    if (r * 2 >= div) ++q;
    return q;
}

QString digitsOf(i128 v) {
    if (v == 0) return QStringLiteral("0");
    QString s;
    while (v > 0) {
        s.prepend(QChar(u'0' + static_cast<int>(v % 10)));
        v /= 10;
    }
    return s;
}

// minInt counts the '0's before the point, minDec the '0's after it and maxDec the '0's and '#'s
// after it.
struct Pattern {
    QString prefix, suffix;
    bool grouping = false;
    int minInt = 0;
    int minDec = 0, maxDec = 0;
    bool point = false;
};

Pattern parsePattern(const QString& section) {
    Pattern p;
    qsizetype first = -1, last = -1;
    // The core starts at the first '0' or '#', or at a '.' before any digit; ',' and '.' join it
    // only once it has started. Example: "$#,##0.00 USD" gives prefix "$", core "#,##0.00", suffix
    // " USD".
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == QLatin1Char('0') || c == QLatin1Char('#') ||
            ((c == QLatin1Char(',') || c == QLatin1Char('.')) && first >= 0)) {
            if (first < 0) first = i;
            last = i;
        } else if (c == QLatin1Char('.') && first < 0) {
            first = last = i;
        } else if (first >= 0) {
            break;
        }
    }
    // Without a core the section is all prefix; the value then follows it as a rounded integer, or
    // as nothing when that is 0.
    if (first < 0) {
        p.prefix = section;
        return p;
    }
    p.prefix = section.left(first);
    p.suffix = section.mid(last + 1);
    const QString core = section.mid(first, last - first + 1);
    const qsizetype dot = core.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? core : core.left(dot);
    const QString decPart = dot < 0 ? QString() : core.mid(dot + 1);
    p.point = dot >= 0;
    p.grouping = intPart.contains(QLatin1Char(','));
    for (const QChar c : intPart)
        if (c == QLatin1Char('0')) ++p.minInt;
    for (const QChar c : decPart) {
        if (c == QLatin1Char('0')) {
            ++p.minDec;
            ++p.maxDec;
        } else if (c == QLatin1Char('#'))
            ++p.maxDec;
    }
    return p;
}

// A comma goes before each digit with a multiple of three digits from it to the end: "1234567"
// becomes "1,234,567".
QString group(const QString& digits) {
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

QString applyPattern(i128 units, const Pattern& p, bool withSign) {
    // A Decimal4 has no digit past the fourth place: longer patterns only add
    // zeros, and computing with their full width would overflow.
    const int exact = std::min(p.maxDec, 4);
    // Example: 1234.5 (units 12345000) with "#,##0.00": exact 2, scaled 123450, pow 100, giving
    // "1234" and "50", written "1,234.50".
    const i128 scaled = roundedScaled(units, exact);
    i128 pow = 1;
    for (int i = 0; i < exact; ++i)
        pow *= 10;
    QString intDigits = digitsOf(scaled / pow);
    // With no '0' before the point a zero integer part is dropped: 0.5 with "#.##" writes ".5".
    if (intDigits == QLatin1String("0") && p.minInt == 0) intDigits.clear();
    while (intDigits.size() < p.minInt)
        intDigits.prepend(QLatin1Char('0'));
    QString decDigits =
        exact > 0 ? digitsOf(scaled % pow).rightJustified(exact, QLatin1Char('0')) : QString();
    // Trailing zeros are chopped down to minDec, so "0.0#" writes 1.5 as "1.5" and 1 as "1.0".
    decDigits += QString(p.maxDec - exact, QLatin1Char('0'));
    while (decDigits.size() > p.minDec && decDigits.endsWith(QLatin1Char('0')))
        decDigits.chop(1);
    QString number = p.grouping ? group(intDigits) : intDigits;
    if (p.point && (!decDigits.isEmpty() || p.maxDec == 0)) number += QLatin1Char('.') + decDigits;
    // Tested on the rounded value, so -0.004 with "0.00" writes "0.00" without a minus.
    const bool negative = withSign && scaled != 0 && units < 0;
    return (negative ? QStringLiteral("-") : QString()) + p.prefix + number + p.suffix;
}

} // namespace

Decimal4 Decimal4::fromText(const QString& text) {
    // The leading number as the suite reads it: blanks are passed over, a sign
    // may stand first, digits with at most one point, an optional exponent.
    bool negative = false, seenDigit = false, seenPoint = false, seenSign = false;
    QString mantissa;
    qint64 fractionDigits = 0;
    qint64 exponent = 0;
    qsizetype i = 0;
    // Example: "-1.25e1" reads mantissa "125", 2 fraction digits and exponent 1, so shift is 3 and
    // the units are -125000. Blanks are skipped even between digits; a second sign or point ends
    // the number.
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) continue;
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            mantissa += c;
            seenDigit = true;
            if (seenPoint) ++fractionDigits;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && !seenSign && !seenDigit &&
                   !seenPoint) {
            negative = c == QLatin1Char('-');
            seenSign = true;
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && seenDigit) {
            qsizetype j = i + 1;
            bool expNegative = false;
            // An 'e' without digits after it ends the number with exponent 0, so "1e" reads as 1.
            if (j < text.size() && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+')))
                expNegative = text[j++] == QLatin1Char('-');
            QString expDigits;
            while (j < text.size() && text[j].unicode() >= '0' && text[j].unicode() <= '9')
                expDigits += text[j++];
            if (!expDigits.isEmpty()) {
                // Far beyond any count of digits a text can hold, so that the
                // digits' own count still decides; an exponent too long to
                // read is as far, never 0.
                constexpr qint64 kFar = 1'000'000'000'000;
                bool ok = false;
                const qint64 e = expDigits.toLongLong(&ok);
                exponent = (expNegative ? -1 : 1) * (ok ? std::min(e, kFar) : kFar);
            }
            break;
        } else {
            break;
        }
    }
    if (!seenDigit) return {};
    // value = mantissa * 10^(exponent - fractionDigits); we want units = value * 10^4
    const qint64 shift = exponent - fractionDigits + 4;
    while (mantissa.size() > 1 && mantissa.startsWith(QLatin1Char('0')))
        mantissa.remove(0, 1);
    if (mantissa == QLatin1String("0")) return {}; // zero, whatever the exponent
    i128 v = 0;
    if (shift >= 0) {
        for (const QChar c : mantissa) {
            v = v * 10 + (c.unicode() - '0');
            if (v > (i128(1) << 100)) overflow();
        }
        for (qint64 k = 0; k < shift; ++k) { // ends by overflow within 31 steps
            v *= 10;
            if (v > (i128(1) << 100)) overflow();
        }
    } else {
        // drop -shift digits with halves to even
        const qint64 keep = mantissa.size() + shift;
        if (keep < 0) return {}; // every digit falls past the fourth place after a dropped 0
        const QString kept = keep > 0 ? mantissa.left(keep) : QString();
        // With keep 0, as for "0.00005" (mantissa "5", shift -1), nothing is kept and dropped is
        // "5".
        const QString dropped = keep > 0 ? mantissa.mid(keep) : QString(-keep, QLatin1Char('0')) + mantissa;
        for (const QChar c : kept) {
            v = v * 10 + (c.unicode() - '0');
            if (v > (i128(1) << 100)) overflow();
        }
        const int firstDropped = dropped.isEmpty() ? 0 : dropped[0].unicode() - '0';
        bool restNonZero = false;
        for (qsizetype k = 1; k < dropped.size(); ++k)
            restNonZero = restNonZero || dropped[k] != QLatin1Char('0');
        // Half to even: "0.00015" keeps an odd 1 and becomes 2 units, "0.00005" keeps 0 and stays
        // 0; a nonzero digit after a dropped 5 always rounds up.
        if (firstDropped > 5 || (firstDropped == 5 && (restNonZero || (v % 2) == 1))) ++v;
    }
    return fromUnits(checked(negative ? -v : v));
}

Decimal4 Decimal4::fromDouble(double value) {
    if (!std::isfinite(value)) overflow();
    // Ten fixed decimals let the double round to four places by the same half-to-even rule as
    // text.
    return fromText(QString::number(value, 'f', 10));
}

Decimal4 Decimal4::operator+(Decimal4 other) const {
    return fromUnits(checked(i128(units_) + other.units_));
}

Decimal4 Decimal4::operator-(Decimal4 other) const {
    return fromUnits(checked(i128(units_) - other.units_));
}

Decimal4 Decimal4::operator-() const {
    return fromUnits(checked(-i128(units_)));
}

Decimal4 Decimal4::operator*(std::int64_t factor) const {
    return fromUnits(checked(i128(units_) * factor));
}

Decimal4 Decimal4::quotientFloorCents(Decimal4 divisor) const {
    if (divisor.units_ == 0) throw Failure(11, QStringLiteral("Division by zero"));
    // (a / b) in cents = a * 100 / b; both carry the same scale.
    i128 num = i128(units_) * 100;
    i128 den = divisor.units_;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    i128 q = num / den;
    if (num % den != 0 && num < 0) --q;
    return fromUnits(checked(q * 100));
}

QString Decimal4::toPlainText() const {
    const i128 a = units_ < 0 ? -i128(units_) : i128(units_);
    QString s = digitsOf(a / kScale);
    QString frac = digitsOf(a % kScale).rightJustified(4, QLatin1Char('0'));
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (!frac.isEmpty()) s += QLatin1Char('.') + frac;
    return (units_ < 0 ? QStringLiteral("-") : QString()) + s;
}

QString FormatNumber(Decimal4 value, const QString& format) {
    if (format.isEmpty()) return value.toPlainText();
    // Only the first ';' splits the format; the part after it writes negative values without a
    // minus.
    const qsizetype semi = format.indexOf(QLatin1Char(';'));
    if (semi >= 0 && value.units() < 0)
        return applyPattern(value.units(), parsePattern(format.mid(semi + 1)), false);
    return applyPattern(value.units(), parsePattern(semi >= 0 ? format.left(semi) : format), true);
}

QString FormatNumber(double value, const QString& format) {
    if (format.isEmpty()) return plainNumber(value);
    // The pattern rounds the 15-digit text, not the double's binary value.
    return FormatNumber(Decimal4::fromText(plainNumber(value)), format);
}

QString plainNumber(double value) {
    if (!std::isfinite(value)) return QString::number(value);
    if (value == 0) return QStringLiteral("0");
    // 15 significant digits, as the suite shows a double, without an exponent
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    const int decimals = std::clamp(14 - magnitude, 0, 30);
    QString s = QString::number(value, 'f', decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    // A tiny negative value that rounds away at 30 decimals trims to "-0".
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}
