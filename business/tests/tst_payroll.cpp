/*
 * Tests payroll wage calculation, item pricing, month-day lookup and the clock helpers, the
 * database tests once on each backend. PayrollTest seeds PSTAFF employees and PItem items in
 * SetUp. Each test then calls CalWage, CalAddPay, GetPItem, GetPItemByAddPay or GetMonthDay and
 * checks the results, the last query kept in gvSQL, and the dialogs and error records that
 * failures leave. ClockTest needs no database: it resets the globals around each test and sends
 * error records into a temporary install while covering CompHour, IsHoliday and HL_FG_Date. Money
 * is compared as plain text with trailing zeros dropped, so 125.00 reads "125".
 */
#include "business/payroll.h"

#include "app/globals.h"
#include "db/params.h"
#include "platform/document/grid_table.h"
#include "testing/db/suite_fixture.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QDate>
#include <QDateTime>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

using testing_support::RecordingDialogs;
using testing_support::SuiteDbTest;
using testing_support::TempInstall;

namespace {

// A wage item request: who and which item, the rest for the lookup to fill.
PItemRec request(const QString& perNo, const QString& wageNo) {
    PItemRec rec;
    rec.PerNo = perNo;
    rec.WageNo = wageNo;
    return rec;
}

// Builds the value from literal text, so expected amounts never pass through a binary double.
Decimal4 D(const char* text) {
    return Decimal4::fromText(QString::fromUtf8(text));
}

class PayrollTest : public SuiteDbTest {
protected:
    void SetUp() override {
        SuiteDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return; // no database to work on
        // The Gregorian style makes four-digit pay periods such as "0002" read as months of 2000.
        gvCalendar = QStringLiteral("YYYY/MM/DD");
        // E01 fills every pay column, E05 has 7.5 work hours for a fractional divisor, and E09's
        // type Z99 and E10's nulls match no scheme. The W2xx items carry price changes chosen by
        // PYes, while W300, W301, B12 and C13 may take their price from the employee's pay.
        exec(cn,
             "INSERT INTO PSTAFF (PerNo, WageType, BasWage, AccPay, AddPay, WorkHour, HourPay) VALUES "
             "('E01', 'A01', 30000, 20000, 3100, 8, 150);\n"
             "INSERT INTO PSTAFF (PerNo, WageType, BasWage, AccPay, AddPay, WorkHour, HourPay) VALUES "
             "('E02', 'A02', 31000, 0, 0, 0, 0);\n"
             "INSERT INTO PSTAFF (PerNo, WageType, BasWage, WorkHour) VALUES ('E03', 'A03', 1200, 0);\n"
             "INSERT INTO PSTAFF (PerNo, WageType, HourPay, WorkHour) VALUES ('E04', 'A04', 150, 8);\n"
             "INSERT INTO PSTAFF (PerNo, WageType, BasWage, AddPay, WorkHour) VALUES "
             "('E05', 'A05', 99999, 3100, 7.5);\n"
             "INSERT INTO PSTAFF (PerNo, WageType, BasWage) VALUES ('E07', 'A01', 30.15);\n"
             "INSERT INTO PSTAFF (PerNo, WageType, BasWage) VALUES ('E09', 'Z99', 5000);\n"
             "INSERT INTO PSTAFF (PerNo, WageType, BasWage) VALUES ('E10', NULL, NULL);\n"
             "INSERT INTO PItem (WageNo, WageName, PUnit, PPrice, Remark) VALUES "
             "('W100', '津貼', '月', 100, '備註');\n"
             "INSERT INTO PItem (WageNo, PPrice, PYes, PChgM2, PChgD2) VALUES ('W200', 100, 'Y2', 3, 2);\n"
             "INSERT INTO PItem (WageNo, PPrice, PYes, PChgM2, PChgD2) VALUES ('W201', 100, 'y2', 3, 0);\n"
             "INSERT INTO PItem (WageNo, PPrice, PYes, PChgM1, PChgD1) VALUES ('W202', 100, 'Y', 2, 1);\n"
             "INSERT INTO PItem (WageNo, PPrice, PYes, PChgM1, PChgD1) VALUES ('W203', 2.675, 'Y1', 1, 1);\n"
             "INSERT INTO PItem (WageNo, PPrice, PYes, PChgM1, PChgD1) VALUES ('W204', 1, 'Y1', 1.005, 1);\n"
             "INSERT INTO PItem (WageNo, WageName, PPrice, RefPrice) VALUES ('W300', '日薪', 999, 'D');\n"
             "INSERT INTO PItem (WageNo, PPrice, RefPrice) VALUES ('W301', 999, 'd');\n"
             "INSERT INTO PItem (WageNo, PPrice, RefPrice) VALUES ('B12', 999, 'M');\n"
             "INSERT INTO PItem (WageNo, PPrice, RefPrice, PYes, PChgM3, PChgD3) VALUES "
             "('C13', 0, 'H', 'Y3', 3, 2)");
    }

    // Pay after CalWage from a starting value, or "false" when it returned false.
    QString wage(const char* perNo, const char* basis, const QString& payYM = {}, bool acc = false,
                 bool addPay = false) {
        // 777 marks the pay as untouched: a failing call or an unknown scheme or basis must leave
        // it as it is.
        Decimal4 pay = D("777");
        const bool ok = addPay
                            ? CalAddPay(QString::fromUtf8(perNo), QString::fromUtf8(basis), pay, payYM, acc)
                            : CalWage(QString::fromUtf8(perNo), QString::fromUtf8(basis), pay, payYM, acc);
        // The prefix tells a failing call apart from one that succeeded and left 777.
        return ok ? pay.toPlainText() : QStringLiteral("false:") + pay.toPlainText();
    }
};

TEST_P(PayrollTest, CalWageEverySchemeAndPriceBasis) {
    struct Case {
        const char* perNo;
        const char* m;
        const char* d;
        const char* h;
    } cases[] = {
        // a 30-day month (no pay period)
        {"E01", "30000", "1000", "125"},       // A01: B, R2(B/D), R2(B/(D*W))
        {"E02", "31000", "1033.33", "129.17"}, // A02, W 0 counts as 8 per hour
        {"E03", "36000", "1200", "150"},       // A03: B*D, B, R2(B/W) with W 0 as 8
        {"E04", "36000", "1200", "150"},       // A04: P*D*W, P*W, P
        {"E05", "3100", "103.33", "13.78"},    // A05: A, R2(A/D), R2(A/(D*W)) with W 7.5
        {"E09", "777", "777", "777"},          // a scheme outside the table leaves the pay
        {"E10", "777", "777", "777"},
    };
    // Worked rounding: E02 hourly is 31000 / (30 x 8) = 129.166…, giving 129.17; E05 hourly is
    // 3100 / (30 x 7.5) = 13.777…, giving 13.78.
    for (const auto& c : cases) {
        EXPECT_EQ(wage(c.perNo, "M"), QString::fromUtf8(c.m)) << c.perNo;
        EXPECT_EQ(wage(c.perNo, "D"), QString::fromUtf8(c.d)) << c.perNo;
        EXPECT_EQ(wage(c.perNo, "H"), QString::fromUtf8(c.h)) << c.perNo;
        EXPECT_EQ(wage(c.perNo, "X"), "777") << c.perNo;
        // The basis is case-sensitive: "m" is not "M" and leaves the pay.
        EXPECT_EQ(wage(c.perNo, "m"), "777") << c.perNo;
    }
    // Only the last query is kept, here E10's from the last case; the text shows the columns read
    // for one employee.
    EXPECT_EQ(gvSQL, "Select WageType, basWage ,ACCPAY , AddPay , WorkHour ,HourPay , AccPay From PSTAFF  "
                     "Where PerNo = 'E10'");
    // An unknown employee, or a PerNo carrying quotes, matches no row, so the call returns false
    // and the pay stays.
    EXPECT_EQ(wage("NOBODY", "M"), "false:777");
    EXPECT_EQ(wage("E01' OR '1'='1", "M"), "false:777");
    // None of these cases shows a dialog.
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_P(PayrollTest, CalWageMonthLengthsAndStoredMonthDay) {
    EXPECT_EQ(wage("E01", "D", "0001"), "967.74");  // January 2000: 31 days
    EXPECT_EQ(wage("E01", "D", "0002"), "1034.48"); // February 2000: 29
    // In the Minguo style the period "9502" is year 95 + 1911 = 2006.
    gvCalendar = QStringLiteral("CC/MM/DD");
    EXPECT_EQ(wage("E01", "D", "9502"), "1071.43"); // February 2006: 28
    // A stored MonthDay overrides the calendar month even with a period given: E04 monthly is 150
    // x 26 x 8 = 31200, not x 28.
    EXPECT_TRUE(SetParamValue("MonthDay", "26"));
    EXPECT_EQ(wage("E04", "M", "9502"), "31200");
    EXPECT_EQ(GetMonthDay("9502"), 26);
}

TEST_P(PayrollTest, AccPayFlagAndAdditionalPay) {
    EXPECT_EQ(wage("E01", "M", {}, true), "20000"); // AccPay replaces BasWage
    EXPECT_EQ(wage("E05", "M", {}, true), "0");     // additional pay counts as 0
    // CalAddPay: always the A05 column, whatever the scheme
    EXPECT_EQ(wage("E01", "M", {}, false, true), "3100");
    // The divisors use E01's own 30 days and 8 hours: 3100 / 30 = 103.33 and 3100 / (30 x 8) =
    // 12.916…, giving 12.92.
    EXPECT_EQ(wage("E01", "D", {}, false, true), "103.33");
    EXPECT_EQ(wage("E01", "H", {}, false, true), "12.92");
    // With both flags set the additional pay again counts as 0.
    EXPECT_EQ(wage("E01", "M", {}, true, true), "0");
    // With the AccPay flag the second column read is AccPay in place of ACCPAY.
    EXPECT_EQ(gvSQL, "Select WageType, basWage , AccPay, AddPay , WorkHour ,HourPay , AccPay From PSTAFF  "
                     "Where PerNo = 'E01'");
}

// 30.15 / 30 is 1.005 and 2.675 is 2.675: half up gives 1.01 and 2.68. Through
// binary doubles both land a hair below the half and give 1.00 and 2.67.
TEST_P(PayrollTest, MoneyStaysExactToTheCent) {
    EXPECT_EQ(wage("E07", "D"), "1.01");
    PItemRec rec = request("E01", "W203");
    ASSERT_TRUE(GetPItem(rec));
    EXPECT_EQ(rec.Price.toPlainText(), "2.68");
    rec = request("E01", "W204");
    ASSERT_TRUE(GetPItem(rec));
    EXPECT_EQ(rec.Price.toPlainText(), "1.01");
    // A negative half rounds up toward positive: -1.005 becomes -1.00, printed "-1".
    EXPECT_EQ(roundCentsOfRatio(-1005, 1000).toPlainText(), "-1");
}

TEST_P(PayrollTest, DivisionByZeroLeavesThePayAndFails) {
    // Zero days, stored as "0" or as an empty value, make every per-day and per-hour division
    // fail.
    for (const char* stored : {"0", ""}) {
        boxes.clear();
        // Storing the empty value may be refused; the assertion allows that because the empty case
        // must still read as 0.
        ASSERT_TRUE(SetParamValue("MonthDay", QString::fromUtf8(stored)) ||
                    QString::fromUtf8(stored).isEmpty());
        EXPECT_EQ(GetMonthDay({}), 0) << stored;
        EXPECT_EQ(wage("E01", "D"), "false:777") << stored;
        EXPECT_EQ(wage("E05", "H"), "false:777") << stored;
        EXPECT_EQ(wage("E01", "M"), "30000") << stored; // no division in the monthly pay
        EXPECT_EQ(wage("E03", "M"), "0") << stored;     // B x 0 days
        // Each of the two failing calls in a round shows one dialog.
        EXPECT_EQ(boxes.boxes.size(), 2) << stored;
    }
    // Two rounds of two failing calls each write one error record.
    EXPECT_EQ(errorRecords("bmNUVA_CalWage"), 4);
    // An item priced from the day's pay keeps the base the wage call left: 0.
    PItemRec rec = request("E01", "W300");
    rec.Price = D("55");
    EXPECT_TRUE(GetPItem(rec));
    EXPECT_EQ(rec.Price.toPlainText(), "0");
}

TEST_P(PayrollTest, GetPItemOwnPriceAndPriceChanges) {
    // A price the caller already set stays with GetPItem. GetPItemByAddPay replaces it with the
    // item's PPrice, and an empty price takes PPrice.
    PItemRec rec = request("E01", "W100");
    rec.Price = D("120");
    ASSERT_TRUE(GetPItem(rec));
    EXPECT_EQ(rec.Price.toPlainText(), "120");
    EXPECT_EQ(rec.WageName + rec.PUnit + rec.Remark, QString::fromUtf8("津貼月備註"));
    rec.Price = D("120");
    ASSERT_TRUE(GetPItemByAddPay(rec));
    EXPECT_EQ(rec.Price.toPlainText(), "100");
    rec.Price = {};
    ASSERT_TRUE(GetPItem(rec));
    EXPECT_EQ(rec.Price.toPlainText(), "100");

    // W202's PYes "Y" takes the change number from the fifth character of the period: "95011"
    // picks change 1, 100 x 2 / 1 = 200. W300 takes E01's day pay 30000 / 30 = 1000.
    struct Case {
        const char* wageNo;
        const char* payYM;
        const char* price;
    } cases[] = {
        {"W200", "", "150"},      // Y2: x 3 / 2
        {"W201", "", "0"},        // y2 with PChgD2 0
        {"W202", "95011", "200"}, // Y alone: the fifth character of the period chooses change 1
        {"W202", "9501", "100"},  // no change chosen
        {"W202", "95019", "100"}, // no such change
        {"W300", "", "1000"},     // priced per day from the employee's pay
        {"W301", "", "999"},      // "d" is no reference: the item's own price
        {"B12", "", "20000"},     // B items take AccPay
        {"C13", "", "125"},       // C: AccPay 20000 / (30 x 8) = 83.33; x 3 / 2 = 124.995, half up
    };
    for (const auto& c : cases) {
        PItemRec r = request("E01", QString::fromUtf8(c.wageNo));
        r.PayYM = QString::fromUtf8(c.payYM);
        ASSERT_TRUE(GetPItem(r)) << c.wageNo;
        EXPECT_EQ(r.Price.toPlainText(), QString::fromUtf8(c.price)) << c.wageNo << " " << c.payYM;
    }
    // By additional pay the day basis uses AddPay (3100 / 30 = 103.33), and a B item's AccPay
    // counts as 0.
    PItemRec byAdd = request("E01", "W300");
    ASSERT_TRUE(GetPItemByAddPay(byAdd));
    EXPECT_EQ(byAdd.Price.toPlainText(), "103.33");
    byAdd = request("E01", "B12");
    ASSERT_TRUE(GetPItemByAddPay(byAdd));
    EXPECT_EQ(byAdd.Price.toPlainText(), "0");

    // An unknown item fails and leaves every field the caller filled.
    PItemRec missing = request("E01", "W9");
    missing.WageName = "keep";
    missing.Price = D("5");
    EXPECT_FALSE(GetPItem(missing));
    EXPECT_EQ(missing.WageName, "keep");
    EXPECT_EQ(missing.Price.toPlainText(), "5");
    EXPECT_EQ(gvSQL, "Select * from PItem  Where WageNo = 'W9'");
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// A lower-case style and CCMMDD also read the year as Minguo: "8902" is 2000 and "1302" is 1924,
// both with 29-day Februaries. Characters after the fourth are ignored, as "01021" shows.
TEST_P(PayrollTest, GetMonthDayStylesAndBadTexts) {
    struct Case {
        const char* calendar;
        const char* payYM;
        int days;
    } cases[] = {
        {"CC/MM/DD", "9502", 28},   {"YYYY/MM/DD", "0002", 29},  {"YYYY/MM/DD", "", 30},
        {"cc/mm/dd", "8902", 29},   {"CCMMDD", "1302", 29},      {"YYYY/MM/DD", "2612", 31},
        {"YYYY/MM/DD", "0004", 30}, {"YYYY/MM/DD", "01021", 28},
    };
    for (const auto& c : cases) {
        gvCalendar = QString::fromUtf8(c.calendar);
        EXPECT_EQ(GetMonthDay(QString::fromUtf8(c.payYM)), c.days) << c.calendar << " " << c.payYM;
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
    // Non-digits, month 13 or 0 and too-short text give 0, each with an error record but no
    // dialog.
    for (const char* bad : {"abc", "9513", "9500", "95", "9a02"})
        EXPECT_EQ(GetMonthDay(QString::fromUtf8(bad)), 0) << bad;
    EXPECT_EQ(errorRecords("bmNUVA_GetMonthDay"), 5);
}

// Every PayrollTest runs once on SQLite and once on PostgreSQL, named by backend.
INSTANTIATE_TEST_SUITE_P(Db, PayrollTest,
                         ::testing::Values(::testing_support::Backend::SQLite,
                                           ::testing_support::Backend::PostgreSQL),
                         ::testing_support::backendName);

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Globals are reset on both sides, so values one test sets never reach the next.
        resetGlobals();
        // Each test's error records go into its own temporary install's log folder.
        gvErrFile = install.log() + QStringLiteral("/MTL630.ERR");
    }
    void TearDown() override { resetGlobals(); }
    TempInstall install;
    RecordingDialogs boxes;
};

TEST_F(ClockTest, CompHourInWholeHalfHours) {
    // Minutes are counted down to whole half-hours: 9 h 20 min gives 9, 29 min gives 0 and -10 min
    // gives -0.5. An end before the start is not wrapped past midnight. Midnight or blank at
    // either end fails quietly, and unreadable times fail with one dialog.
    struct Case {
        QVariant start, end;
        bool ok;
        double hours;
        int boxes;
    } cases[] = {
        {"08:00", "17:20", true, 9, 0},
        {"08:10", "08:39", true, 0, 0},
        {"8:00", "12:45:30", true, 4.5, 0},
        {"17:00", "08:00", true, -9, 0},
        {"17:00", "16:50", true, -0.5, 0},
        {"00:00", "17:00", false, -1, 0},
        {"08:00", "00:00", false, -1, 0},
        {"", "17:00", false, -1, 0},
        {"  ", "17:00", false, -1, 0},
        {QTime(8, 0), QTime(9, 30), true, 1.5, 0},
        {QDateTime(QDate(2026, 12, 1), QTime(8, 0)), "2026/12/01 10:00:00", true, 2, 0},
        {"abc", "17:00", false, -1, 1},
        {"08:00", "25:00", false, -1, 1},
    };
    for (const auto& c : cases) {
        boxes.clear();
        // Starts at -1 so a failing call can be seen to leave it unchanged.
        double hours = -1;
        EXPECT_EQ(CompHour(c.start, c.end, hours), c.ok) << c.start.toString().toStdString();
        EXPECT_EQ(hours, c.hours) << c.start.toString().toStdString();
        EXPECT_EQ(boxes.boxes.size(), c.boxes) << c.start.toString().toStdString();
    }
}

// Only Saturday and Sunday count; a weekday public holiday does not, and non-dates give false
// without a dialog.
TEST_F(ClockTest, IsHolidayOnlyWeekends) {
    EXPECT_TRUE(IsHoliday("2026/12/12"));  // Saturday
    EXPECT_TRUE(IsHoliday("2026/12/13"));  // Sunday
    EXPECT_FALSE(IsHoliday("2026/12/11")); // Friday
    EXPECT_FALSE(IsHoliday("2026/01/01")); // a public holiday on a Thursday
    EXPECT_TRUE(IsHoliday(QDate(2026, 12, 12)));
    EXPECT_TRUE(IsHoliday(QDateTime(QDate(2026, 12, 13), QTime(10, 0))));
    for (const QVariant& bad :
         {QVariant("abc"), QVariant(""), QVariant(), QVariant("2026/02/30"), QVariant(42)})
        EXPECT_FALSE(IsHoliday(bad));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(ClockTest, HighlightWeekendRowsInBothCalendarStyles) {
    // Rows 1 to 5 hold the dates in column 2; the CC row "99/01/02" is 2010/01/02, a Saturday.
    struct Case {
        const char* calendar;
        const char* dates[5];
        const char* colours; // R weekend, W weekday, B not a date (colour kept)
    } cases[] = {
        {"CC/MM/DD", {"115/12/12", "115/12/11", "99/01/02", "abc", ""}, "RWRBB"},
        {"YYYY/MM/DD", {"2026/12/13", "2026/12/14", "2026/13/01", "25:00", "2010/01/02"}, "RWBBR"},
    };
    const QColor windowText = QGuiApplication::palette().color(QPalette::WindowText);
    const QColor blue(Qt::blue), red(Qt::red);
    for (const auto& c : cases) {
        gvCalendar = QString::fromUtf8(c.calendar);
        gvDateSep = QStringLiteral("/");
        GridTable grid;
        grid.setCols(4);
        grid.setRows(6);
        grid.setFixedRows(1);
        grid.setFixedCols(1);
        for (int r = 0; r < 5; ++r) {
            grid.setTextMatrix(r + 1, 2, QString::fromUtf8(c.dates[r]));
            for (int col = 0; col < 4; ++col)
                grid.setCellForeColor(r + 1, col, blue);
        }
        // Row -1 marks every non-fixed row. Weekend rows take the colour, weekday rows return to
        // the palette's window text, and rows without a readable date keep their colour.
        ASSERT_TRUE(HL_FG_Date(grid, 2, -1, red));
        for (int r = 0; r < 5; ++r) {
            const char k = c.colours[r];
            const QColor expect = k == 'R' ? red : k == 'W' ? windowText : blue;
            for (int col = 1; col < 4; ++col)
                EXPECT_EQ(grid.cellForeColor(r + 1, col), expect)
                    << c.calendar << " row " << r << " col " << col;
            // Fixed column 0 is never recoloured.
            EXPECT_EQ(grid.cellForeColor(r + 1, 0), blue) << "fixed column kept";
        }
        // one row only
        grid.setCellForeColor(1, 1, blue);
        grid.setCellForeColor(2, 1, blue);
        // With a row given only that row changes, and a weekday row resets to window text whatever
        // colour is passed.
        ASSERT_TRUE(HL_FG_Date(grid, 2, 2, QColor(Qt::green)));
        EXPECT_EQ(grid.cellForeColor(1, 1), blue);
        EXPECT_EQ(grid.cellForeColor(2, 1), windowText);
    }
    boxes.clear();
    GridTable empty;
    // An empty grid fails and shows one dialog.
    EXPECT_FALSE(HL_FG_Date(empty, 5, 3));
    EXPECT_EQ(boxes.boxes.size(), 1);
}

} // namespace
