/*
 * Drives the date window through its public members and simulated mouse and key input, with today
 * fixed at 2024-05-17 and a YYYY/MM/DD calendar style. The fixture unloads the window before and
 * after each test, so every test starts from a fresh window that opens on today. pick() plays a
 * test's steps from inside the modal loop PickDate starts and then checks the window was hidden.
 * Helpers find cells by the day they show, and RecordingDialogs collects the error boxes WriteErr
 * brings up, which most tests expect to stay empty.
 */
#include "dates/windows/frmFgDate.h"

#include "app/globals.h"
#include "platform/core/program.h"
#include "platform/widgets/grid.h"
#include "testing/recording_dialogs.h"
#include "testing/windows/mouse.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testing_support::RecordingDialogs;

class FgDateTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        gvCalendar = "YYYY/MM/DD";
        gvDateSep = "/";
        program::setNowForTesting(QDateTime(QDate(2024, 5, 17), QTime(9, 0)));
        // Drops any window an earlier test left, so Form_Load runs again on the fixed today.
        frmFgDate::Unload();
        // A modal window that nobody closes fails the test instead of hanging it.
        watchdog.setSingleShot(true);
        // Hiding the window ends exec(), so PickDate returns and the test can go on.
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            ADD_FAILURE() << "calendar left open";
            frmFgDate::form().hide();
        });
    }
    void TearDown() override {
        watchdog.stop();
        frmFgDate::Unload();
        program::setNowForTesting({});
    }

    frmFgDate& form() { return frmFgDate::form(); }
    Grid& cal() { return *form().fgCal; }

    // Runs a pick with the given steps played while the window is modal.
    bool pick(const std::function<void()>& steps, const std::optional<QVariant>& start = std::nullopt) {
        // A zero timer fires inside exec()'s event loop, once the window is up and modal.
        QTimer::singleShot(0, [this, steps] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&form()));
            EXPECT_TRUE(form().isModal());
            steps();
        });
        // Gives the steps 20 seconds before the watchdog fails the test and hides the window.
        watchdog.start(20000);
        const bool picked = form().PickDate(start);
        watchdog.stop();
        // Each pick must end with the window hidden.
        EXPECT_FALSE(form().isVisible());
        return picked;
    }

    // The desktop makes the calendar the active window, as it does on every
    // opening; the offscreen platform only does so the first time.
    void activate() { QApplication::setActiveWindow(&form()); }

    QPoint cellPoint(int row, int col) {
        // Grid rows count the weekday heads as row 0 and model rows do not, hence r - 1.
        return cal().visualRect(cal().model()->index(row - 1, col)).center();
    }
    void clickCell(int row, int col) {
        QTest::mouseClick(cal().viewport(), Qt::LeftButton, {}, cellPoint(row, col));
    }
    // Clicks the first cell showing the day; a day the month lacks fails the test.
    void clickDay(int day) {
        for (int r = 1; r < cal().rows(); ++r)
            for (int c = 0; c < 7; ++c)
                if (cal().textMatrix(r, c) == QString::number(day)) return clickCell(r, c);
        ADD_FAILURE() << "no day " << day;
    }
    // {-1, -1} when no cell shows the day.
    std::pair<int, int> cellOf(int day) {
        for (int r = 1; r < cal().rows(); ++r)
            for (int c = 0; c < 7; ++c)
                if (cal().textMatrix(r, c) == QString::number(day)) return {r, c};
        return {-1, -1};
    }
    // The last week row holding any day, e.g. 4 for February 2015.
    int lastRowUsed() {
        int last = 0;
        for (int r = 1; r < cal().rows(); ++r)
            for (int c = 0; c < 7; ++c)
                if (!cal().textMatrix(r, c).isEmpty()) last = r;
        return last;
    }

    QTimer watchdog;
    RecordingDialogs boxes;
};

// Row 0 holds the weekday heads, and each column is 6975 / 7 = 996 twips wide.
TEST_F(FgDateTest, WindowIsLaidOutAsDesigned) {
    frmFgDate& f = form();
    EXPECT_EQ(f.windowTitle(), "選取日期");
    EXPECT_EQ(f.cmdExit->text(), "離開");
    EXPECT_EQ(cal().rows(), 7);
    EXPECT_EQ(cal().cols(), 7);
    const QStringList heads = {"週日", "週一", "週二", "週三", "週四", "週五", "週六"};
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(cal().textMatrix(0, c), heads[c]);
        EXPECT_EQ(cal().colAlignment(c), Grid::AlignCenter);
        EXPECT_EQ(cal().colWidth(c), 6975 / 7);
    }
    EXPECT_EQ(f.Label1->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    EXPECT_EQ(f.palette().color(QPalette::Window), QColor(0, 0, 255));
    EXPECT_EQ(f.lblDate->palette().color(QPalette::Window), QColor(128, 255, 255));
    EXPECT_TRUE(f.Label1->font().bold());
    // First use shows today's month with today selected.
    EXPECT_EQ(f.lblDate->text(), "2024/05/17");
    EXPECT_EQ(cal().text(), "17");
}

TEST_F(FgDateTest, MonthLayouts) {
    // Where days 1 and 2 land, the last week row used, the title and the grid's month tag.
    struct Case {
        QDate date;
        int firstRow, firstCol, secondRow, secondCol;
        int lastRow;
        QString label, tag;
    } cases[] = {
        {QDate(2015, 2, 14), 1, 0, 1, 1, 4, "2015年 2月", "2015/02"},   // starts on Sunday, 28 days
        {QDate(2010, 5, 31), 1, 6, 2, 0, 6, "2010年 5月", "2010/05"},   // starts on Saturday, 31 days
        {QDate(2000, 12, 12), 1, 5, 1, 6, 6, "2000年 12月", "2000/12"}, // Friday
        {QDate(2001, 3, 1), 1, 4, 1, 5, 5, "2001年 3月", "2001/03"},
    };
    // February 2015 starts on Sunday and fills exactly four rows; May 2010 starts on Saturday, so
    // day 2 wraps to row 2 and 31 days need six rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        form().DoCalendar(c.date);
        EXPECT_EQ(cellOf(1), std::make_pair(c.firstRow, c.firstCol));
        EXPECT_EQ(cellOf(2), std::make_pair(c.secondRow, c.secondCol));
        EXPECT_EQ(lastRowUsed(), c.lastRow);
        // Beside day 1: in column 0 it must have day 2 at its right; elsewhere column 0 must be a
        // blank.
        EXPECT_EQ(cal().textMatrix(c.firstRow, c.firstCol == 0 ? 1 : 0).isEmpty(), c.firstCol != 0);
        EXPECT_EQ(form().Label1->text(), c.label);
        EXPECT_EQ(cal().tag(), c.tag);
        EXPECT_EQ(form().lblDate->text(), c.date.toString("yyyy/MM/dd"));
        EXPECT_EQ(std::make_pair(cal().row(), cal().col()), cellOf(c.date.day()));
        // All six week rows share one height, whether a day is in them or not.
        for (int r = 2; r <= 6; ++r)
            EXPECT_EQ(cal().rowHeight(r), cal().rowHeight(1)) << "row " << r;
        // No leftovers of a longer month shown before.
        EXPECT_TRUE(cellOf(c.date.daysInMonth() + 1).first < 0);
    }
}

TEST_F(FgDateTest, PickingADayGivesTheDisplayStyle) {
    struct Case {
        const char* calendar;
        const char* expected;
    } cases[] = {{"YYYY/MM/DD", "2000/12/05"}, {"CC/MM/DD", "89/12/05"}};
    // The display form follows gvCalendar, under CC/MM/DD 2000 showing as 89, while tag() stays in
    // storage form.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calendar);
        gvCalendar = c.calendar;
        EXPECT_TRUE(pick([this] { clickDay(5); }, QDate(2000, 12, 12)));
        EXPECT_EQ(form().DATEPICKED, c.expected);
        EXPECT_EQ(form().tag(), "2000/12/05");
        EXPECT_EQ(form().lblDate->text(), c.expected);
    }
    // No error box came up.
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// After a day picked with the mouse (or the calendar left another way) the
// window that opened it is active again with the keyboard in its field.
TEST_F(FgDateTest, TheCallersWindowHasTheKeyboardBackAfterThePick) {
    // A caller window whose field holds the keyboard before each opening.
    QWidget caller;
    auto* field = new QLineEdit(&caller);
    caller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&caller));
    const struct {
        const char* how;
        std::function<void()> close;
        bool picks;
    } ways[] = {
        {"double click on a day",
         [this] {
             // Day 20 of May 2024, the month the pick opens on.
             const auto [r, c] = cellOf(20);
             testing_support::doubleClick(cal().viewport(), cellPoint(r, c));
         },
         true},
        {"Enter", [this] { QTest::keyClick(&cal(), Qt::Key_Return); }, true},
        {"Esc", [this] { QTest::keyClick(&cal(), Qt::Key_Escape); }, false},
        {"exit button", [this] { QTest::mouseClick(form().cmdExit, Qt::LeftButton); }, false},
    };
    // Picking and cancelling alike must give the keyboard back to the field.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Each way starts with the caller active and its field focused.
        QApplication::setActiveWindow(&caller);
        field->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(pick(way.close, QVariant("2024/05/01")), way.picks);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &caller);
        EXPECT_EQ(QApplication::focusWidget(), field);
    }
}

TEST_F(FgDateTest, EmptyCellPicksNothingAndEscapeClosesWithoutPick) {
    // An old value that an opening without a pick must leave alone.
    form().DATEPICKED = "1999/01/01";
    const bool picked = pick(
        [this] {
            clickCell(1, 0); // December 2000 starts on Friday: Sunday is empty
            EXPECT_TRUE(form().isVisible());
            // Enter and Space on the blank cell pick nothing, F8 is no calendar key, and Right
            // steps from the shown 12th to the 13th without picking.
            for (Qt::Key k : {Qt::Key_Return, Qt::Key_Space, Qt::Key_F8, Qt::Key_Right})
                QTest::keyClick(form().fgCal, k); // no key picks a day
            EXPECT_TRUE(form().isVisible());
            QTest::keyClick(&form(), Qt::Key_Escape);
        },
        QDate(2000, 12, 12));
    EXPECT_FALSE(picked);
    EXPECT_EQ(form().DATEPICKED, "1999/01/01");
    EXPECT_TRUE(form().tag().isEmpty());
}

TEST_F(FgDateTest, ExitButtonAndCloseBoxHideTheWindowAndKeepIt) {
    frmFgDate* before = &form();
    // The exit button and close() both hide the window without a pick.
    EXPECT_FALSE(pick([this] { QTest::mouseClick(form().cmdExit, Qt::LeftButton); }, QDate(2000, 12, 12)));
    EXPECT_FALSE(pick([this] { form().close(); }));
    // The same window object serves both openings.
    EXPECT_EQ(&form(), before);
    // Without a start date the month shown last stays.
    EXPECT_EQ(form().lblDate->text(), "2000/12/12");
}

TEST_F(FgDateTest, StartDateThatIsNoDateOpensOnToday) {
    form().DoCalendar(QDate(2000, 12, 12));
    // "abc" is no date, so the window opens on the fixed today, May 2024, and day 3 gives
    // 2024/05/03.
    EXPECT_TRUE(pick([this] { clickDay(3); }, QVariant("abc")));
    EXPECT_EQ(form().DATEPICKED, "2024/05/03");
}

TEST_F(FgDateTest, OpeningAfterAPickKeepsTheStateAndNeedsANewPick) {
    EXPECT_TRUE(pick([this] { clickDay(20); }, QDate(2010, 5, 1)));
    EXPECT_EQ(form().DATEPICKED, "2010/05/20");
    // No start date, so the month stays; Escape leaves the earlier pick in DATEPICKED.
    EXPECT_FALSE(pick([this] { QTest::keyClick(&form(), Qt::Key_Escape); }));
    EXPECT_EQ(form().DATEPICKED, "2010/05/20");
    EXPECT_EQ(form().lblDate->text(), "2010/05/20");
}

TEST_F(FgDateTest, PreviousAndNextMonthKeepTheDayOrTakeTheLastOne) {
    struct Case {
        QDate from;
        bool next;
        const char* shown;
        const char* label;
    } cases[] = {
        {QDate(2000, 1, 31), true, "2000/02/29", "2000年 2月"},
        {QDate(2001, 1, 31), true, "2001/02/28", "2001年 2月"},
        {QDate(2001, 3, 31), false, "2001/02/28", "2001年 2月"},
        {QDate(2000, 12, 15), true, "2001/01/15", "2001年 1月"},
        {QDate(2001, 1, 15), false, "2000/12/15", "2000年 12月"},
    };
    // Shown so the pictures receive the mouse clicks.
    form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // January 31 plus a month becomes February 29 in 2000 and February 28 in 2001; back from
        // March 31, 2001 also gives the 28th.
        form().DoCalendar(c.from);
        QTest::mouseClick(c.next ? form().imgNext : form().imgPrev, Qt::LeftButton);
        EXPECT_EQ(form().lblDate->text(), c.shown);
        EXPECT_EQ(form().Label1->text(), c.label);
        // The selected cell shows the same day as lblDate.
        EXPECT_EQ(cal().text(), QString::number(QDate::fromString(c.shown, "yyyy/MM/dd").day()));
    }
    form().hide();
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Whatever the month and the day selected, the six week rows are in view,
// none scrolled out (a five-week month opened on a day of its last week
// included).
TEST_F(FgDateTest, EveryWeekRowIsInView) {
    form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    for (const QDate& date :
         {QDate(2026, 10, 26), QDate(2010, 5, 31), QDate(2015, 2, 14), QDate(2015, 2, 1)}) {
        SCOPED_TRACE(date.toString("yyyy/MM/dd").toStdString());
        form().DoCalendar(date);
        QApplication::processEvents();
        const QRect view = cal().viewport()->rect();
        for (int r = 1; r <= 6; ++r) {
            const QRect cell = cal().visualRect(cal().model()->index(r - 1, 0));
            EXPECT_TRUE(view.contains(cell)) << "row " << r;
            // Rows must also keep some height rather than shrink to nothing.
            EXPECT_GT(cell.height(), 10) << "row " << r;
        }
    }
    form().hide();
}

// From the keyboard: the arrows move the day (across months too),
// PageUp/PageDown the month, Enter or Space picks, Escape picks nothing; Tab
// reaches the month pictures, which Enter and Space press.
TEST_F(FgDateTest, KeyboardMovesPicksAndCancels) {
    struct Case {
        QList<Qt::Key> keys;
        const char* picked; // "" when nothing is picked
    } cases[] = {
        {{Qt::Key_Right, Qt::Key_Return}, "2000/12/13"},
        {{Qt::Key_Left, Qt::Key_Space}, "2000/12/11"},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}, "2001/01/02"},
        {{Qt::Key_Up, Qt::Key_Up, Qt::Key_Return}, "2000/11/28"},
        {{Qt::Key_PageDown, Qt::Key_Return}, "2001/01/12"},
        {{Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_Right, Qt::Key_Return}, "2000/10/13"},
        {{Qt::Key_Right, Qt::Key_Escape}, ""},
        {{Qt::Key_Tab, Qt::Key_Space, Qt::Key_Escape}, ""},
    };
    // From 2000/12/12: Down three times crosses into January, Up twice into November, and Tab then
    // Space moves the month on the previous picture before Escape cancels.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked);
        form().DATEPICKED.clear();
        const bool picked = pick(
            [this, &c] {
                // Makes the calendar active so keys reach its focused grid.
                activate();
                EXPECT_TRUE(cal().hasFocus());
                for (Qt::Key k : c.keys)
                    QTest::keyClick(QApplication::focusWidget(), k);
            },
            QDate(2000, 12, 12));
        // A non-empty expectation means a pick.
        EXPECT_EQ(picked, *c.picked != 0);
        EXPECT_EQ(form().DATEPICKED, c.picked);
    }

    // the month pictures in turn, then back to the days
    EXPECT_TRUE(pick(
        [this] {
            activate();
            QTest::keyClick(&cal(), Qt::Key_Tab);
            ASSERT_TRUE(form().imgPrev->hasFocus());
            // Space on the previous picture shows November, keeping the 12th.
            QTest::keyClick(form().imgPrev, Qt::Key_Space);
            EXPECT_EQ(form().lblDate->text(), "2000/11/12");
            QTest::keyClick(form().imgPrev, Qt::Key_Tab);
            ASSERT_TRUE(form().imgNext->hasFocus());
            QTest::keyClick(form().imgNext, Qt::Key_Return);
            // Two presses step November to December to January.
            QTest::keyClick(form().imgNext, Qt::Key_Return);
            EXPECT_EQ(form().lblDate->text(), "2001/01/12");
            QTest::keyClick(form().imgNext, Qt::Key_Tab);
            ASSERT_TRUE(form().cmdExit->hasFocus());
            // Tab wraps from the exit button back to the grid.
            QTest::keyClick(form().cmdExit, Qt::Key_Tab);
            ASSERT_TRUE(cal().hasFocus());
            // Enter picks the 12th, which DoCalendar selected in January 2001.
            QTest::keyClick(&cal(), Qt::Key_Return);
        },
        QDate(2000, 12, 12)));
    EXPECT_EQ(form().DATEPICKED, "2001/01/12");
    // On failure, prints the last box's text.
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

TEST_F(FgDateTest, DateThatCannotBeReadBackLeavesTheMonthAndReports) {
    gvCalendar = "CCMMDD"; // no separators: no storage form
    form().DoCalendar(QDate(2012, 3, 5));
    // The display form has no separators: 2012 shows as 101, giving 1010305.
    EXPECT_EQ(form().lblDate->text(), "1010305");
    // lblDate cannot be read back, so each picture click is reported and March 2012 stays.
    form().imgNext_Click();
    form().imgPrev_Click();
    EXPECT_EQ(form().Label1->text(), "2012年 3月");
    ASSERT_EQ(boxes.boxes.size(), 2);
    // Each report names the handler passed to moveMonth.
    EXPECT_TRUE(boxes.boxes[0].text.contains("(imgNext_Click)"));
    EXPECT_TRUE(boxes.boxes[1].text.contains("(imgPrev_Click)"));
    gvCalendar = "CC/MM/DD";
    // With separators again, moving works: January 31, 2000 plus a month shows as 89/02/29.
    form().DoCalendar(QDate(2000, 1, 31));
    form().imgNext_Click();
    EXPECT_EQ(form().lblDate->text(), "89/02/29");
}

} // namespace
