/*
 * Tests the date conversions against fixed dates, table by table: display per style and separator,
 * storage per calendar style, separator insertion, the fixed Minguo texts and the weekday name.
 * The fixture resets the globals, starts from the Gregorian style with "/", and records dialogs so
 * a test can check that bad input shows none. Tests that change the process-wide locale or the
 * program clock restore them before they end.
 */
#include "dates/dates.h"

#include "app/globals.h"
#include "platform/core/program.h"
#include "testing/recording_dialogs.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

class DatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        gvCalendar = "YYYY/MM/DD";
        gvDateSep = "/";
    }
    testing_support::RecordingDialogs boxes;
};

struct DispCase {
    const char* style;
    const char* sep;
    QDate date;
    const char* expected;
};

TEST_F(DatesTest, DisplayStyles) {
    // 1911 shows as Minguo "00", years from 2011 take three digits, and years before 1912 carry a
    // minus sign; "DD.MM.YYYY" and the style with Chinese characters go through the pattern
    // fallback.
    const DispCase cases[] = {
        {"YYYY/MM/DD", "/", {2000, 12, 12}, "2000/12/12"},
        {"YYYY/MM/DD", "/", {2012, 3, 5}, "2012/03/05"},
        {"YYYY/MM/DD", "-", {1911, 5, 1}, "1911-05-01"},
        {"YY/MM/DD", "/", {2000, 12, 12}, "00/12/12"},
        {"YY/MM/DD", "/", {1911, 5, 1}, "11/05/01"},
        {"CC/MM/DD", "/", {2000, 12, 12}, "89/12/12"},
        {"CC/MM/DD", "/", {2012, 3, 5}, "101/03/05"},
        {"CC/MM/DD", "/", {1911, 5, 1}, "00/05/01"},
        {"CC/MM/DD", ".", {2010, 12, 31}, "99.12.31"},
        {"CC/MM/DD", "/", {2011, 1, 1}, "100/01/01"},
        {"CCMMDD", "/", {2000, 12, 12}, "891212"},
        {"CCMMDD", "/", {2012, 3, 5}, "1010305"},
        {"CCMMDD", "/", {1905, 5, 1}, "-060501"},
        {"YYMMDD", "/", {2012, 3, 5}, "120305"},
        {"YYYY/MM", "-", {2000, 12, 12}, "2000/12"},
        {"DD.MM.YYYY", "/", {2012, 3, 5}, "05.03.2012"},
        {"YYYY年MM月DD日", "/", {2012, 3, 5}, "2012年03月05日"},
    };
    for (const auto& c : cases) {
        gvCalendar = QString::fromUtf8(c.style);
        gvDateSep = c.sep;
        EXPECT_EQ(DBDateDisp(c.date), QString::fromUtf8(c.expected)) << c.style << " " << c.expected;
    }
}

TEST_F(DatesTest, DisplayAcceptsTextDatesAndDropsTimeOfDay) {
    EXPECT_EQ(DBDateDisp(QString("2000-12-12 15:30")), "2000/12/12");
    EXPECT_EQ(DBDateDisp(QDateTime(QDate(2000, 12, 12), QTime(15, 30))), "2000/12/12");
    EXPECT_EQ(DBDateDisp(QString("2000/2/9")), "2000/02/09");
    EXPECT_EQ(DBDateDisp(QString("2000/12/12"), "CC/MM/DD"), "89/12/12");
}

// A moment reads the same on every locale: the site's date and the 24-hour
// time with seconds, never a day period.
TEST_F(DatesTest, DateTimeDisplayIsTheSiteDateAndTheTwentyFourHourTime) {
    // QLocale::setDefault is process-wide, so the starting default is restored after the loop.
    const QLocale before;
    const struct {
        const char* locale;
        const char* style;
        const char* sep;
        QDateTime when;
        const char* expected;
    } cases[] = {
        {"zh_TW", "YYYY/MM/DD", "/", {{2026, 12, 14}, {16, 23, 5}}, "2026/12/14 16:23:05"},
        {"C", "YYYY/MM/DD", "/", {{2026, 12, 14}, {16, 23, 5}}, "2026/12/14 16:23:05"},
        {"en_US", "YYYY/MM/DD", "/", {{2026, 12, 14}, {16, 23, 5}}, "2026/12/14 16:23:05"},
        {"zh_TW", "CC/MM/DD", "/", {{2026, 1, 2}, {0, 0, 0}}, "115/01/02 00:00:00"},
        {"en_US", "YY/MM/DD", "-", {{2026, 1, 2}, {9, 5, 59}}, "26-01-02 09:05:59"},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        gvCalendar = c.style;
        gvDateSep = c.sep;
        EXPECT_EQ(dateTimeDisp(c.when), QString::fromUtf8(c.expected)) << c.locale << " " << c.style;
    }
    QLocale::setDefault(before);
}

TEST_F(DatesTest, DisplayOfNonDatesIsEmpty) {
    // Covers null and blank values, impossible days, year 0, a non-date type, a long run of digits
    // and an impossible time.
    for (const QVariant& v :
         {QVariant(), QVariant(QString()), QVariant(QString("abc")), QVariant(QString("   ")),
          QVariant(QString("2001/02/29")), QVariant(QString("0000/01/01")), QVariant(QString("2000/13/01")),
          QVariant(QString("12/2000/01")), QVariant(42), QVariant(QString(5000, QChar('9'))),
          QVariant(QString("2000/12/12 25:00"))})
        EXPECT_EQ(DBDateDisp(v), "") << v.toString().left(20).toStdString();
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(DatesTest, ExplicitUnknownStyleFallsBackToCalendarPattern) {
    gvCalendar = "DD-MM-YYYY";
    EXPECT_EQ(DBDateDisp(QDate(2012, 3, 5), "whatever"), "05-03-2012");
}

struct SaveCase {
    const char* calendar;
    const char* input;
    const char* expected;
};

TEST_F(DatesTest, StorageFormByStyle) {
    // The Minguo rows show the fixed-position reading: any separator passes, the non-digit year in
    // "ab/12/12" comes out as 1911, and one-digit parts change the length and fail. Gregorian
    // input needs exactly ten characters, and the other styles prefix "20".
    const SaveCase cases[] = {
        {"CC/MM/DD", "89/02/29", "2000/02/29"},
        {"CC/MM/DD", "90/02/29", ""},
        {"CC/MM/DD", "89-12-12", "2000/12/12"},
        {"CC/MM/DD", "89x12x12", "2000/12/12"},
        {"CC/MM/DD", "ab/12/12", "1911/12/12"},
        {"CC/MM/DD", "89/1/12", ""},
        {"CC/MM/DD", "115/12/13", "2026/12/13"},
        {"CC/MM/DD", "100/01/01", "2011/01/01"},
        {"CC/MM/DD", "115/02/29", ""},
        {"CC/MM/DD", "1151213", ""},
        {"CC/MM/DD", "abc/12/13", ""},
        {"CC/MM/DD", "", ""},
        {"CC/MM/DD", "00/00/00", ""},
        {"YYYY/MM/DD", "2000/2/29", ""},
        {"YYYY/MM/DD", "2000-12-12", "2000-12-12"},
        {"YYYY/MM/DD", " 2000/12/12", ""},
        {"YYYY/MM/DD", "2026/02/30", ""},
        {"YYYY/MM/DD", "2026/12/13", "2026/12/13"},
        {"YYYY/MM/DD", "2026'12/13", ""},
        {"YY/MM/DD", "99/12/31", "2099/12/31"},
        {"YY/MM/DD", "1999/12/31", ""},
        {"YYYY/MM", "991231", ""},
        {"CCMMDD", "891212", ""},
        {"YYMMDD", "26/12/13", "2026/12/13"},
    };
    for (const auto& c : cases) {
        gvCalendar = c.calendar;
        EXPECT_EQ(DBDateSave(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
            << c.calendar << " [" << c.input << "]";
    }
}

// Display then save must give back the stored form, also after dateAddSep puts back the removed
// slashes, on both sides of the change from two- to three-digit years.
TEST_F(DatesTest, CurrentMinguoDatesRoundTripInCcStyle) {
    gvCalendar = "CC/MM/DD";
    for (const QDate d : {QDate(2011, 1, 1), QDate(2026, 12, 13), QDate(2010, 12, 31), QDate(2024, 2, 29)}) {
        const QString shown = DBDateDisp(d);
        EXPECT_EQ(DBDateSave(shown), d.toString("yyyy/MM/dd")) << shown.toStdString();
        EXPECT_EQ(DBDateSave(dateAddSep(QString(shown).remove('/'))), d.toString("yyyy/MM/dd"));
    }
}

TEST_F(DatesTest, AddSeparators) {
    const struct {
        const char* sep;
        const char* input;
        const char* expected;
    } cases[] = {
        {"/", "891212", "89/12/12"},
        {"/", "20001212", "2000/12/12"},
        {"/", "89/12/12", "89/12/12"},
        {"/", "8912", ""},
        {"/", "", ""},
        {"/", "1151213", "115/12/13"},
        {"-", "891212", "89-12-12"},
        {"-", "89/12/12", "89/1-2/-12"},
        {"/", "abcdef", "ab/cd/ef"},
        {"/", "123456789", ""},
    };
    // The "abcdef" row shows dateAddSep cuts by length without checking for digits.
    for (const auto& c : cases) {
        gvDateSep = c.sep;
        EXPECT_EQ(dateAddSep(c.input), QString(c.expected)) << c.input;
    }
}

TEST_F(DatesTest, FixedMinguoTexts) {
    EXPECT_EQ(ROCSDate(QDate(2000, 12, 12)), "891212");
    EXPECT_EQ(ROCSDate(QDate(2012, 3, 5)), "1010305");
    EXPECT_EQ(ROCSDate(QDate(1911, 5, 1)), "000501");
    EXPECT_EQ(ROCSDate(QDate(1905, 5, 1)), "-060501");
    EXPECT_EQ(ROCDate6(QDate(2012, 3, 5)), "1010305");
    EXPECT_EQ(ROCDate8(QDate(2000, 12, 12)), "89/12/12");
    // ROCDate8 keeps its slashes after gvDateSep changes.
    gvDateSep = "-";
    EXPECT_EQ(ROCDate8(QDate(2012, 3, 5)), "101/03/05");
    EXPECT_EQ(ROCDate12(QVariant(QDate(2000, 12, 12))), QString::fromUtf8("89年12月12日"));
    EXPECT_EQ(ROCDate12(QVariant(QDate(2012, 3, 5))), QString::fromUtf8("101年03月05日"));
    EXPECT_EQ(ROCDate12(QVariant()), QString::fromUtf8("  年  月  日"));
}

TEST_F(DatesTest, DefaultDateIsToday) {
    // Fixes the clock at 2026-12-13, Minguo 115, then clears it so later tests read the real time.
    program::setNowForTesting(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    EXPECT_EQ(ROCSDate(), "1151213");
    EXPECT_EQ(ROCDate8(), "115/12/13");
    EXPECT_EQ(ROCDate12(), QString::fromUtf8("115年12月13日"));
    program::setNowForTesting({});
}

TEST_F(DatesTest, MinguoStorageIgnoresCalendar) {
    // With the Gregorian style set, ROCDateSave still reads Minguo; a Gregorian text has ten
    // characters and so fits neither Minguo form.
    gvCalendar = "YYYY/MM/DD";
    EXPECT_EQ(ROCDateSave("89/02/29"), "2000/02/29");
    EXPECT_EQ(ROCDateSave("90/02/29"), "");
    EXPECT_EQ(ROCDateSave("115/12/13"), "2026/12/13");
    EXPECT_EQ(ROCDateSave("2000/12/12"), "");
}

TEST_F(DatesTest, ChineseWeekday) {
    // 2000/12/12 is a Tuesday, the second name.
    EXPECT_EQ(CWeekDay(QDate(2000, 12, 12)), QString::fromUtf8("二"));
    EXPECT_EQ(CWeekDay(QString("2000/12/17")), QString::fromUtf8("日"));
    EXPECT_EQ(CWeekDay(QString("2000/12/11")), QString::fromUtf8("一"));
    EXPECT_EQ(CWeekDay(QString("abc")), "");
}

} // namespace
