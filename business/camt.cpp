#include "business/camt.h"

#include "app/logs.h"
#include "platform/core/failure.h"

#include <cmath>

namespace {

const QString kLabel = QStringLiteral("bmNUVA_CAMT");

QChar numeral(int digit) {
    static const QString numerals = QStringLiteral("零壹貳參肆伍陸柒捌玖");
    return numerals[digit];
}

// Unit of a digit position counted from the right, the ones digit being 1.
QString unit(int position) {
    switch (position) {
    case 2:
    case 6:
    case 10:
        return QStringLiteral("拾");
    case 3:
    case 7:
    case 11:
        return QStringLiteral("佰");
    case 4:
    case 8:
    case 12:
        return QStringLiteral("仟");
    case 5:
        return QStringLiteral("萬");
    case 9:
        return QStringLiteral("億");
    default:
        return {};
    }
}

} // namespace

namespace {

[[noreturn]] void refuseNegative() {
    throw Failure(FailNo::Generic, QStringLiteral("負數金額無法以國字大寫表示"));
}

[[noreturn]] void refuseTooLarge() {
    throw Failure(FailNo::Overflow, QStringLiteral("金額超過千億位，無法以國字大寫表示"));
}

constexpr int kMaxDigits = 12;

// The words for a whole amount given as its decimal digits.
QString inWords(const QString& digits, int full) {
    if (digits.size() > kMaxDigits) refuseTooLarge();
    const int n = static_cast<int>(digits.size());
    auto digitAt = [&](int position) { return digits[n - position].unicode() - u'0'; };
    QString out = QStringLiteral("元整");
    for (int position = 1; position <= n; ++position) {
        const int d = digitAt(position);
        if (full) {
            out.prepend(numeral(d) + unit(position));
        } else if (d == 0) {
            // A zero in the ten-thousands or hundred-millions place still writes
            // the unit so the higher digits of its group keep it (20000005 is
            // 貳仟萬零伍). A ten-thousands group that is empty altogether under
            // 億 writes nothing: 100000000 is 壹億元整, not 壹億萬元整.
            if (position == 9) {
                out.prepend(unit(position));
            } else if (position == 5) {
                bool groupHasDigit = false;
                for (int p = 6; p <= std::min(8, n); ++p)
                    groupHasDigit = groupHasDigit || digitAt(p) != 0;
                if (groupHasDigit) out.prepend(unit(position));
            }
        } else {
            QString piece = numeral(d) + unit(position);
            if (position < n && digitAt(position + 1) == 0) piece.prepend(numeral(0));
            out.prepend(piece);
        }
    }
    if (!full && n == 1 && digits == QLatin1String("0")) return QStringLiteral("元整");
    return out;
}

} // namespace

// Fractions are dropped, never rounded: the whole part is taken from the
// amount's exact value, so 99.99999 is written as 99, never first rounded to 100.
QString CAMT(Decimal4 amount, int full) {
    try {
        if (amount.units() < 0) refuseNegative();
        return inWords(QString::number(amount.units() / Decimal4::kScale), full);
    } catch (...) {
        WriteErr(kLabel);
        return {};
    }
}

QString CAMT(double amount, int full) {
    try {
        if (!std::isfinite(amount)) refuseTooLarge();
        // floor is exact on a double: no digit of the fraction can carry
        const double whole = std::floor(amount);
        if (whole < 0) refuseNegative();
        if (whole >= 1e12) refuseTooLarge();
        return inWords(QString::number(static_cast<qint64>(whole)), full);
    } catch (...) {
        WriteErr(kLabel);
        return {};
    }
}

QString CAMT(const QString& amount, int full) {
    try {
        const LeadingNumber n = leadingNumber(amount);
        if (n.isZero()) return inWords(QStringLiteral("0"), full);
        // the largest whole number not above it: below zero for any negative amount
        if (n.negative) refuseNegative();
        if (n.exponent >= 0) {
            if (n.digits.size() + n.exponent > kMaxDigits) refuseTooLarge();
            return inWords(n.digits + QString(n.exponent, QLatin1Char('0')), full);
        }
        const qint64 wholeDigits = n.digits.size() + n.exponent;
        return inWords(wholeDigits > 0 ? n.digits.left(wholeDigits) : QStringLiteral("0"), full);
    } catch (...) {
        WriteErr(kLabel);
        return {};
    }
}
