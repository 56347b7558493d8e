#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

// Dates are stored Gregorian ("YYYY/MM/DD") and shown in the style the settings
// file names (gvCalendar, gvDateSep), Gregorian or Minguo (year - 1911).

// True when the value is a date, or a text reading year, month and day in that
// order separated by "/" or "-" (a time of day may follow); the date goes to *date.
bool isValidDate(const QVariant& value, QDate* date = nullptr);

QString DBDateDisp(const QVariant& value, const QString& style = {});
// A moment as the site shows one: the date in its date style and the time of
// day as 24-hour "HH:mm:ss", whatever the locale.
QString dateTimeDisp(const QDateTime& when);
QString DBDateSave(const QString& text);
QString dateAddSep(const QString& text);

QString ROCSDate(const std::optional<QDate>& date = std::nullopt);
QString ROCDate6(const std::optional<QDate>& date = std::nullopt);
QString ROCDate8(const std::optional<QDate>& date = std::nullopt);
// A null value gives the blank form "  年  月  日".
QString ROCDate12(const std::optional<QVariant>& date = std::nullopt);
QString ROCDateSave(const QString& text);
QString CWeekDay(const QVariant& value);
