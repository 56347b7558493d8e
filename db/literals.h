#pragma once

#include <QString>
#include <QVariant>

// The one place where a value becomes an SQL literal.

QString QuotStr(const QVariant& value);
QString QuotRStr(const QVariant& value);
QString QuotText(const QVariant& value);
// The dialect's date literal (gvDateQuote), or NULL when the value is no date.
QString QuotDate(const QVariant& value, const QString& provider = {});

// The date and time a value stands for, or an invalid one.
QDateTime literalDateTime(const QVariant& value);
