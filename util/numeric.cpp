#include "util/numeric.h"

#include "app/logs.h"
#include "platform/core/decimal.h"

namespace {

struct Positions {
    qsizetype integer = 0;
    qsizetype decimal = 0;
};

// Characters before and after the first point.
Positions split(const QString& s) {
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot < 0) return {s.size(), 0};
    return {dot, s.size() - dot - 1};
}

} // namespace

int IdCkNum(const QString& number, const QString& pattern, QString& formatted) {
    formatted.clear();
    try {
        QString num = number.trimmed();
        const QString pat = pattern.trimmed();
        qsizetype k = num.size();
        for (qsizetype i = 0; i < num.size(); ++i) {
            const QChar c = num[i];
            if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
                if (i != 0) return 1;
                --k;
            } else if (c == QLatin1Char('.')) {
                --k;
            } else if (c.unicode() < u'0' || c.unicode() > u'9') {
                return 1;
            }
        }
        if (k == 0) num = QStringLiteral("0");
        if (num.isEmpty() || pat.isEmpty()) return 1;
        // A second point makes no number: the text is refused before it is formatted.
        if (num.count(QLatin1Char('.')) > 1) return 1;
        // from the text as typed: every digit counts, rounded once by the pattern
        formatted = formatNumberText(num, pat);
        const Positions have = split(num);
        Positions offer = split(pat);
        offer.integer -= pat.count(QLatin1Char(','));
        if (have.integer <= 0 && have.decimal <= 0) return 1;
        if (offer.integer <= 0 && offer.decimal <= 0) return 1;
        if (have.integer > offer.integer || have.decimal > offer.decimal) return 1;
        formatted = formatNumberText(num, pat);
        return 0;
    } catch (...) {
        WriteErr(QStringLiteral("IdCkNum"));
        return 1;
    }
}
