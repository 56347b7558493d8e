/*
 * Checks namedPeriod, which turns a keyword and a reference day into the first and last day of a
 * whole month or of a two-month tax period, and gives no period for any other text. Each table row
 * is one reference day and one keyword, and the loop compares both ends of the returned range.
 */
#include "dates/periods.h"

#include <gtest/gtest.h>

namespace {

TEST(Periods, KeywordsAtTheEdgesOfMonthsAndTaxPeriods) {
    // One case: the day taken as today, the keyword as typed, and the inclusive range expected
    // back.
    const struct {
        QDate today;
        const char* keyword;
        QDate first, last;
    } cases[] = {
        // whole months, also across the year and in February of a leap year
        {{2026, 12, 1}, "this-month", {2026, 12, 1}, {2026, 12, 31}},
        {{2026, 12, 31}, "this-month", {2026, 12, 1}, {2026, 12, 31}},
        {{2026, 12, 1}, "last-month", {2026, 11, 1}, {2026, 11, 30}},
        {{2027, 1, 1}, "last-month", {2026, 12, 1}, {2026, 12, 31}},
        {{2027, 1, 31}, "last-month", {2026, 12, 1}, {2026, 12, 31}},
        {{2024, 3, 31}, "last-month", {2024, 2, 1}, {2024, 2, 29}},
        {{2023, 3, 1}, "last-month", {2023, 2, 1}, {2023, 2, 28}},
        {{2024, 2, 15}, "this-month", {2024, 2, 1}, {2024, 2, 29}},
        // tax periods: January–February … November–December
        {{2026, 1, 1}, "this-tax-period", {2026, 1, 1}, {2026, 2, 28}},
        {{2024, 2, 29}, "this-tax-period", {2024, 1, 1}, {2024, 2, 29}},
        {{2026, 3, 1}, "this-tax-period", {2026, 3, 1}, {2026, 4, 30}},
        {{2026, 4, 30}, "this-tax-period", {2026, 3, 1}, {2026, 4, 30}},
        {{2026, 12, 31}, "this-tax-period", {2026, 11, 1}, {2026, 12, 31}},
        {{2026, 1, 1}, "last-tax-period", {2025, 11, 1}, {2025, 12, 31}},
        {{2026, 2, 28}, "last-tax-period", {2025, 11, 1}, {2025, 12, 31}},
        {{2026, 3, 1}, "last-tax-period", {2026, 1, 1}, {2026, 2, 28}},
        {{2024, 4, 30}, "last-tax-period", {2024, 1, 1}, {2024, 2, 29}},
        {{2026, 5, 1}, "last-tax-period", {2026, 3, 1}, {2026, 4, 30}},
        {{2026, 12, 1}, "last-tax-period", {2026, 9, 1}, {2026, 10, 31}},
        {{2026, 11, 30}, "last-tax-period", {2026, 9, 1}, {2026, 10, 31}},
        // as typed: any case, blanks around
        {{2026, 7, 4}, " Last-Month ", {2026, 6, 1}, {2026, 6, 30}},
    };
    for (const auto& c : cases) {
        // Names the failing case, e.g. "2026-01-01 last-tax-period", which has to reach back into
        // November–December 2025.
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString() + " " + c.keyword);
        const auto p = namedPeriod(c.keyword, c.today);
        // Ends this case before p is dereferenced when no period came back.
        ASSERT_TRUE(p);
        EXPECT_EQ(p->first, c.first);
        EXPECT_EQ(p->last, c.last);
    }
}

// Near misses all give no period: a blank for the hyphen, no hyphen, an unknown direction, a date,
// a cut-off keyword and non-Latin text.
TEST(Periods, OtherTextsAreNoKeyword) {
    for (const char* text : {"", "this month", "thismonth", "next-month", "2026/12/01", "last-tax", "本月"})
        EXPECT_FALSE(namedPeriod(QString::fromUtf8(text), QDate(2026, 12, 13))) << text;
}

} // namespace
