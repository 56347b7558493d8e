/*
 * Drives the purchase-summary window fmMTL630 end to end through the program entry Main, the
 * shared startup and shutdown helpers, and real keystrokes, mouse clicks and modal-dialog hooks.
 * Each test gets a fresh SuiteInstall seeded with kSuiteData, a RecordingDialogs that records
 * message boxes instead of showing them, and hooks that catch the program's end code and its
 * save-path prompt. whenModal callbacks run inside the dialogs the window opens (code picker,
 * calendar, print preview), read or drive them, then hide them so the test goes on. TearDown
 * removes the window and the single-copy lock before the shared connection, so each test starts
 * with none of them.
 */
#include "app/main/bmMain.h"

#include "app/globals.h"
#include "app/shutdown.h"
#include "app/signon.h"
#include "dates/windows/frmFgDate.h"
#include "db/connect.h"
#include "db/schema.h"
#include "db/windows/rights_buttons.h"
#include "platform/core/big5.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "platform/database/database.h"
#include "platform/document/twips.h"
#include "platform/printing/report_dialogs.h"
#include "platform/widgets/grid.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/tabs.h"
#include "purchase_summary/windows/fmMTL630.h"
#include "report/windows/frmPrint.h"
#include "testing/database/db_fixture.h"
#include "testing/db/suite_install.h"
#include "testing/recording_dialogs.h"
#include "testing/windows/modal.h"
#include "ui/windows/frmCode.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using testing_support::execAll;
using testing_support::RecordingDialogs;
using testing_support::SuiteInstall;
using testing_support::whenModal;

namespace {

// Seed rows behind every expectation: the three Sin amounts sum to 100 + 1234.5 + 10 = 1344.50,
// the shown total; 2000/12/01 is the earliest and 2000/12/12 the latest date. The last line falls
// at 16:00 on the end date, so it is counted only if the end date covers the whole day. A001's
// unit price is 100 / 3 = 33.33, and its description's leading space yields "螺絲 M6" once joined to
// the name.
const char* const kSuiteData = R"SQL(
INSERT INTO Supp (SuppNo, SuppName) VALUES ('S001', '甲供應商');
INSERT INTO Supp (SuppNo, SuppName) VALUES ('S002', '乙商行');
INSERT INTO STK (STKNo, STKNo_S, STKName, STKDscp, Unit) VALUES ('A001', 'SP-1', '螺絲', ' M6', '個');
INSERT INTO STK (STKNo, STKNo_S, STKName, STKDscp, Unit) VALUES ('A002', 'SP-2', '螺帽', NULL, '包');
INSERT INTO Corp (CompNo, CompSName, DeptNo) VALUES ('A01', '總公司', '01');
INSERT INTO Corp (CompNo, CompSName, DeptNo) VALUES ('A02', '台北店', NULL);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/01 00:00:00', 'A01', 'S001', 'A001', 3, 100);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/05 00:00:00', 'A02', 'S002', 'A002', 2, 1234.5);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/12 16:00:00', 'A01', 'S001', 'A002', 1, 10)
)SQL";

// Fixture shared by every test: it installs the suite, records boxes and replaces the program's
// end and save-path prompt with recorders, then undoes all of it.
class StartupTest : public ::testing::Test {
protected:
    // resetGlobals runs first so the removal and the handlers below act on a clean shared state.
    void SetUp() override {
        resetGlobals();
        // the criteria a test before ran are not this test's
        QFile::remove(store::fileOf(program::id()));
        // The end handler only stores the code, so a confirmed exit can be checked through ended
        // without the process ending.
        setEndProgramHandler([this](int code) { ended = code; });
        // The save prompt keeps the name the program proposes and answers with savePath, which
        // tests set before saving.
        engine::setSavePathAsker([this](QWidget*, const QString&, const QString& name) {
            proposedName = name;
            return savePath;
        });
    }

    // Order matters: the window goes while the connection still exists, the lock is released next,
    // and gCnn is reset last.
    void TearDown() override {
        destroyMainWindow();
        releaseSingleInstance();
        setEndProgramHandler({});
        engine::setSavePathAsker({});
        gCnn.reset();
    }

    void signOn(const QString& user, const QString& group) { install.signOn(user, group); }

    // Main returns -1 when the window is up and left running; a failing start prints the last box
    // text so the reason shows. The window is made active so focus and key tests behave as on
    // screen.
    fmMTL630& start() {
        EXPECT_EQ(Main(), -1) << boxes.lastText().toStdString();
        fmMTL630* w = mainWindow();
        QApplication::setActiveWindow(w);
        return *w;
    }

    // Types into a field and leaves it with Enter, as a user would.
    void typeAndLeave(fmMTL630& w, QLineEdit* field, const QString& text) {
        // setText alone raises no key event; the Return click triggers the field's leave check,
        // and processEvents delivers any focus change it queues.
        field->setFocus();
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
    }

    // install must stay declared before menuCnt, which refers into it and would otherwise bind to
    // an unbuilt member.
    SuiteInstall install{kSuiteData};
    RecordingDialogs boxes;
    const QString& menuCnt = install.menuCnt;
    // -1 means no end has been requested yet; a confirmed exit sets it to the code passed.
    int ended = -1;
    QString savePath, proposedName;
};

// The sign-on handed over through the settings store is consumed: user id and menu connection are
// cleared while the ap id T1 remains.
TEST_F(StartupTest, OpensWithTheCurrentMonthAndTakesOverTheSignOn) {
    fmMTL630& w = start();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.txtDateB->text(), "2000/12/01");
    EXPECT_EQ(w.txtDateE->text(), "2000/12/12");
    EXPECT_EQ(w.lblHead[2]->text(), "2000/12/12");
    EXPECT_EQ(w.lblStatus->text(), "U1");
    EXPECT_TRUE(w.elaMsg->caption().startsWith("V."));
    EXPECT_TRUE(w.cmdPrint->isVisibleTo(&w));
    // Before any query the grid holds only its heading row across all nine columns.
    EXPECT_EQ(w.fgList->rows(), 1);
    EXPECT_EQ(w.fgList->cols(), 9);
    EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, kKeyUserId), "");
    EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, kKeyMenuCntStr), "");
    EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, kKeyApId), "T1");
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

// Either program's main ends here: the window first, while the shared
// connection and the catalogue are still there, then those.
TEST_F(StartupTest, TheEndTakesTheWindowThenTheSharedState) {
    // A QPointer turns null when the window is deleted, showing that endMain really destroyed it.
    QPointer<fmMTL630> w = &start();
    ASSERT_TRUE(gCnn && gMsgCnn);
    bool connectionAtWindowsEnd = false;
    // Runs at the moment of destruction and records whether both shared connections still existed
    // then.
    QObject::connect(w, &QObject::destroyed, [&] { connectionAtWindowsEnd = gCnn && gMsgCnn; });
    // endMain hands back the code it was given after running the window teardown and then clearing
    // the shared state.
    EXPECT_EQ(endMain(3, destroyMainWindow), 3);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(mainWindow(), nullptr);
    EXPECT_TRUE(connectionAtWindowsEnd);
    EXPECT_FALSE(gCnn);
    EXPECT_FALSE(gMsgCnn);
    EXPECT_FALSE(gMsgCmd);
    EXPECT_TRUE(gvCntStr.isEmpty());
}

TEST_F(StartupTest, SecondCopyEndsWithoutAWord) {
    // Holding the single-copy lock from another QLockFile stands in for a running copy; Main must
    // then return 0 without building a window or showing a box.
    QLockFile other(singleInstanceLockPath());
    ASSERT_TRUE(other.tryLock(0));
    EXPECT_EQ(Main(), 0);
    EXPECT_EQ(mainWindow(), nullptr);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Every file and folder under the folders, one line each with its time, size
// and content.
std::string snapshot(const QStringList& folders) {
    // A QMap keeps paths sorted, so two snapshots compare equal whatever order the iterator walks
    // in. Folders contribute only time and size; files that open also add a SHA-1 of their
    // content, so a rewrite with the same size still differs.
    QMap<QString, QByteArray> seen;
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            QByteArray state = QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' ' +
                               QByteArray::number(info.size());
            QFile file(path);
            if (info.isFile() && file.open(QIODevice::ReadOnly))
                state += ' ' + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
            seen.insert(path, state);
        }
    }
    std::string lines;
    for (auto i = seen.cbegin(); i != seen.cend(); ++i)
        lines += i.key().toStdString() + ' ' + i.value().toStdString() + '\n';
    return lines;
}

// A second start of the real program while the first runs: the running window
// comes out of the task bar and to the front, and the second copy ends at once
// with status 0, printing and writing nothing.
TEST_F(StartupTest, ASecondStartBringsTheRunningWindowForwardAndWritesNothing) {
    // The path of the built program comes from the environment; the test cannot run without it.
    const QString program = qEnvironmentVariable("MTL630_PROGRAM");
    ASSERT_FALSE(program.isEmpty()) << "MTL630_PROGRAM names the program to start";
    // the lock and the socket where nothing else comes and goes, and the
    // folder a desktop session gives its programs for theirs
    QTemporaryDir tmp, session;
    // Restores both variables when the test ends, even after a failed ASSERT returns early.
    // Declared after tmp and session, it is destroyed before them, so the window and lock go while
    // their folders still exist.
    struct Environment {
        const QByteArray names[2] = {"TMPDIR", "XDG_RUNTIME_DIR"};
        bool wasSet[2] = {qEnvironmentVariableIsSet(names[0]), qEnvironmentVariableIsSet(names[1])};
        QByteArray before[2] = {qgetenv(names[0]), qgetenv(names[1])};
        ~Environment() {
            // the lock goes before its folder
            destroyMainWindow();
            releaseSingleInstance();
            for (int i = 0; i < 2; ++i)
                if (wasSet[i])
                    qputenv(names[i], before[i]);
                else
                    qunsetenv(names[i]);
        }
    } keepEnvironment;
    // Set before start, so the first copy places its lock and socket inside these fresh folders
    // where nothing else intrudes.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(session.path()));

    fmMTL630& w = start();
    // the same installation started again
    const QString second = install.exe() + "/MTL630";
    ASSERT_TRUE(QFile::copy(program, second));
    ASSERT_TRUE(QFile::setPermissions(second, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // the user has put the window away and works in another
    QWidget other;
    other.show();
    w.showMinimized();
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    ASSERT_TRUE(w.isMinimized());
    ASSERT_NE(QApplication::activeWindow(), &w);

    // The watched set includes the settings store's folder along with the install, temporary and
    // session folders.
    const QStringList watched{install.root(), QFileInfo(store::fileOf(program::id())).absolutePath(),
                              tmp.path(), session.path()};
    const std::string before = snapshot(watched);
    QProcess start2;
    start2.setProgram(second);
    start2.setWorkingDirectory(install.root());
    start2.start();
    ASSERT_TRUE(start2.waitForStarted(10000));
    // the running copy answers from its event loop, which keeps running here
    QDeadlineTimer deadline(30000);
    while (start2.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    ASSERT_EQ(start2.state(), QProcess::NotRunning) << "the second start did not end";
    EXPECT_EQ(start2.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(start2.exitCode(), 0);
    EXPECT_EQ(start2.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(start2.readAllStandardError().toStdString(), "");

    // The activation can land after the second copy has exited, so the window gets five more
    // seconds to come forward.
    deadline = QDeadlineTimer(5000);
    while (QApplication::activeWindow() != &w && !deadline.hasExpired())
        QTest::qWait(20);
    EXPECT_EQ(QApplication::activeWindow(), &w);
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
    // Equal snapshots mean no file was created, changed or even touched, since times are part of
    // each line.
    EXPECT_EQ(snapshot(watched), before);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

TEST_F(StartupTest, RefusedRunRightShowsTheReasonAndStops) {
    // A run flag of 'N' makes Main return 1 after one error box made of two catalogue messages
    // joined by CRLF.
    execAll(menuCnt, "UPDATE KV_Right SET RFlag = 'N'");
    EXPECT_EQ(Main(), 1);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::Error);
    const QStringList lines = boxes.boxes[0].text.split("\r\n");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString::fromUtf8("您沒有執行本程式的權限!")); // the catalogue's ErrorNoRunRight
    EXPECT_EQ(lines[1], QString::fromUtf8("程式停止執行!"));           // and its ProgStopRun
    // The window object exists but was never shown.
    EXPECT_FALSE(mainWindow()->isVisible());
}

// TMPDIR is pointed below a plain file so the lock cannot be created. The expected lock path is
// read under the same TMPDIR before Main, and the variable is restored right after Main, before
// any ASSERT can return early.
TEST_F(StartupTest, ASingleCopyLockThatCannotBeMadeIsReportedUnderSubMain) {
    // the temporary folder lies under a plain file: no lock can be made there
    install.writeBytes(install.root() + "/plain", "x");
    const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(install.root() + "/plain/tmp"));
    const QString lockPath = singleInstanceLockPath();
    const int code = Main();
    if (wasSet)
        qputenv("TMPDIR", before);
    else
        qunsetenv("TMPDIR");
    // The failure code is neither the second-copy 0 nor the running -1.
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1);
    EXPECT_EQ(mainWindow(), nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::Warning);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("處理程序: (sub_Main)")) << boxes.lastText().toStdString();
    EXPECT_TRUE(boxes.boxes[0].text.contains(lockPath)) << boxes.lastText().toStdString();
}

// The first start took over the menu connection setting, so a second Main finds it empty: the open
// failure's box comes first, then an error box that begins with that box's first line.
TEST_F(StartupTest, StartedAgainWithoutTheMenuIsRefused) {
    start();
    destroyMainWindow();
    boxes.clear();
    EXPECT_EQ(Main(), 1);
    // the empty menu connection cannot be opened: its box, then the stop box
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_TRUE(boxes.boxes[1].text.startsWith(boxes.boxes[0].text.section("\r\n", 0, 0)));
    EXPECT_EQ(boxes.boxes[1].icon, dlg::Icon::Error);
}

TEST_F(StartupTest, PrintRightMissingHidesThePrintButton) {
    // A print flag of 'N' leaves the program runnable but hides the print button.
    execAll(menuCnt, "UPDATE KV_Right SET PFlag = 'N'");
    fmMTL630& w = start();
    EXPECT_FALSE(w.cmdPrint->isVisibleTo(&w));
}

// Eight digits complete to 2000/12/05 and focus moves on. "891212" is reformatted to 89/12/12 yet
// refused, so focus stays and the message is no longer the version. A blank end date is accepted
// and moves on.
TEST_F(StartupTest, DateFieldsCompleteAndRefuse) {
    fmMTL630& w = start();
    typeAndLeave(w, w.txtDateB, "20001205");
    EXPECT_EQ(w.txtDateB->text(), "2000/12/05");
    EXPECT_TRUE(w.txtDateE->hasFocus());

    typeAndLeave(w, w.txtDateE, "891212");
    EXPECT_EQ(w.txtDateE->text(), "89/12/12");
    EXPECT_TRUE(w.txtDateE->hasFocus());
    EXPECT_FALSE(w.elaMsg->caption().isEmpty());
    EXPECT_FALSE(w.elaMsg->caption().startsWith("V."));

    typeAndLeave(w, w.txtDateE, "   ");
    EXPECT_TRUE(w.txtGLCOM1->hasFocus());
}

// A store's name is its short name followed by its DeptNo ("總公司" + "01"); a NULL DeptNo adds
// nothing. Quoted input is just an unknown code: it is refused and left selected for retyping. An
// unknown supplier blanks the name but is still accepted.
TEST_F(StartupTest, StoreAndSupplierFieldsLookUpTheirNames) {
    fmMTL630& w = start();
    typeAndLeave(w, w.txtGLCOM1, "A01");
    EXPECT_EQ(w.txtGLComName1->text(), "總公司01");
    typeAndLeave(w, w.txtGLCOM2, "A02");
    EXPECT_EQ(w.txtGLComName2->text(), "台北店");

    typeAndLeave(w, w.txtGLCOM1, "Z' OR 1=1 --");
    EXPECT_EQ(w.elaMsg->caption(), "無此公司代號");
    EXPECT_TRUE(w.txtGLCOM1->hasFocus());
    EXPECT_EQ(w.txtGLCOM1->selectedText(), "Z' OR 1=1 --");

    w.txtGLCOM1->clear();
    typeAndLeave(w, w.txtGLCOM1, "");
    typeAndLeave(w, w.txtSuppNo1, "S002");
    EXPECT_EQ(w.txtSuppName1->text(), "乙商行");
    typeAndLeave(w, w.txtSuppNo1, "S404");
    EXPECT_EQ(w.txtSuppName1->text(), "");
    EXPECT_TRUE(w.txtSuppNo2->hasFocus()); // accepted all the same
}

// Even with a refused field holding focus, the exit button still asks. No keeps the program
// running (ended stays -1); closing with Yes calls the end handler with 0.
TEST_F(StartupTest, ExitStillWorksFromARefusedField) {
    fmMTL630& w = start();
    typeAndLeave(w, w.txtGLCOM1, "NONE");
    ASSERT_TRUE(w.txtGLCOM1->hasFocus());
    boxes.answer(dlg::Answer::No);
    QTest::mouseClick(w.cmdExit, Qt::LeftButton);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "確定要離開嗎?");
    EXPECT_EQ(ended, -1);
    boxes.answer(dlg::Answer::Yes);
    w.close();
    EXPECT_EQ(ended, 0);
}

// F8 in a date field opens nothing. In a supplier field it opens the picker: row 0 is the heading
// and row 2 the second supplier, S002, whose click fills both the code and the name. The hook is
// set before F8 because the picker runs modally inside the key handler.
TEST_F(StartupTest, F8OpensTheSupplierListAndThePickFillsBothFields) {
    fmMTL630& w = start();
    w.txtDateB->setFocus();
    QTest::keyClick(w.txtDateB, Qt::Key_F8);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QString title;
    whenModal([&](QWidget* dialog) {
        auto& picker = frmCode::form();
        title = picker.fgCode->textMatrix(0, 1);
        picker.fgCode->setRow(2);
        picker.fgCode_Click();
        if (dialog->isVisible()) dialog->hide();
    });
    w.txtSuppNo2->setFocus();
    QTest::keyClick(w.txtSuppNo2, Qt::Key_F8);
    QTRY_VERIFY_WITH_TIMEOUT(!w.txtSuppNo2->text().isEmpty(), 5000);
    EXPECT_EQ(title, "廠商名稱");
    EXPECT_EQ(w.txtSuppNo2->text(), "S002");
    EXPECT_EQ(w.txtSuppName2->text(), "乙商行");
}

// Double-clicking a date field opens the calendar; the hook moves it to 2000/12/05 and clicks, and
// that date is written back.
TEST_F(StartupTest, DoubleClickPicksADateFromTheCalendar) {
    fmMTL630& w = start();
    whenModal([](QWidget*) {
        auto& cal = frmFgDate::form();
        cal.DoCalendar(QDate(2000, 12, 5));
        cal.fgCal_Click();
    });
    QTest::mouseDClick(w.txtDateE, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.txtDateE->text(), QString("2000/12/05"), 5000);
}

// selectTab(1) returns false and stays on the criteria when nothing matches. With every row in
// range the grid fills and the total is 1,344.50. A cleared end date still allows returning to tab
// 0, but tab 1 is then refused with a box.
TEST_F(StartupTest, ResultTabRunsTheQueryOrStaysWhenNothingMatches) {
    fmMTL630& w = start();
    w.txtSuppNo1->setText("S999");
    EXPECT_FALSE(w.tabPage->selectTab(1));
    EXPECT_EQ(w.tabPage->currentIndex(), 0);
    EXPECT_EQ(w.elaMsg->caption(), "此條件下無資料");

    w.txtSuppNo1->clear();
    EXPECT_TRUE(w.tabPage->selectTab(1));
    EXPECT_EQ(w.tabPage->currentIndex(), 1);
    EXPECT_EQ(w.fgList->rows(), 8);
    EXPECT_EQ(w.fgList->textMatrix(1, 0), "S001");
    EXPECT_EQ(w.fgList->textMatrix(3, 8), "10.00"); // the last day counts with its time of day
    EXPECT_EQ(w.txtTotalAmt->text(), "1,344.50");

    w.txtDateE->clear();
    EXPECT_TRUE(w.tabPage->selectTab(0));
    EXPECT_FALSE(w.tabPage->selectTab(1));
    ASSERT_FALSE(boxes.boxes.isEmpty());
    EXPECT_EQ(boxes.boxes.last().text, "進貨期間一定要輸入");
    EXPECT_EQ(w.elaMsg->caption(), "此條件下無資料");
}

// Both store fields are set with their names already filled in, so the report's store line can be
// checked exactly. The preview's save writes Big5 text: the period line padded with 14 commas to
// 15 columns, detail lines such as A001 at 100 / 3 = 33.33, and no total line. The proposed name
// joins the title and the date range.
TEST_F(StartupTest, PrintShowsThePreviewAndItsSaveWritesTheLineStore) {
    fmMTL630& w = start();
    w.txtGLCOM1->setText("A01");
    w.txtGLComName1->setText("總公司01");
    w.txtGLCOM2->setText("A02");
    w.txtGLComName2->setText("台北店");
    savePath = install.root() + "/out.csv";
    int pages = 0;
    QStringList text;
    whenModal([&](QWidget* dialog) {
        auto& preview = frmPrint::instance();
        pages = preview.vsp->pageCount();
        for (const auto& page : preview.vsp->pages())
            text << page.allText();
        preview.cmdSaveDoc_Click();
        preview.cmdExit_Click();
        if (dialog->isVisible()) dialog->hide();
    });
    QTest::mouseClick(w.cmdPrint, Qt::LeftButton);
    EXPECT_EQ(pages, 1);
    const QString all = text.join("\n");
    EXPECT_TRUE(all.contains("廠商進貨總表"));
    EXPECT_TRUE(all.contains("列印期間：2000/12/01 至 2000/12/12"));
    EXPECT_TRUE(all.contains("店別部門 ：A01 總公司01 - A02 台北店"));
    EXPECT_TRUE(all.contains("進貨廠商：S002 - 乙商行"));
    EXPECT_TRUE(all.contains("進貨總金額：1,344.50"));
    EXPECT_TRUE(all.contains("頁次:1/1"));
    EXPECT_EQ(QFileInfo(proposedName).fileName(), "廠商進貨總表_20001201-20001212.csv");
    const QByteArray csv = testing_support::readAll(savePath);
    EXPECT_TRUE(csv.startsWith(big5::encode("列印期間：2000/12/01 至 2000/12/12,,,,,,,,,,,,,,\r\n")));
    EXPECT_FALSE(csv.contains(big5::encode("進貨總金額")));
    EXPECT_TRUE(csv.contains(big5::encode("SP-1,A001,螺絲 M6,個,33.33,3,100.00,,,,,,,,\r\n")));
}

// Typing replaces the proposed date outright, which only happens if the field opens with its text
// selected.
TEST_F(StartupTest, OpensWithTheFirstDateFieldFocused) {
    fmMTL630& w = start();
    EXPECT_EQ(w.focusWidget(), w.txtDateB);
    EXPECT_EQ(QApplication::focusWidget(), w.txtDateB);
    // the user types over the proposed date at once
    QApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), "20001205");
    EXPECT_EQ(w.txtDateB->text(), "20001205");
}

// Shows the preview if it opens (it should not), counting how often.
struct PreviewWatch {
    int shown = 0;
    QString storeLine;
    void arm() {
        whenModal([this](QWidget* dialog) {
            ++shown;
            for (const auto& page : frmPrint::instance().vsp->pages())
                for (const QString& t : page.allText())
                    if (t.startsWith("店別部門")) storeLine = t;
            if (dialog->isVisible()) dialog->hide();
        });
    }
};

// Alt+P is pressed while the field is still being typed. The 400 ms wait covers the access key's
// delayed click, after which no preview may have opened.
TEST_F(StartupTest, PrintValidatesTheFieldStillBeingTypedAndARefusedOneStopsIt) {
    fmMTL630& w = start();
    PreviewWatch preview;
    preview.arm();
    // typed, not left, and printed by the access key
    w.txtGLCOM2->setFocus();
    QTest::keyClicks(w.txtGLCOM2, "ZZZ");
    QTest::keyClick(w.txtGLCOM2, Qt::Key_P, Qt::AltModifier);
    QTest::qWait(400); // the access key clicks the button a moment later
    EXPECT_EQ(preview.shown, 0) << preview.storeLine.toStdString();
    EXPECT_EQ(w.elaMsg->caption(), "無此公司代號");
    EXPECT_TRUE(w.txtGLCOM2->hasFocus());

    // clicked: leaving the field refuses it once, and the click prints nothing
    w.elaMsg_Click();
    QTest::mouseClick(w.cmdPrint, Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_EQ(preview.shown, 0);
    EXPECT_EQ(w.elaMsg->caption(), "無此公司代號");
    EXPECT_TRUE(w.txtGLCOM2->hasFocus());

    // put right, still in the field: the name is looked up before the report
    w.txtGLCOM2->setText("A02");
    QTest::mouseClick(w.cmdPrint, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(preview.shown, 1, 5000);
    EXPECT_EQ(preview.storeLine, "店別部門 ：  - A02 台北店");
}

// Clicking the result tab checks the date still being typed, completes it, and queries with it:
// 1234.5 + 10 = 1,244.50 without the 12/01 line. A refused date under Alt+2 keeps tab 0 and focus,
// shows the date message rather than the no-data one, and raises no box.
TEST_F(StartupTest, BrowseValidatesTheFieldStillBeingTyped) {
    fmMTL630& w = start();
    w.txtDateB->setFocus();
    w.txtDateB->selectAll();
    QTest::keyClicks(w.txtDateB, "20001205");
    // a click on the result tab's caption
    QTabBar* bar = w.tabPage->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(w.tabPage->currentIndex(), 1);
    EXPECT_EQ(w.txtDateB->text(), "2000/12/05");
    EXPECT_EQ(w.txtTotalAmt->text(), "1,244.50"); // the line of 2000/12/01 is left out

    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    ASSERT_EQ(w.tabPage->currentIndex(), 0);
    w.txtDateE->setFocus();
    w.txtDateE->selectAll();
    QTest::keyClicks(w.txtDateE, "891212");
    QTest::keyClick(w.txtDateE, Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(w.tabPage->currentIndex(), 0);
    EXPECT_TRUE(w.txtDateE->hasFocus());
    EXPECT_EQ(w.txtDateE->text(), "89/12/12");
    EXPECT_FALSE(w.elaMsg->caption().isEmpty());
    EXPECT_NE(w.elaMsg->caption(), "此條件下無資料");
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

// Each route is tried twice: with an unmatched supplier it must stay on tab 0, and with none it
// must open tab 1.
TEST_F(StartupTest, EveryWayToTheResultTabRunsTheQuery) {
    fmMTL630& w = start();
    const struct {
        const char* how;
        std::function<void()> go;
    } ways[] = {
        {"Alt+2", [&] { QTest::keyClick(w.txtSuppNo1, Qt::Key_2, Qt::AltModifier); }},
        {"Ctrl+Tab", [&] { QTest::keyClick(w.txtSuppNo1, Qt::Key_Tab, Qt::ControlModifier); }},
        {"mouse",
         [&] {
             QTest::mouseClick(w.tabPage->tabBar(), Qt::LeftButton, {},
                               w.tabPage->tabBar()->tabRect(1).center());
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Resetting the tab and cutting the grid to one row makes the later count of 8 prove a
        // fresh query for each route.
        w.tabPage->selectTab(0);
        w.fgList->setRows(1);
        w.txtSuppNo1->setFocus();
        w.txtSuppNo1->setText("S999");
        w.elaMsg_Click();
        way.go();
        EXPECT_EQ(w.tabPage->currentIndex(), 0);
        EXPECT_EQ(w.elaMsg->caption(), "此條件下無資料");

        w.txtSuppNo1->setFocus();
        w.txtSuppNo1->clear();
        way.go();
        EXPECT_EQ(w.tabPage->currentIndex(), 1);
        EXPECT_EQ(w.fgList->rows(), 8);
    }
}

// The criteria band stays at its twips-defined place and size, while the grid grows by exactly the
// resize delta (400, 300). The exit button and total field move by that delta, and the status bar
// stays on the bottom edge. The preview can be maximized, and its page view grows with its window.
TEST_F(StartupTest, TheWindowGrowsAroundAFixedCriteriaBand) {
    fmMTL630& w = start();
    EXPECT_EQ(w.fraMain->geometry(), twips::toPx(270, 360, 9825, 5205));
    const QRect frame = w.fraMain->geometry();
    ASSERT_TRUE(w.tabPage->selectTab(1));
    const QSize grid = w.fgList->size();
    const QSize start = w.size();
    const QPoint exit = w.cmdExit->mapTo(&w, QPoint(0, 0));
    const QPoint total = w.txtTotalAmt->pos();
    EXPECT_LT(w.minimumWidth(), start.width());
    EXPECT_GT(w.maximumWidth(), 4 * start.width());
    w.resize(start + QSize(400, 300));
    QApplication::processEvents();
    EXPECT_EQ(w.fgList->size(), grid + QSize(400, 300));
    EXPECT_EQ(w.fraMain->geometry(), frame);
    EXPECT_EQ(w.elaSBar->geometry().bottom(), w.height() - 1);
    EXPECT_EQ(w.cmdExit->mapTo(&w, QPoint(0, 0)), exit + QPoint(400, 300));
    EXPECT_EQ(w.txtTotalAmt->pos(), total + QPoint(400, 300));

    frmPrint& preview = frmPrint::instance();
    EXPECT_TRUE(preview.windowFlags() & Qt::WindowMaximizeButtonHint);
    // wide enough for the button strip on one row at both sizes
    preview.resize(1100, 500);
    preview.show();
    QApplication::processEvents();
    const QSize page = preview.view->size();
    preview.resize(1400, 800);
    QApplication::processEvents();
    EXPECT_EQ(preview.view->size(), page + QSize(300, 300));
    preview.hide();
}

// Every criteria and total field has an accessible name. The message panel is static text whose
// name follows the current message, and the preview page's value begins with its page count.
TEST_F(StartupTest, FieldsAndMessagesReachAssistiveTools) {
    fmMTL630& w = start();
    const struct {
        QWidget* field;
        const char* name;
    } fields[] = {
        {w.txtDateB, "列印期間起"}, {w.txtDateE, "列印期間迄"},
        {w.txtGLCOM1, "部門別起"},  {w.txtGLComName1, "部門別起名稱"},
        {w.txtGLCOM2, "部門別迄"},  {w.txtGLComName2, "部門別迄名稱"},
        {w.txtSuppNo1, "廠商別起"}, {w.txtSuppName1, "廠商別起名稱"},
        {w.txtSuppNo2, "廠商別迄"}, {w.txtSuppName2, "廠商別迄名稱"},
        {w.txtTotalAmt, "總金額"},
    };
    for (const auto& f : fields) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f.field);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->text(QAccessible::Name), f.name);
    }
    typeAndLeave(w, w.txtGLCOM1, "ZZZ");
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(w.elaMsg);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->text(QAccessible::Name), "無此公司代號");
    EXPECT_EQ(panel->role(), QAccessible::StaticText);
    w.txtGLCOM1->clear();
    typeAndLeave(w, w.txtGLCOM1, "");
    w.txtSuppNo1->setText("S999");
    w.tabPage->selectTab(1);
    EXPECT_EQ(panel->text(QAccessible::Name), "此條件下無資料");

    w.txtSuppNo1->clear();
    QString page;
    whenModal([&](QWidget* dialog) {
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(frmPrint::instance().view);
        if (view) page = view->text(QAccessible::Value);
        if (dialog->isVisible()) dialog->hide();
    });
    QTest::mouseClick(w.cmdPrint, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isEmpty(), 5000);
    EXPECT_TRUE(page.startsWith("第 1 頁，共 1 頁")) << page.toStdString();
    EXPECT_TRUE(page.contains("進貨廠商：S001 - 甲供應商"));
}

// The print button is hidden by the rights check under the rights name the
// window gives it, whatever the widget is called.
TEST_F(StartupTest, ARenamedPrintButtonIsStillCheckedForThePrintRight) {
    // The window is built directly, not through Main, and its rights are set by hand with printing
    // refused.
    execAll(menuCnt, "UPDATE KV_Right SET PFlag = 'N'");
    fmMTL630 w;
    w.cmdPrint->setObjectName("btnPrintReport");
    auto* lookalike = new QPushButton(&w);
    // The rights check keys on the name returned by rightsNameOf, not on objectName: the renamed
    // real button is hidden, while the lookalike named cmdPrint stays visible.
    lookalike->setObjectName("cmdPrint"); // a name alone carries no right
    QString reason;
    ASSERT_TRUE(SetRight("MTL630", reason, &w));
    EXPECT_TRUE(w.cmdPrint->isHidden());
    EXPECT_FALSE(lookalike->isHidden());
    EXPECT_EQ(rightsNameOf(w.cmdPrint), "cmdPrint");
}

} // namespace
