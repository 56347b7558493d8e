// The query window driven from the keyboard on each database: what a failed
// query leaves behind, the status messages, the grand total field, the access
// keys on either tab and Tab in the result grid.

#include "app/globals.h"
#include "dates/windows/frmFgDate.h"
#include "db/connect.h"
#include "db/schema.h"
#include "db/summary.h"
#include "platform/core/big5.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "platform/document/report_engine.h"
#include "platform/document/twips.h"
#include "platform/printing/report_dialogs.h"
#include "platform/widgets/grid.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/tabs.h"
#include "purchase_summary/demo_data.h"
#include "purchase_summary/field_checks.h"
#include "purchase_summary/query_run.h"
#include "purchase_summary/windows/fmMTL630.h"
#include "purchase_summary/windows/tests/window_fixture.h"
#include "report/windows/frmPrint.h"
#include "testing/db/odd_codes.h"
#include "testing/printers.h"
#include "testing/recording_dialogs.h"
#include "testing/windows/modal.h"
#include "testing/xlsx_parts.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>

using testing_support::readAll;
using testing_support::whenModal;

namespace {

using testing_support::numberCells;
using testing_support::unzipPart;

const char* const kData = R"SQL(
INSERT INTO Supp (SuppNo, SuppName) VALUES ('S001', '甲供應商');
INSERT INTO STK (STKNo, STKNo_S, STKName, STKDscp, Unit) VALUES ('A001', 'SP-1', '螺絲', ' M6', '個');
INSERT INTO Corp (CompNo, CompSName, DeptNo) VALUES ('A01', '總公司', '01');
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/01 00:00:00', 'A01', 'S001', 'A001', 3, 100);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/05 00:00:00', 'A01', 'S001', 'A001', 1, 10)
)SQL";

class QueryWindowTest : public testing_support::QueryWindowFixture {
protected:
    QString rows() const override { return QString::fromUtf8(kData); }
    void SetUp() override {
        QueryWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        window->txtDateB->setText("2000/12/01");
        window->txtDateE->setText("2000/12/12");
    }

    bool reportedUnder(const QString& label) const {
        for (const dlg::Box& b : boxes.boxes)
            if (b.text.contains('(' + label + ')')) return true;
        return false;
    }

    // Runs print the given way; the text of the preview's pages, or nothing
    // when no preview came.
    std::optional<QString> printed(const std::function<void()>& print) {
        // shared with the watcher, which outlives the call when no preview comes
        auto armed = std::make_shared<bool>(true);
        auto text = std::make_shared<std::optional<QString>>();
        whenModal([armed, text](QWidget* dialog) {
            if (!*armed) return;
            auto& preview = frmPrint::instance();
            QStringList pages;
            for (const auto& page : preview.vsp->pages())
                pages << page.allText();
            *text = pages.join('\n');
            preview.cmdExit_Click();
            if (dialog->isVisible()) dialog->hide();
        });
        print();
        QTest::qWait(400); // an access key clicks its button a moment later
        *armed = false;
        // the desktop gives the window back its activation, which the
        // offscreen platform does not
        QApplication::setActiveWindow(window.get());
        return *text;
    }

    // An amount the query cannot total, in a supplier after the first.
    void addBadLine() {
        exec(cn, QString("INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES "
                         "('2000/12/02 00:00:00', 'A01', 'S009', 'A001', 1, %1)")
                     .arg(isPostgres() ? "'NaN'" : "9e999"));
    }
};

// A query that fails after rows were read keeps none of them nor the last
// query's total, and nothing of it can be printed; the next query that runs
// shows its own result with no message of the failed one.
TEST_P(QueryWindowTest, FailedQueryLeavesNothingToShowOrPrint) {
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    EXPECT_EQ(window->txtTotalAmt->text(), "110.00");
    QTest::keyClick(window->fgList, Qt::Key_1, Qt::AltModifier);
    ASSERT_EQ(window->tabPage->currentIndex(), 0);

    addBadLine();
    boxes.clear();
    EXPECT_FALSE(window->tabPage->selectTab(1));
    EXPECT_TRUE(reportedUnder("fmMTL630_QryData")) << boxes.lastText().toStdString();
    EXPECT_EQ(window->fgList->rows(), 1);
    EXPECT_EQ(window->txtTotalAmt->text(), "");
    EXPECT_EQ(window->elaMsg->caption(), "") << "a message next to the failure box";

    boxes.clear();
    window->txtDateB->setFocus();
    EXPECT_EQ(printed([&] { QTest::keyClick(window->txtDateB, Qt::Key_P, Qt::AltModifier); }), std::nullopt);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(reportedUnder("fmMTL630_QryData")) << boxes.lastText().toStdString();
    EXPECT_EQ(window->fgList->rows(), 1);

    // a query that finds nothing says so; the next one that finds rows clears it
    exec(cn, "DELETE FROM Sin WHERE SuppNo = 'S009'");
    window->txtDateE->setText("2000/11/30");
    EXPECT_FALSE(window->tabPage->selectTab(1));
    EXPECT_EQ(window->elaMsg->caption(), kMsgNoData);
    window->txtDateE->setText("2000/12/12");
    boxes.clear();
    ASSERT_TRUE(window->tabPage->selectTab(1));
    EXPECT_EQ(window->txtTotalAmt->text(), "110.00");
    EXPECT_EQ(window->elaMsg->caption(), "");
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

// The query runs on a thread of its own while the window keeps taking its
// events: meanwhile only 取消 and Esc are taken, and either stops the query,
// leaving the header alone, no total and the status line saying so, without a
// failure box, and the focus back where it was. 列印 runs its query the same
// way and shows no preview of a cancelled one; the next query runs whole.
// The status line says when the whole months came from the monthly summary,
// and why a summary that is there was not read; without one it stays quiet.
TEST_P(QueryWindowTest, StatusLineSaysWhetherTheMonthlySummaryWasRead) {
    exec(cn, "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/11/20 00:00:00', "
             "'A01', 'S001', 'A001', 2, 5)");
    window->txtDateB->setText("2000/10/15");
    ASSERT_TRUE(window->tabPage->selectTab(1));
    EXPECT_EQ(window->txtTotalAmt->text(), "115.00");
    EXPECT_EQ(window->elaMsg->caption(), "");

    createMonthlySummary(cntStr);
    ASSERT_TRUE(window->tabPage->selectTab(0));
    ASSERT_TRUE(window->tabPage->selectTab(1));
    EXPECT_EQ(window->txtTotalAmt->text(), "115.00");
    EXPECT_EQ(window->elaMsg->caption(), "月彙總表：2000/11 至 2000/11 整月讀自月彙總表，期間首尾逐筆加總");

    exec(cn, "DELETE FROM SinMonthState");
    ASSERT_TRUE(window->tabPage->selectTab(0));
    ASSERT_TRUE(window->tabPage->selectTab(1));
    EXPECT_EQ(window->txtTotalAmt->text(), "115.00");
    EXPECT_EQ(window->elaMsg->caption(), "未使用月彙總表（月彙總表尚未填妥）：逐筆加總");
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

TEST_P(QueryWindowTest, RunningQueryTakesOnlyTheCancel) {
    const struct {
        const char* how;
        std::function<void()> cancel;
    } ways[] = {
        {"Esc", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"取消", [this] { QTest::mouseClick(window->cmdCancel, Qt::LeftButton); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        window->txtDateE->setFocus();
        bool seenRunning = false;
        // posted before the query starts: the window takes it while the query runs
        QMetaObject::invokeMethod(
            window.get(),
            [&] {
                seenRunning = window->queryRun()->running();
                EXPECT_TRUE(window->cmdCancel->isVisible());
                EXPECT_EQ(QApplication::focusWidget(), window->cmdCancel);
                EXPECT_FALSE(window->tabPage->isEnabled());
                EXPECT_FALSE(window->cmdExit->isEnabled());
                EXPECT_TRUE(window->elaMsg->caption().startsWith("查詢中"))
                    << window->elaMsg->caption().toStdString();
                way.cancel();
            },
            Qt::QueuedConnection);
        boxes.clear();
        EXPECT_FALSE(window->tabPage->selectTab(1));
        EXPECT_TRUE(seenRunning);
        EXPECT_EQ(window->tabPage->currentIndex(), 0);
        EXPECT_EQ(window->fgList->rows(), 1);
        EXPECT_EQ(window->txtTotalAmt->text(), "");
        EXPECT_EQ(window->elaMsg->caption(), "查詢已取消");
        EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
        EXPECT_FALSE(window->cmdCancel->isVisible());
        EXPECT_TRUE(window->tabPage->isEnabled());
        EXPECT_TRUE(window->cmdExit->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), window->txtDateE);
    }

    window->txtDateB->setFocus();
    QMetaObject::invokeMethod(
        window.get(), [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
        Qt::QueuedConnection);
    EXPECT_EQ(printed([&] { window->cmdPrint_Click(); }), std::nullopt);
    EXPECT_EQ(window->elaMsg->caption(), "查詢已取消");
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();

    // closing the window while the query runs stops the query, not the program
    QMetaObject::invokeMethod(
        window.get(), [this] { EXPECT_FALSE(window->close()); }, Qt::QueuedConnection);
    EXPECT_FALSE(window->tabPage->selectTab(1));
    EXPECT_EQ(window->elaMsg->caption(), "查詢已取消");
    EXPECT_TRUE(window->isVisible());

    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    EXPECT_EQ(window->txtTotalAmt->text(), "110.00");
    EXPECT_EQ(window->elaMsg->caption(), "");
}

// A refused field's message goes once the field holds a value that is accepted.
TEST_P(QueryWindowTest, AcceptedFieldClearsTheRefusalItReplaced) {
    window->txtGLCOM1->setFocus();
    QTest::keyClicks(window->txtGLCOM1, "ZZ");
    QTest::keyClick(window->txtGLCOM1, Qt::Key_Return);
    EXPECT_EQ(window->elaMsg->caption(), kMsgNoStore);
    EXPECT_TRUE(window->txtGLCOM1->hasFocus());
    window->txtGLCOM1->selectAll();
    QTest::keyClicks(window->txtGLCOM1, "A01");
    QTest::keyClick(window->txtGLCOM1, Qt::Key_Return);
    EXPECT_EQ(window->txtGLComName1->text(), "總公司01");
    EXPECT_EQ(window->elaMsg->caption(), "");
    EXPECT_FALSE(window->txtGLCOM1->hasFocus());
}

// On the result tab: the grand total cannot be typed over but takes the focus
// and is read out by its name; Tab and Shift+Tab leave the grid for it and
// come back, the arrows move between cells, Ctrl+Tab leaves the grid too.
TEST_P(QueryWindowTest, ResultTabFromTheKeyboard) {
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    window->fgList->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(window->fgList->hasFocus());
    const int col = window->fgList->col();
    QTest::keyClick(window->fgList, Qt::Key_Right);
    EXPECT_EQ(window->fgList->col(), col + 1);

    QTest::keyClick(window->fgList, Qt::Key_Tab);
    ASSERT_TRUE(window->txtTotalAmt->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
    QTest::keyClicks(window->txtTotalAmt, "9");
    QTest::keyClick(window->txtTotalAmt, Qt::Key_Backspace);
    EXPECT_EQ(window->txtTotalAmt->text(), "110.00");
    EXPECT_TRUE(window->txtTotalAmt->isReadOnly());
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(window->txtTotalAmt);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), "總金額");
    EXPECT_EQ(read->text(QAccessible::Value), "110.00");
    QTest::keyClick(window->txtTotalAmt, Qt::Key_Tab);
    EXPECT_TRUE(window->cmdExit->hasFocus());

    window->fgList->setFocus();
    QTest::keyClick(window->fgList, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(window->fgList->hasFocus());
    window->fgList->setFocus();
    QTest::keyClick(window->fgList, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(window->fgList->hasFocus());
}

// Alt+P prints from either tab; the result tab has no button of its own.
TEST_P(QueryWindowTest, PrintAccessKeyWorksFromEitherTab) {
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    window->fgList->setFocus();
    const auto fromResult = printed([&] { QTest::keyClick(window->fgList, Qt::Key_P, Qt::AltModifier); });
    ASSERT_TRUE(fromResult.has_value());
    EXPECT_TRUE(fromResult->contains("110.00")) << fromResult->toStdString();

    QTest::keyClick(window->fgList, Qt::Key_1, Qt::AltModifier);
    ASSERT_EQ(window->tabPage->currentIndex(), 0);
    window->txtDateB->setFocus();
    const auto fromQuery = printed([&] { QTest::keyClick(window->txtDateB, Qt::Key_P, Qt::AltModifier); });
    EXPECT_EQ(fromQuery, fromResult);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

// A date field's calendar opens on the field's date, not on the month picked
// last; an empty field opens it on today.
TEST_P(QueryWindowTest, CalendarOpensOnTheFieldsDate) {
    struct Case {
        QLineEdit* field;
        const char* text;
        const char* shown;
    } cases[] = {{window->txtDateB, "2000/12/01", "2000/12/01"},
                 {window->txtDateE, "1998/02/27", "1998/02/27"},
                 {window->txtDateE, "", "2000/12/12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        frmFgDate::form().DoCalendar(QDate(1999, 3, 3));
        c.field->setText(c.text);
        auto shown = std::make_shared<QString>();
        whenModal([shown](QWidget* dialog) {
            *shown = frmFgDate::form().lblDate->text();
            dialog->hide();
        });
        QTest::mouseDClick(c.field, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(*shown, c.shown);
    }
}

// The criteria of the last query come back at the next start, per user, in
// the site's date style with the names looked up afresh; a user who never ran
// a query gets the designed defaults.
TEST_P(QueryWindowTest, LastCriteriaComeBackAtTheNextStart) {
    gvUserID = "U1";
    window->txtGLCOM1->setText("A01");
    window->txtSuppNo1->setText("S001");
    window->txtSuppNo2->setText("S001");
    window->txtDateB->setText("2000/12/02");
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();

    const auto reopen = [&] {
        window = std::make_unique<fmMTL630>();
        window->show();
        QApplication::setActiveWindow(window.get());
    };
    gvCalendar = "CC/MM/DD";
    reopen();
    EXPECT_EQ(window->txtDateB->text(), "89/12/02");
    EXPECT_EQ(window->txtDateE->text(), "89/12/12");
    EXPECT_EQ(window->txtGLCOM1->text(), "A01");
    EXPECT_EQ(window->txtGLComName1->text(), "總公司01");
    EXPECT_EQ(window->txtGLCOM2->text(), "");
    EXPECT_EQ(window->txtSuppNo1->text(), "S001");
    EXPECT_EQ(window->txtSuppName2->text(), "甲供應商");
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    EXPECT_EQ(window->txtTotalAmt->text(), "10.00") << "the restored criteria run as they were";

    // another user of the suite starts with the defaults
    gvUserID = "U2";
    gvCalendar = "YYYY/MM/DD";
    reopen();
    EXPECT_EQ(window->txtDateB->text(), "2000/12/01");
    EXPECT_EQ(window->txtDateE->text(), "2000/12/12");
    EXPECT_EQ(window->txtGLCOM1->text(), "");
    EXPECT_EQ(window->txtSuppNo1->text(), "");
}

// What stands in the store where the remembered criteria should be never
// keeps the window from opening nor is written through: the dates show this
// month as on a first start and the status line says why. A pipe stays a pipe
// (opening it would wait for a writer for ever), a link out of the settings
// folder keeps its target as it was, and a file that is not settings gets
// every criterion of the next query, not only the first.
TEST_P(QueryWindowTest, CriteriaTheStoreCannotGiveFallBackToThisMonth) {
    gvUserID = "U1";
    const QString file = store::fileOf(program::id());
    QTemporaryDir outside;
    const QString target = outside.filePath("passwd");
    const QByteArray passwd = "root:x:0:0:root:/root:/bin/bash\n";
    const struct {
        const char* what;
        std::function<bool()> make;
        const char* why;
    } cases[] = {
        {"a pipe", [&] { return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0; }, "不是一般檔案"},
        {"a link out of the folder",
         [&] {
             QFile f(target);
             return f.open(QIODevice::WriteOnly) && f.write(passwd) == passwd.size() &&
                    (f.close(), QFile::link(target, file));
         },
         "連結"},
        {"not settings",
         [&] {
             QFile f(file);
             return f.open(QIODevice::WriteOnly) && f.write(passwd) == passwd.size();
         },
         "不是設定"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        ASSERT_TRUE(c.make());
        window = std::make_unique<fmMTL630>();
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_EQ(window->txtDateB->text(), "2000/12/01");
        EXPECT_EQ(window->txtDateE->text(), "2000/12/12");
        const QString said = window->elaMsg->caption();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.why)) && said.contains(QString::fromUtf8("本月")))
            << said.toStdString();
        window->txtSuppNo1->setText("S001");
        ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
        EXPECT_EQ(window->txtTotalAmt->text(), "110.00");
    }
    // the last file is settings now, with all of them
    QString problem;
    const QMap<QString, QString> stored = store::readSettings(program::id(), "LastQuery_U1", &problem);
    EXPECT_EQ(problem, "");
    const QMap<QString, QString> expected{{"DateB", "2000/12/01"}, {"DateE", "2000/12/12"}, {"GLCOM1", ""},
                                          {"GLCOM2", ""},          {"SuppNo1", "S001"},     {"SuppNo2", ""}};
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(readAll(target), passwd) << "written through the link";
    QFile::remove(file);
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    window->txtSuppNo1->setText("");
    ASSERT_TRUE(window->tabPage->selectTab(0));
    ASSERT_TRUE(window->tabPage->selectTab(1));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
    QFile::remove(file);
}

// Remembered dates are read as stored, Gregorian, and shown in the site's
// style; a two- or three-digit year is a Minguo one (an earlier Minguo
// site's); dates that are no longer dates give this month in both fields
// with a word in the status line, while the other criteria still come back.
TEST_P(QueryWindowTest, RememberedDatesAreGregorianAndShownInTheSiteStyle) {
    gvUserID = "U1";
    const struct {
        const char* dateB;
        const char* dateE;
        const char* calendar;
        const char* shownB;
        const char* shownE;
        bool fellBack;
    } cases[] = {
        {"2000/12/02", "2000/12/05", "YYYY/MM/DD", "2000/12/02", "2000/12/05", false},
        {"2000/12/02", "2000/12/05", "CC/MM/DD", "89/12/02", "89/12/05", false},
        {"115/11/01", "115/11/30", "YYYY/MM/DD", "2026/11/01", "2026/11/30", false},
        {"89/12/02", "089/12/05", "YYYY/MM/DD", "2000/12/02", "2000/12/05", false},
        {"115/11/01", "115/11/30", "CC/MM/DD", "115/11/01", "115/11/30", false},
        {"2000/02/30", "2000/12/05", "YYYY/MM/DD", "2000/12/01", "2000/12/12", true},
        {"2000/12/02", "", "YYYY/MM/DD", "2000/12/01", "2000/12/12", true},
        {"2000/12/02", "12/05", "CC/MM/DD", "89/12/01", "89/12/12", true},
        {"2/12/02", "2000/12/05", "YYYY/MM/DD", "2000/12/01", "2000/12/12", true},
        {"yesterday", "2000/12/05", "YYYY/MM/DD", "2000/12/01", "2000/12/12", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dateB << " - " << c.dateE << " at " << c.calendar);
        store::saveSettings(program::id(), "LastQuery_U1",
                            {{"DateB", c.dateB}, {"DateE", c.dateE}, {"GLCOM1", "A01"}, {"SuppNo1", "S001"}});
        gvCalendar = c.calendar;
        window = std::make_unique<fmMTL630>();
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_EQ(window->txtDateB->text(), c.shownB);
        EXPECT_EQ(window->txtDateE->text(), c.shownE);
        EXPECT_EQ(window->txtGLCOM1->text(), "A01");
        EXPECT_EQ(window->txtSuppNo1->text(), "S001");
        EXPECT_EQ(window->elaMsg->caption().contains(QString::fromUtf8("本月")), c.fellBack)
            << window->elaMsg->caption().toStdString();
    }
    // a Minguo site stores what it shows as Gregorian
    gvCalendar = "CC/MM/DD";
    window->txtDateB->setText("89/12/02");
    window->txtDateE->setText("89/12/05");
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    EXPECT_EQ(store::GetSetting(program::id(), "LastQuery_U1", "DateB"), "2000/12/02");
    EXPECT_EQ(store::GetSetting(program::id(), "LastQuery_U1", "DateE"), "2000/12/05");
}

// F4 in either date field offers the quick periods; the one chosen fills
// both fields in the site's date style. Other fields have no F4.
TEST_P(QueryWindowTest, F4OffersQuickPeriodsInTheDateStyle) {
    const struct {
        const char* calendar;
        QLineEdit* field;
        int downs;
        const char* first;
        const char* last;
    } cases[] = {{"YYYY/MM/DD", window->txtDateB, 0, "2000/12/01", "2000/12/31"},
                 {"YYYY/MM/DD", window->txtDateE, 1, "2000/11/01", "2000/11/30"},
                 {"CC/MM/DD", window->txtDateB, 2, "89/01/01", "89/12/31"},
                 {"CC/MM/DD", window->txtDateE, 3, "88/01/01", "88/12/31"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        gvCalendar = c.calendar;
        window->txtDateB->clear();
        window->txtDateE->clear();
        c.field->setFocus();
        QTest::keyClick(c.field, Qt::Key_F4);
        QMenu* menu = window->periodMenu();
        ASSERT_TRUE(menu->isVisible());
        QStringList captions;
        for (QAction* a : menu->actions())
            captions << a->text();
        EXPECT_EQ(captions, (QStringList{"本月", "上月", "本年", "去年"}));
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(window->txtDateB->text(), c.first);
        EXPECT_EQ(window->txtDateE->text(), c.last);
    }
    window->txtSuppNo1->setFocus();
    QTest::keyClick(window->txtSuppNo1, Qt::Key_F4);
    EXPECT_FALSE(window->periodMenu()->isVisible());
}

// The program label's tooltip dates the program file as the site writes
// dates, with the 24-hour time, on every locale.
TEST_P(QueryWindowTest, ProgramFileDateReadsTheSiteDateAndTheTwentyFourHourTime) {
    const QDateTime modified = QFileInfo(program::executablePath()).lastModified();
    ASSERT_TRUE(modified.isValid());
    const QLocale before;
    const struct {
        const char* locale;
        const char* calendar;
        QString expected;
    } cases[] = {
        {"zh_TW", "YYYY/MM/DD", modified.toString("yyyy/MM/dd HH:mm:ss")},
        {"C", "YYYY/MM/DD", modified.toString("yyyy/MM/dd HH:mm:ss")},
        {"en_US", "YYYY/MM/DD", modified.toString("yyyy/MM/dd HH:mm:ss")},
        {"zh_TW", "CC/MM/DD",
         QString::number(modified.date().year() - 1911) + modified.toString("/MM/dd HH:mm:ss")},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(c.locale));
        gvCalendar = c.calendar;
        window->InitForm();
        EXPECT_EQ(window->lblHead[0]->toolTip(), QString::fromUtf8("檔案日期:") + c.expected)
            << c.locale << " " << c.calendar;
    }
    QLocale::setDefault(before);
}

// F1 shows the window's keys, the new ones among them, in a tooltip-like panel.
TEST_P(QueryWindowTest, F1ShowsTheKeys) {
    window->txtDateB->setFocus();
    QTest::keyClick(window->txtDateB, Qt::Key_F1);
    ASSERT_TRUE(QToolTip::isVisible());
    for (const char* key : {"F4", "F8", "Ctrl+F", "F3", "Ctrl+C", "Alt+P", "進貨明細", "停止查詢"})
        EXPECT_TRUE(QToolTip::text().contains(key)) << key;
    QToolTip::hideText();
}

// 進貨明細 opens where it was left last, as large as then, also in the next
// run of the program (a new query window); a place on a screen that is gone
// gives way to the middle of the screen.
TEST_P(QueryWindowTest, DetailOpensWhereItWasLeft) {
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    window->showDetail(1);
    QDialog* detail = window->detailWindow();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->isVisible());
    const QRect left(30, 40, 500, 320);
    detail->setGeometry(left);
    detail->reject();
    EXPECT_EQ(store::GetSetting(program::id(), "fmDetail", "Width").toInt(), twips::fromPxX(500));

    detail->setGeometry(0, 0, 200, 200);
    window->showDetail(1);
    EXPECT_EQ(detail->geometry(), left);
    detail->reject();

    // the next run
    window = std::make_unique<fmMTL630>();
    window->show();
    window->txtDateB->setText("2000/12/01");
    window->txtDateE->setText("2000/12/12");
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    window->showDetail(1);
    ASSERT_NE(window->detailWindow(), nullptr);
    EXPECT_EQ(window->detailWindow()->geometry(), left);
    window->detailWindow()->reject();

    store::SaveSetting(program::id(), "fmDetail", "Top", QString::number(twips::fromPxY(-4000)));
    window->showDetail(1);
    const QRect shown = window->detailWindow()->geometry();
    EXPECT_EQ(shown.size(), left.size());
    EXPECT_TRUE(window->screen()->availableGeometry().contains(shown)) << shown.y();
    window->detailWindow()->reject();
}

MTL_INSTANTIATE_DB_TEST(QueryWindowTest);

// The window on the demo's suppliers, items and stores, as today's month.
class DemoWindowTest : public testing_support::QueryWindowFixture {
protected:
    QString rows() const override { return QStringLiteral("DELETE FROM Sin"); }
    void SetUp() override {
        QueryWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        DemoDataSize size;
        size.lastDay = QDate(2000, 12, 12);
        generateDemoData(cn, size);
    }
    Qt::Alignment shownAlignment(int row, int col) const {
        const QAbstractItemModel* m = window->fgList->model();
        return m->data(m->index(row - window->fgList->fixedRows(), col), Qt::TextAlignmentRole)
                   .value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    }
};

// At the window's designed size the nine result columns are all in view,
// with the numbers to the right and the texts to the left; the names give up
// room and show whole as tooltips, and a wider window widens the names alone.
TEST_P(DemoWindowTest, ResultColumnsFitWithNumbersToTheRight) {
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    Grid* g = window->fgList;
    ASSERT_GT(g->rows(), 3);
    const auto shownTotal = [&] {
        int total = 0;
        for (int c = 0; c < g->cols(); ++c)
            total += g->shownColWidth(c);
        return total;
    };
    EXPECT_LE(shownTotal(), g->viewport()->width());
    int items = 0;
    bool cutShort = false;
    for (int r = 1; r < g->rows(); ++r) {
        const bool supplierRow = g->rowData(r).toString() == "START";
        EXPECT_EQ(shownAlignment(r, 0), Qt::AlignLeft) << r;
        if (supplierRow) continue;
        for (int c : {7, 8})
            EXPECT_EQ(shownAlignment(r, c), Qt::AlignRight) << r << ' ' << g->textMatrix(r, c).toStdString();
        if (g->textMatrix(r, 3) == "合計") continue;
        ++items;
        EXPECT_EQ(shownAlignment(r, 6), Qt::AlignRight) << r;
        EXPECT_EQ(shownAlignment(r, 4), Qt::AlignLeft) << r;
        const QString tip = g->cellToolTip(r, 4);
        EXPECT_TRUE(tip.isEmpty() || tip == g->textMatrix(r, 4)) << r;
        cutShort = cutShort || !tip.isEmpty();
    }
    EXPECT_GT(items, 0);
    EXPECT_TRUE(cutShort) << "the demo's longest item names do not fit the designed size";

    QList<int> widths;
    for (int c = 0; c < g->cols(); ++c)
        widths << g->shownColWidth(c);
    window->resize(window->width() + 300, window->height());
    QApplication::processEvents();
    EXPECT_LE(shownTotal(), g->viewport()->width());
    for (int c = 0; c < g->cols(); ++c) {
        if (c == 1 || c == 4)
            EXPECT_GT(g->shownColWidth(c), widths[c]) << c;
        else
            EXPECT_EQ(g->shownColWidth(c), widths[c]) << c;
    }
}

// Every row of the demo month traces to its slip lines: an item row to the
// item's lines, the supplier's own row and its 合計 row to all its lines, and
// the lines' sum is the row's amount to the cent.
// While the query runs the status line counts the suppliers read, of how
// many the range holds in the supplier table, and lights up as far as it got;
// the count ends at the suppliers shown and the line is cleared after.
TEST_P(DemoWindowTest, StatusLineCountsTheSuppliersRead) {
    QList<std::pair<int, int>> seen;
    QStringList captions;
    QObject::connect(window->queryRun(), &PurchaseQueryRun::progress, window.get(), [&](int read, int of) {
        seen.append({read, of});
        captions << window->elaMsg->caption();
    });
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    int suppliers = 0;
    for (int r = 1; r < window->fgList->rows(); ++r)
        if (window->fgList->rowData(r).toString() == kStartMark) ++suppliers;
    const int inTable = cn->execute("SELECT COUNT(*) FROM Supp")->text(0).toInt();
    ASSERT_GT(suppliers, 1);
    ASSERT_EQ(seen.size(), suppliers + 1) << "one notice before the first and one per supplier";
    for (qsizetype i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, i);
        EXPECT_EQ(seen[i].second, std::max(inTable, int(i)));
        EXPECT_EQ(captions[i], QString("查詢中… 已讀 %1 / %2 家廠商").arg(seen[i].first).arg(seen[i].second));
    }
    EXPECT_EQ(window->elaMsg->caption(), "");
}

TEST_P(DemoWindowTest, DetailSumsEqualEveryRowOfTheMonth) {
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    Grid* g = window->fgList;
    QString supplierAmount; // of the block's 合計 row
    int checked = 0;
    for (int r = 1; r < g->rows(); ++r) {
        const bool start = g->rowData(r).toString() == "START";
        if (start) {
            int total = r + 1;
            while (g->textMatrix(total, ColStkNo) != "合計")
                ++total;
            supplierAmount = g->textMatrix(total, ColAmt);
        }
        const bool total = g->textMatrix(r, ColStkNo) == "合計";
        window->showDetail(r);
        ASSERT_NE(window->detailWindow(), nullptr);
        ASSERT_TRUE(window->detailWindow()->isVisible()) << boxes.lastText().toStdString();
        const QString expected = start || total ? supplierAmount : g->textMatrix(r, ColAmt);
        EXPECT_EQ(window->detailWindow()->txtDetailAmt->text(), expected) << "row " << r;
        Grid* d = window->detailWindow()->fgDetail;
        EXPECT_GT(d->rows(), 1) << "row " << r;
        for (int l = 1; l < d->rows(); ++l) {
            if (!start && !total) EXPECT_EQ(d->textMatrix(l, DetStkNo), g->textMatrix(r, ColStkNo)) << r;
            EXPECT_TRUE(d->textMatrix(l, DetDate).startsWith("2000/12/"))
                << d->textMatrix(l, DetDate).toStdString();
        }
        window->detailWindow()->reject();
        ++checked;
    }
    EXPECT_EQ(checked, g->rows() - 1);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

// From the keyboard: Enter on an item row opens 進貨明細 on its lines, Esc
// returns to the same row; a double click on a 合計 row lists the supplier's.
TEST_P(DemoWindowTest, DetailFromTheKeyboardAndBack) {
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    Grid* g = window->fgList;
    g->setFocus();
    QApplication::processEvents();
    int item = 1;
    while (g->rowData(item).toString() == "START")
        ++item;
    g->setRow(item);
    QTest::keyClick(g, Qt::Key_Return);
    QApplication::processEvents();
    // the lines are read on a thread of their own: the detail takes the focus
    // once its window, opened after them, is activated
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->detailWindow() && window->detailWindow()->fgDetail->hasFocus(); }));
    ASSERT_NE(window->detailWindow(), nullptr);
    ASSERT_TRUE(window->detailWindow()->isVisible());
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(window->detailWindow()->fgDetail);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->text(QAccessible::Name), "進貨明細");
    EXPECT_EQ(window->detailWindow()->fgDetail->formatString(), kDetailHeader);
    EXPECT_EQ(window->detailWindow()->txtDetailAmt->text(), g->textMatrix(item, ColAmt));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(window->detailWindow()->isVisible());
    // the desktop gives the window back its activation, the offscreen platform does not
    QApplication::setActiveWindow(window.get());
    EXPECT_TRUE(g->hasFocus());
    EXPECT_EQ(g->row(), item);

    // the 合計 row of a supplier with more than one item
    int total = 0;
    for (int r = 1, start = 1; r < g->rows() && total == 0; ++r) {
        if (g->rowData(r).toString() == "START") start = r;
        if (g->textMatrix(r, ColStkNo) == "合計" && r - start > 2) total = r;
    }
    ASSERT_GT(total, 0);
    const QModelIndex cell = g->model()->index(total - g->fixedRows(), ColQty);
    g->scrollTo(cell);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->detailWindow()->fgDetail->hasFocus(); }));
    ASSERT_TRUE(window->detailWindow()->isVisible());
    EXPECT_EQ(window->detailWindow()->txtDetailAmt->text(), g->textMatrix(total, ColAmt));
    QStringList items;
    for (int l = 1; l < window->detailWindow()->fgDetail->rows(); ++l)
        items << window->detailWindow()->fgDetail->textMatrix(l, DetStkNo);
    items.removeDuplicates();
    EXPECT_GT(items.size(), 1) << "the supplier's lines of all its items";

    // saved as CSV and as .xlsx from its own button's access key
    QTemporaryDir dir;
    for (const QString& name : {QStringLiteral("detail.csv"), QStringLiteral("detail.xlsx")}) {
        QString path = dir.filePath(name);
        engine::setSavePathAsker([path](QWidget*, const QString&, const QString&) { return path; });
        QTest::keyClick(window->detailWindow()->fgDetail, Qt::Key_S, Qt::AltModifier);
        QTest::qWait(300); // an access key clicks its button a moment later
        engine::setSavePathAsker({});
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        if (name.endsWith(".xlsx")) {
            EXPECT_TRUE(bytes.startsWith("PK"));
        } else {
            const QString text = big5::decode(bytes);
            EXPECT_EQ(text.count("\r\n"), window->detailWindow()->fgDetail->rows()) << text.toStdString();
            EXPECT_TRUE(text.contains(window->detailWindow()->fgDetail->textMatrix(1, DetSlipNo)))
                << text.toStdString();
        }
    }
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
    window->detailWindow()->reject();
}

MTL_INSTANTIATE_DB_TEST(DemoWindowTest);

// A result of lines whose codes look alike, look like a total or look like
// numbers.
class OddCodesWindowTest : public testing_support::QueryWindowFixture {
protected:
    QString rows() const override { return QString::fromUtf8(testing_support::kOddCodeLines); }
    void SetUp() override {
        QueryWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        window->txtDateB->setText("2000/12/01");
        window->txtDateE->setText("2000/12/12");
    }
    // The amount a row stands for: its own, or a supplier's own row that of its total row.
    QString rowAmount(int row) const {
        const Grid* g = window->fgList;
        if (resultRowKind(g->table().rowKind(row)) == RowSupplier)
            while (resultRowKind(g->table().rowKind(row)) != RowTotal)
                ++row;
        return g->textMatrix(row, ColAmt);
    }
    // The first row of this kind in the supplier's block whose item code is
    // stkNo (any for a total row).
    int rowOf(const QString& suppNo, ResultRowKind kind, const QString& stkNo = {}) const {
        const Grid* g = window->fgList;
        bool in = false;
        for (int r = 1; r < g->rows(); ++r) {
            const ResultRowKind k = resultRowKind(g->table().rowKind(r));
            if (k == RowSupplier) in = g->textMatrix(r, ColSuppNo) == suppNo;
            if (in && k == kind && (kind != RowItem || g->textMatrix(r, ColStkNo) == stkNo)) return r;
        }
        return -1;
    }
};

// Every row's 進貨明細 sums to the row: an item numbered 合計 lists its own
// lines, not the supplier's; item codes that differ by a trailing blank, and
// the NULL and the empty item code, list their own; a supplier code with a
// trailing blank lists its own lines on its 合計 row.
TEST_P(OddCodesWindowTest, DetailOfEveryRowSumsToTheRow) {
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    Grid* g = window->fgList;
    ASSERT_GT(g->rows(), 20);
    for (int r = 1; r < g->rows(); ++r) {
        window->showDetail(r);
        ASSERT_NE(window->detailWindow(), nullptr);
        ASSERT_TRUE(window->detailWindow()->isVisible()) << boxes.lastText().toStdString();
        EXPECT_EQ(window->detailWindow()->txtDetailAmt->text(), rowAmount(r))
            << "row " << r << " '" << g->textMatrix(r, ColStkNo).toStdString() << "'";
        window->detailWindow()->reject();
    }
    const int item = rowOf("S1", RowItem, "合計");
    ASSERT_GT(item, 0);
    window->showDetail(item);
    EXPECT_EQ(window->detailWindow()->txtDetailAmt->text(), "500.07");
    EXPECT_EQ(window->detailWindow()->fgDetail->rows(), 2);
    window->detailWindow()->reject();
    window->showDetail(rowOf("S1 ", RowTotal));
    EXPECT_EQ(window->detailWindow()->txtDetailAmt->text(), "9.99");
    EXPECT_EQ(window->detailWindow()->fgDetail->rows(), 3);
    window->detailWindow()->reject();
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

// Codes a spreadsheet would take for numbers (-5, 12345) stay text, as 00123
// does, in the detail's .xlsx and in both sheets of the preview's 存Excel;
// the data sheet marks each row's kind in a column of its own, where an item
// numbered 合計 is an item.
TEST_P(OddCodesWindowTest, SpreadsheetsKeepCodesAsText) {
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    QTemporaryDir dir;
    QString detail = dir.filePath("detail.xlsx");
    window->showDetail(rowOf("777", RowTotal));
    ASSERT_TRUE(window->detailWindow()->isVisible()) << boxes.lastText().toStdString();
    engine::setSavePathAsker([detail](QWidget*, const QString&, const QString&) { return detail; });
    window->detailWindow()->cmdDetailSave_Click();
    window->detailWindow()->reject();
    QString sheet = unzipPart(detail, "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(sheet.isEmpty()) << boxes.lastText().toStdString();
    EXPECT_EQ(numberCells(sheet, "D"), QStringList()) << "物料編號";
    EXPECT_EQ(numberCells(sheet, "G").size(), 3) << "金額";

    QString report = dir.filePath("report.xlsx");
    engine::setSavePathAsker([report](QWidget*, const QString&, const QString&) { return report; });
    whenModal([](QWidget* dialog) {
        auto& preview = frmPrint::instance();
        preview.cmdSaveXlsx_Click();
        preview.cmdExit_Click();
        if (dialog->isVisible()) dialog->hide();
    });
    window->cmdPrint_Click();
    engine::setSavePathAsker({});
    const QString strings = unzipPart(report, "xl/sharedStrings.xml");
    for (const char* code : {"<t>-5</t>", "<t>12345</t>", "<t>00123</t>"})
        EXPECT_TRUE(strings.contains(code)) << code;
    // the data: 列別, 廠商代號, 廠商名稱, 廠商料號, 物料代號, ...
    sheet = unzipPart(report, "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(sheet.isEmpty()) << boxes.lastText().toStdString();
    for (const char* codeColumn : {"A", "B", "D", "E"})
        EXPECT_EQ(numberCells(sheet, codeColumn), QStringList()) << codeColumn;
    EXPECT_GT(numberCells(sheet, "J").size(), 10) << "金額";
    const QList<QStringList> flat = purchaseFlatTable(window->fgList->table(), window->txtTotalAmt->text());
    int items = 0, totals = 0, itemTotal = 0;
    for (const QStringList& row : flat.mid(1)) {
        items += row[kFlatKindCol] == kFlatItemKind;
        totals += row[kFlatKindCol] == kFlatTotalKind;
        if (row[flatCol(ColStkNo)] == "合計") {
            EXPECT_EQ(row[kFlatKindCol], kFlatItemKind);
            EXPECT_TRUE(row[flatCol(ColSuppNo)] == "S1" || row[flatCol(ColSuppNo)] == "S1 ");
            ++itemTotal;
        }
        if (row[kFlatKindCol] == kFlatTotalKind) EXPECT_EQ(row[flatCol(ColStkNo)], "");
    }
    EXPECT_EQ(items, 15);
    EXPECT_EQ(totals, 5);
    EXPECT_EQ(itemTotal, 2) << "S1's and the one under 'S1 '";
    EXPECT_EQ(flat.last()[kFlatKindCol], kGrandTotalLabel);
    // the printed layout: 廠商料號, 物料代號, 名稱, 單位, ...
    sheet = unzipPart(report, "xl/worksheets/sheet2.xml");
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_EQ(numberCells(sheet, "B"), QStringList()) << "物料代號";
    EXPECT_GT(numberCells(sheet, "G").size(), 10) << "金額";
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

MTL_INSTANTIATE_DB_TEST(OddCodesWindowTest);

// The query runs on a connection of its own; the shared connection, whose
// session the server ended meanwhile (as a restart does), is opened again
// for the first 進貨明細 after it, with no failure shown.
class OddCodesServerWindowTest : public OddCodesWindowTest {};

TEST_P(OddCodesServerWindowTest, FirstDetailAfterTheServerEndedTheSharedConnection) {
    ASSERT_TRUE(ConnectADB(cntStr)) << boxes.lastText().toStdString();
    SetDBType();
    const QString pid = gCnn->execute("SELECT pg_backend_pid() AS p")->text("p");
    cn->execute("SELECT pg_terminate_backend(" + pid + ")");
    ASSERT_TRUE(window->tabPage->selectTab(1)) << boxes.lastText().toStdString();
    const int item = rowOf("S1", RowItem, "X");
    ASSERT_GT(item, 0);
    window->showDetail(item);
    ASSERT_NE(window->detailWindow(), nullptr);
    EXPECT_TRUE(window->detailWindow()->isVisible());
    EXPECT_EQ(window->detailWindow()->txtDetailAmt->text(), "16.67");
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
    window->detailWindow()->reject();
}

MTL_INSTANTIATE_PG_TEST(OddCodesServerWindowTest);

} // namespace
