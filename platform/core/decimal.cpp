#include "platform/core/decimal.h"

#include "platform/core/failure.h"

#include <QLocale>

#include <algorithm>

#include <cmath>
#include <limits>

namespace {

using i128 = __int128;

[[noreturn]] void overflow() {
    throw Failure(FailNo::Overflow, QStringLiteral("Overflow"));
}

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

// The number in the pattern's form. Its digits are already rounded to the
// pattern's places: intDigits most significant first without leading zeros
// (empty for 0), decDigits at most maxDec places (missing places are zeros).
QString writePattern(const Pattern& p, bool negative, QStringView intDigits, QStringView decDigits) {
    const qsizetype nInt = intDigits.size();
    const qsizetype intWidth = std::max<qsizetype>(nInt, p.minInt);
    auto decAt = [&](qsizetype i) { return i < decDigits.size() ? decDigits[i] : QChar(u'0'); };
    qsizetype decWidth = p.maxDec;
    while (decWidth > p.minDec && decAt(decWidth - 1) == u'0')
        --decWidth;

    QString out;
    out.reserve(1 + p.prefix.size() + intWidth * 4 / 3 + 1 + decWidth + p.suffix.size());
    if (negative) out += QLatin1Char('-');
    out += p.prefix;
    for (qsizetype i = 0; i < intWidth; ++i) {
        if (p.grouping && i > 0 && (intWidth - i) % 3 == 0) out += QLatin1Char(',');
        const qsizetype fromLeft = i - (intWidth - nInt);
        out += fromLeft >= 0 ? intDigits[fromLeft] : QChar(u'0');
    }
    if (p.point && (decWidth > 0 || p.maxDec == 0)) {
        out += QLatin1Char('.');
        for (qsizetype i = 0; i < decWidth; ++i)
            out += decAt(i);
    }
    out += p.suffix;
    return out;
}

QString applyPattern(i128 units, const Pattern& p, bool withSign) {
    // A Decimal4 has no digit past the fourth place: longer patterns only add
    // zeros, and computing with their full width would overflow.
    const int exact = std::min(p.maxDec, 4);
    const i128 scaled = roundedScaled(units, exact);
    i128 pow = 1;
    for (int i = 0; i < exact; ++i)
        pow *= 10;
    // The digits are written into buffers, not texts: amounts fill grids by the
    // ten thousand. An i128 has at most 39 integer digits.
    char16_t intDigits[40];
    int nInt = 0;
    for (i128 v = scaled / pow; v != 0; v /= 10)
        intDigits[39 - nInt++] = char16_t(u'0' + int(v % 10));
    char16_t decDigits[4];
    i128 fraction = scaled % pow;
    for (int i = exact - 1; i >= 0; --i) {
        decDigits[i] = char16_t(u'0' + int(fraction % 10));
        fraction /= 10;
    }
    return writePattern(p, withSign && scaled != 0 && units < 0, QStringView(intDigits + 40 - nInt, nInt),
                        QStringView(decDigits, exact));
}

// The digits of a plain number text rounded once to maxDec places, half away
// from zero; a carry past the first digit adds one.
void roundDigits(QString& intDigits, QString& decDigits, int maxDec) {
    if (decDigits.size() <= maxDec) return;
    const bool up = decDigits[maxDec] >= u'5';
    decDigits.truncate(maxDec);
    if (!up) return;
    for (qsizetype i = decDigits.size() - 1; i >= 0; --i) {
        if (decDigits[i] != u'9') {
            decDigits[i] = QChar(decDigits[i].unicode() + 1);
            return;
        }
        decDigits[i] = u'0';
    }
    for (qsizetype i = intDigits.size() - 1; i >= 0; --i) {
        if (intDigits[i] != u'9') {
            intDigits[i] = QChar(intDigits[i].unicode() + 1);
            return;
        }
        intDigits[i] = u'0';
    }
    intDigits.prepend(u'1');
}

} // namespace

namespace {

// The common form of a number read from a database, "-123.4567" (sign,
// digits, at most one point, no blank or exponent, nothing after), taken
// without building any text: few enough digits that they fit an int64
// before rounding. Returns false for any other text, which the general
// reading below then takes.
bool readPlainDecimal(const QString& text, Decimal4& out) {
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = p + text.size();
    bool negative = false;
    if (p < end && (*p == u'-' || *p == u'+')) negative = *p++ == u'-';
    std::int64_t v = 0;
    int digits = 0, fractionDigits = 0, firstDropped = 0;
    bool seenPoint = false, restNonZero = false;
    for (; p < end; ++p) {
        const char16_t c = *p;
        if (c >= u'0' && c <= u'9') {
            if (seenPoint && fractionDigits >= 4) {
                // past the fourth place: only what decides the rounding counts
                if (fractionDigits == 4)
                    firstDropped = c - u'0';
                else
                    restNonZero = restNonZero || c != u'0';
                ++fractionDigits;
                continue;
            }
            if (++digits > 18) return false;
            v = v * 10 + (c - u'0');
            if (seenPoint) ++fractionDigits;
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            return false;
        }
    }
    if (digits == 0 && fractionDigits == 0) return false;
    const int kept = std::min(fractionDigits, 4);
    for (int k = kept; k < 4; ++k) {
        if (++digits > 18) return false;
        v *= 10;
    }
    // halves to even, as the general reading rounds
    if (firstDropped > 5 || (firstDropped == 5 && (restNonZero || (v % 2) == 1))) ++v;
    out = Decimal4::fromUnits(negative ? -v : v);
    return true;
}

} // namespace

LeadingNumber leadingNumber(const QString& text) {
    // Blanks are passed over, a sign may stand first, digits with at most one
    // point, an optional exponent.
    LeadingNumber n;
    bool seenDigit = false, seenPoint = false, seenSign = false;
    QString mantissa;
    qint64 fractionDigits = 0;
    qint64 exponent = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) continue;
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            if (!mantissa.isEmpty() || c != QLatin1Char('0')) mantissa += c;
            seenDigit = true;
            if (seenPoint) ++fractionDigits;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && !seenSign && !seenDigit &&
                   !seenPoint) {
            n.negative = c == QLatin1Char('-');
            seenSign = true;
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && seenDigit) {
            qsizetype j = i + 1;
            bool expNegative = false;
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
    if (mantissa.isEmpty()) return {}; // zero, whatever the sign and exponent
    n.digits = mantissa;
    n.exponent = exponent - fractionDigits;
    return n;
}

Decimal4 Decimal4::fromText(const QString& text) {
    if (Decimal4 quick; readPlainDecimal(text, quick)) return quick;
    const LeadingNumber n = leadingNumber(text);
    if (n.isZero()) return {};
    const QString& mantissa = n.digits;
    // value = mantissa * 10^exponent; we want units = value * 10^4
    const qint64 shift = n.exponent + 4;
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
        const QString dropped = keep > 0 ? mantissa.mid(keep) : QString(-keep, QLatin1Char('0')) + mantissa;
        for (const QChar c : kept) {
            v = v * 10 + (c.unicode() - '0');
            if (v > (i128(1) << 100)) overflow();
        }
        const int firstDropped = dropped.isEmpty() ? 0 : dropped[0].unicode() - '0';
        bool restNonZero = false;
        for (qsizetype k = 1; k < dropped.size(); ++k)
            restNonZero = restNonZero || dropped[k] != QLatin1Char('0');
        if (firstDropped > 5 || (firstDropped == 5 && (restNonZero || (v % 2) == 1))) ++v;
    }
    return fromUnits(checked(n.negative ? -v : v));
}

Decimal4 Decimal4::fromDouble(double value) {
    if (!std::isfinite(value)) overflow();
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
    const qsizetype semi = format.indexOf(QLatin1Char(';'));
    if (semi >= 0 && value.units() < 0)
        return applyPattern(value.units(), parsePattern(format.mid(semi + 1)), false);
    return applyPattern(value.units(), parsePattern(semi >= 0 ? format.left(semi) : format), true);
}

QString FormatNumber(double value, const QString& format) {
    if (format.isEmpty()) return plainNumber(value);
    // from the double's text, so that its digits past the fourth place are
    // rounded once, by the pattern
    return formatNumberText(plainNumber(value), format);
}

QString formatNumberText(const QString& number, const QString& format) {
    qsizetype i = 0;
    const bool negative = i < number.size() && number[i] == QLatin1Char('-');
    if (i < number.size() && (number[i] == QLatin1Char('-') || number[i] == QLatin1Char('+'))) ++i;
    QString intDigits, decDigits;
    auto isDigit = [&](qsizetype k) { return k < number.size() && number[k] >= u'0' && number[k] <= u'9'; };
    for (; isDigit(i); ++i)
        if (!intDigits.isEmpty() || number[i] != u'0') intDigits += number[i];
    if (i < number.size() && number[i] == QLatin1Char('.'))
        for (++i; isDigit(i); ++i)
            decDigits += number[i];
    auto nonZero = [](const QString& digits) {
        return std::any_of(digits.begin(), digits.end(), [](QChar c) { return c != u'0'; });
    };
    const bool belowZero = negative && (nonZero(intDigits) || nonZero(decDigits));
    if (format.isEmpty()) {
        while (decDigits.endsWith(QLatin1Char('0')))
            decDigits.chop(1);
        return (belowZero ? QStringLiteral("-") : QString()) +
               (intDigits.isEmpty() ? QStringLiteral("0") : intDigits) +
               (decDigits.isEmpty() ? QString() : QLatin1Char('.') + decDigits);
    }
    const qsizetype semi = format.indexOf(QLatin1Char(';'));
    const bool ownSection = semi >= 0 && belowZero;
    const Pattern p = parsePattern(ownSection  ? format.mid(semi + 1)
                                   : semi >= 0 ? format.left(semi)
                                               : format);
    roundDigits(intDigits, decDigits, p.maxDec);
    const bool shownBelowZero = !ownSection && belowZero && (nonZero(intDigits) || nonZero(decDigits));
    return writePattern(p, shownBelowZero, intDigits, decDigits);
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
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}
