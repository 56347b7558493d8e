/*
 * Computes calendar-month and two-month tax-period ranges counted back from a day, and maps the
 * four period keywords onto them.
 */
#include "dates/periods.h"

DatePeriod monthPeriod(const QDate& day, int monthsBack) {
    // The first of the month moved back; the last day is the next month's first minus one, so
    // February ends on the 28th or 29th.
    const QDate first = QDate(day.year(), day.month(), 1).addMonths(-monthsBack);
    return {first, first.addMonths(1).addDays(-1)};
}

DatePeriod taxPeriod(const QDate& day, int periodsBack) {
    // periods begin in the odd months
    const int firstMonth = (day.month() - 1) / 2 * 2 + 1;
    // April gives (4 - 1) / 2 x 2 + 1 = 3, March. Moving back uses addMonths, so one period before
    // January-February is the previous November-December.
    const QDate first = QDate(day.year(), firstMonth, 1).addMonths(-2 * periodsBack);
    return {first, first.addMonths(2).addDays(-1)};
}

const QStringList& periodKeywords() {
    static const QStringList keywords{QStringLiteral("this-month"), QStringLiteral("last-month"),
                                      QStringLiteral("this-tax-period"), QStringLiteral("last-tax-period")};
    return keywords;
}

std::optional<DatePeriod> namedPeriod(const QString& keyword, const QDate& today) {
    // The keyword is trimmed and lower-cased, and its index in periodKeywords picks the case, so
    // the list order and these cases must stay in step.
    switch (periodKeywords().indexOf(keyword.trimmed().toLower())) {
    case 0:
        return monthPeriod(today);
    case 1:
        return monthPeriod(today, 1);
    case 2:
        return taxPeriod(today);
    case 3:
        return taxPeriod(today, 1);
    default:
        return std::nullopt;
    }
}
