#include "business/camt.h"

#include "app/logs.h"
#include "platform/failure.h"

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

QString CAMT(Decimal4 amount, int full) {
    try {
        if (amount.units() < 0) throw Failure(FailNo::Generic, QStringLiteral("負數金額無法以國字大寫表示"));
        // Fractions are dropped, never rounded: 99.99 is written as 99.
        const QString digits = QString::number(amount.units() / Decimal4::kScale);
        if (digits.size() > 12)
            throw Failure(FailNo::Overflow, QStringLiteral("金額超過千億位，無法以國字大寫表示"));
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
    } catch (...) {
        WriteErr(kLabel);
        return {};
    }
}

QString CAMT(const QString& amount, int full) {
    Decimal4 value;
    try {
        value = Decimal4::fromText(amount);
    } catch (...) {
        WriteErr(kLabel);
        return {};
    }
    return CAMT(value, full);
}
