#include "db/literals.h"

#include "app/globals.h"
#include "app/logs.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

QString textOf(const QVariant& value) {
    try {
        if (!value.isValid() || value.isNull()) return {};
        return value.toString();
    } catch (...) {
        return {};
    }
}

QString trimEnd(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString trimBoth(const QString& s) {
    qsizetype b = 0;
    while (b < s.size() && s[b] == QLatin1Char(' '))
        ++b;
    return trimEnd(s.mid(b));
}

QString doubled(QString s) {
    return s.replace(QLatin1Char('\''), QStringLiteral("''"));
}

} // namespace

QString QuotStr(const QVariant& value) {
    return QLatin1Char('\'') + trimBoth(doubled(textOf(value))) + QLatin1Char('\'');
}

QString QuotRStr(const QVariant& value) {
    return QLatin1Char('\'') + trimEnd(doubled(textOf(value))) + QLatin1Char('\'');
}

QString QuotText(const QVariant& value) {
    return QuotStr(value);
}

QDateTime LiteralDateTime(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    default:
        break;
    }
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})[/-](\d{1,2})[/-](\d{1,2})(?:[ T]+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const auto m = re.match(value.toString());
    if (!m.hasMatch()) return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!d.isValid() || !t.isValid()) return {};
    return QDateTime(d, t);
}

QString QuotDate(const QVariant& value, const QString& provider) {
    QString out;
    try {
        const QDateTime dt = LiteralDateTime(value);
        if (!dt.isValid()) return QStringLiteral("NULL");
        const QString formatted = dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        const bool oracle = gvDateQuote == QLatin1String("TO_DATE") || provider == QLatin1String("MSDAORA");
        if (oracle)
            out = QStringLiteral("TO_DATE('") + formatted + QStringLiteral("','YYYY/MM/DD HH24:MI:SS')");
        else {
            // before any dialect is known the delimiter is the apostrophe
            const QString quote = gvDateQuote.isEmpty() ? QStringLiteral("'") : gvDateQuote;
            out = quote + formatted + quote;
        }
        return out;
    } catch (...) {
        WriteErr(QStringLiteral("QuotDate"));
        return out;
    }
}
