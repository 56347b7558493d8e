#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// Named periods for scheduled runs: whole months (as the query window's F4
// offers 本月 and 上月) and Taiwan's two-month business-tax periods
// (January–February, March–April, … November–December), each counted from a
// given day.
struct DatePeriod {
    QDate first;
    QDate last;
};

// The month holding the day, moved by monthsBack months into the past.
DatePeriod monthPeriod(const QDate& day, int monthsBack = 0);
// The tax period holding the day, moved by periodsBack periods into the past.
DatePeriod taxPeriod(const QDate& day, int periodsBack = 0);

// "this-month", "last-month", "this-tax-period", "last-tax-period", as the
// headless report takes them for --from and --to.
const QStringList& periodKeywords();
// The period the keyword names, counted from today; nothing for any other text.
std::optional<DatePeriod> namedPeriod(const QString& keyword, const QDate& today);
