/*
 * Turns variants into quoted SQL literals. textOf gives a value's text: empty for a null, an
 * invalid value or a conversion that throws. doubled doubles each apostrophe, and the trim helpers
 * strip only the space character, so tabs and other blanks stay. QuotDate first resolves the value
 * through literalDateTime, then writes it either as a TO_DATE call or between the dialect's date
 * quote.
 */
#include "db/literals.h"

#include "app/globals.h"
#include "app/logs.h"
#include "dates/dates.h"
#include "platform/database/database.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// Any exception while reading the value gives the empty text, so the quoting functions still
// return '' instead of failing.
QString textOf(const QVariant& value) {
    try {
        if (!value.isValid() || value.isNull()) return {};
        // numbers in plain decimal form, as read from the database
        return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float
                   ? sql::valueText(value)
                   : value.toString();
    } catch (...) {
        return {};
    }
}

// Only U+0020 counts here: "ab \t" ends in a tab, so nothing is removed.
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
    // Apostrophes are doubled before trimming, so " O'Neil " becomes 'O''Neil'.
    return QLatin1Char('\'') + trimBoth(doubled(textOf(value))) + QLatin1Char('\'');
}

QString QuotRStr(const QVariant& value) {
    // Leading spaces stay: "  A1 " becomes '  A1'.
    return QLatin1Char('\'') + trimEnd(doubled(textOf(value))) + QLatin1Char('\'');
}

QString QuotText(const QVariant& value) {
    return QuotStr(value);
}

QDateTime literalDateTime(const QVariant& value) {
    QDate date;
    // A null, an invalid value or anything isValidDate rejects gives an invalid QDateTime, which
    // QuotDate writes as NULL.
    if (!value.isValid() || value.isNull() || !isValidDate(value, &date)) return {};
    QTime time(0, 0);
    if (value.typeId() == QMetaType::QDateTime) {
        const QTime t = value.toDateTime().time();
        // Milliseconds are dropped; the literal carries whole seconds only.
        time = QTime(t.hour(), t.minute(), t.second());
    } else if (value.typeId() == QMetaType::QString) {
        // The time must follow a space or "T" after the date, and its seconds are optional: a text
        // ending " 7:30" gives 07:30:00.
        static const QRegularExpression re(QStringLiteral(R"([ T]\s*(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)"));
        const auto m = re.match(value.toString().trimmed());
        if (m.hasMatch()) time = QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    return QDateTime(date, time);
}

QString QuotDate(const QVariant& value, const QString& provider) {
    QString out;
    try {
        const QDateTime dt = literalDateTime(value);
        if (!dt.isValid()) return QStringLiteral("NULL");
        const QString formatted = dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        // The TO_DATE form is chosen either by the dialect or by the provider name alone, even
        // when no dialect is set.
        const bool oracle =
            (gDialect && gDialect->writesDatesWithToDate()) || provider == QLatin1String("MSDAORA");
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
