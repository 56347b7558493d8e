/*
 * Runs runHeadlessReport, the purchase summary without its window, in-process against a
 * SuiteInstall holding kSuiteData, and checks its exit status, standard output, standard error and
 * the files it writes. The grid file, the CSV and the query grid are compared byte for byte with
 * what fmMTL630, its preview and queryData give for the same criteria. A run uses up the sign-on
 * the settings store holds, so nearly every run is preceded by signOn. The cases cover statuses,
 * rights, sign-on hand-over, settings files and connections, database and disk failures, hostile
 * criteria, signals and the installed executable without a display, and end with a PostgreSQL
 * query cancelled while it waits on a lock.
 */
#include "purchase_summary/headless_report.h"

#include "app/globals.h"
#include "app/logs.h"
#include "app/signon.h"
#include "db/connect.h"
#include "db/schema.h"
#include "platform/core/big5.h"
#include "platform/core/program.h"
#include "platform/core/safefile.h"
#include "platform/core/settings_store.h"
#include "platform/database/database.h"
#include "platform/printing/report_dialogs.h"
#include "platform/widgets/grid.h"
#include "purchase_summary/demo_install.h"
#include "purchase_summary/purchase_query.h"
#include "purchase_summary/windows/fmMTL630.h"
#include "report/windows/frmPrint.h"
#include "testing/database/db_fixture.h"
#include "testing/db/suite_install.h"
#include "testing/pdf_text.h"
#include "testing/recording_dialogs.h"
#include "testing/small_disk.h"
#include "testing/windows/modal.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::execAll;
using testing_support::readAll;
using testing_support::RecordingDialogs;
using testing_support::SuiteInstall;
using testing_support::waitForALockWait;
using testing_support::whenModal;

namespace {

// A return among the lines, a line on the last day with a time of day, one
// before the period, and a supplier name holding "|", "," and an apostrophe.
const char* const kSuiteData = R"SQL(
INSERT INTO Supp (SuppNo, SuppName) VALUES ('S001', '甲供應商');
INSERT INTO Supp (SuppNo, SuppName) VALUES ('S002', '乙商行');
INSERT INTO Supp (SuppNo, SuppName) VALUES ('S003', 'O''Brien|五金,行');
INSERT INTO STK (STKNo, STKNo_S, STKName, STKDscp, Unit) VALUES ('A001', 'SP-1', '螺絲', ' M6', '個');
INSERT INTO STK (STKNo, STKNo_S, STKName, STKDscp, Unit) VALUES ('A002', 'SP-2', '螺帽', NULL, '包');
INSERT INTO Corp (CompNo, CompSName, DeptNo) VALUES ('A01', '總公司', '01');
INSERT INTO Corp (CompNo, CompSName, DeptNo) VALUES ('A02', '台北店', NULL);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/01 00:00:00', 'A01', 'S001', 'A001', 3, 100);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/05 00:00:00', 'A02', 'S002', 'A002', 2, 1234.25);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/12 16:00:00', 'A01', 'S001', 'A002', 1, 10);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/07 00:00:00', 'A01', 'S003', 'A001', 4, -40);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/11/15 00:00:00', 'A01', 'S001', 'A001', 1, 7)
)SQL";

// The date refusal, which standard error shows after the option's name, as in "--to: " followed by
// this text.
const QString kErrorDate = QStringLiteral("日期錯誤, 請重新輸入!");
// The last line of standard error when the run itself is refused for lack of rights or of a
// sign-on.
const QString kStopRun = QStringLiteral("程式停止執行!");

// Opens a connection of its own on each call, apart from the run's gCnn, and returns the first
// column of the first row as text; used to count Sin before and after a run.
QString scalar(const QString& cnt, const QString& statement) {
    auto c = std::make_shared<sql::Connection>();
    c->open(cnt);
    return c->execute(statement)->text(0);
}

struct Result {
    int status = -1;
    QString out, err;
};

// The bytes of a grid file: every line, the last one included, ends with CR LF, and the whole is
// encoded in Big5.
QByteArray crlfBig5(const QStringList& lines) {
    return big5::encode(lines.join("\r\n") + "\r\n");
}

// This fixture is not parameterised, so every test runs on the installation's own suite database
// unless --connect names another. The globals are reset on both ends so one run's connection and
// values are not read by the next test.
class HeadlessReportTest : public ::testing::Test {
protected:
    void SetUp() override { resetGlobals(); }

    void TearDown() override {
        // Tests that save from the preview leave an asker that answers with their file; clearing
        // it makes later saves ask again.
        engine::setSavePathAsker({});
        gCnn.reset();
        resetGlobals();
    }

    // Writes a hand-over for this user and group into the settings store, which the next run then
    // uses up.
    void signOn(const QString& user, const QString& group) { install.signOn(user, group); }

    Result run(const QStringList& args) {
        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        Result r;
        // Output and errors collect in buffers and are decoded as UTF-8, so nothing reaches the
        // test's own streams.
        r.status = runHeadlessReport(args, out, err);
        r.out = QString::fromUtf8(out.data());
        r.err = QString::fromUtf8(err.data());
        return r;
    }

    // The period of the test data, followed by further options.
    Result runPeriod(const QStringList& more = {}) {
        // The period of kSuiteData; its 2000/11/15 line lies before it.
        return run(QStringList{"--from", "2000/12/01", "--to", "2000/12/12"} + more);
    }

    QString path(const QString& name) const { return install.root() + "/" + name; }
    // The program's error log, kept in Big5 on disk, read back as text.
    QString errorLog() const { return big5::decode(readAll(install.log() + "/MTL630.ERR")); }

    SuiteInstall install{kSuiteData};
    RecordingDialogs boxes;
    // These are references into install, so they keep the connection strings it built.
    const QString& suiteCnt = install.suiteCnt;
    const QString& menuCnt = install.menuCnt;
};

TEST_F(HeadlessReportTest, WritesTheGridAsSaveFG2FileDoesAndReplacesAnOldFile) {
    const QString grid = path("grid.txt");
    // Ten thousand bytes, more than the new grid holds, so a file written over in place would keep
    // a tail and fail the byte comparison.
    install.writeBytes(grid, QByteArray(10000, 'x'));
    const Result r = runPeriod({"--grid", grid});
    ASSERT_EQ(r.status, headless::Done) << r.err.toStdString();
    // S001 bought A001, 3 for 100, shown at 33.33 apiece, and A002, 1 for 10 at 16:00 on the last
    // day, which still counts; the November line does not. The total is 110 + 1,234.25 − 40 =
    // 1,304.25, with S003's return subtracting.
    const QByteArray expected = crlfBig5({
        QString(kResultHeader).replace('|', '\t'),
        "S001\t甲供應商\t\t\t\t\t\t\t",
        "\t\tSP-1\tA001\t螺絲 M6\t個\t33.33\t3\t100.00",
        "\t\tSP-2\tA002\t螺帽\t包\t10.00\t1\t10.00",
        "\t\t\t合計\t\t\t\t4\t110.00",
        "S002\t乙商行\t\t\t\t\t\t\t",
        "\t\tSP-2\tA002\t螺帽\t包\t617.12\t2\t1,234.25",
        "\t\t\t合計\t\t\t\t2\t1,234.25",
        "S003\tO'Brien|五金,行\t\t\t\t\t\t\t",
        "\t\tSP-1\tA001\t螺絲 M6\t個\t-10.00\t4\t-40.00",
        "\t\t\t合計\t\t\t\t4\t-40.00",
    });
    EXPECT_EQ(readAll(grid), expected);
    EXPECT_TRUE(r.out.endsWith("\n進貨總金額：1,304.25\n")) << r.out.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // the sign-on serves one run, as for the program
    EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, kKeyUserId), "");
}

TEST_F(HeadlessReportTest, ExitStatusesAndTheirMessages) {
    // An empty err asks nothing of standard error; otherwise err must be one whole line of it.
    const struct {
        const char* name;
        QStringList args;
        int status;
        QString err; // a line standard error must hold
    } cases[] = {
        {"done", {"--from", "2000/12/01", "--to", "2000/12/12"}, headless::Done, {}},
        {"nothing in range",
         {"--from", "2000/12/01", "--to", "2000/12/12", "--supp-from", "S999"},
         headless::NoData,
         kMsgNoData},
        {"no start date", {"--from", "", "--to", "2000/12/12"}, headless::Refused, kMsgNoPeriod},
        {"no end date at all", {"--from", "2000/12/01"}, headless::Refused, kMsgNoPeriod},
        {"day that does not exist",
         {"--from", "2000/12/01", "--to", "2026/02/30"},
         headless::Refused,
         "--to: " + kErrorDate},
        {"unknown store",
         {"--from", "2000/12/01", "--to", "2000/12/12", "--dept-to", "Z99"},
         headless::Refused,
         "--dept-to: 無此公司代號"},
        {"unknown option",
         {"--from", "2000/12/01", "--to", "2000/12/12", "--month", "12"},
         headless::Refused,
         "不明的參數: --month"},
        {"option without value", {"--from", "2000/12/01", "--to"}, headless::Refused, "參數缺少值: --to"},
        {"sign-on in part",
         {"--from", "2000/12/01", "--to", "2000/12/12", "--user", "U1"},
         headless::Refused,
         "--user、--group 與 --menu-connect 須一起給"},
        {"option given twice",
         {"--from", "2000/12/01", "--from=2000/12/02", "--to", "2000/12/12"},
         headless::Refused,
         "參數重複: --from"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case signs on again, because the previous case's run used the hand-over up.
        signOn("U1", "G1");
        const Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        if (!c.err.isEmpty()) {
            EXPECT_TRUE(r.err.split('\n').contains(c.err)) << r.err.toStdString();
        }
        // The total line appears exactly when the run ends Done, never with a refusal or with no
        // data.
        EXPECT_EQ(r.out.contains("進貨總金額："), c.status == headless::Done);
    }
}

TEST_F(HeadlessReportTest, TheWindowsFieldRulesApplyToTypedCriteria) {
    // dates completed with separators, store names looked up into the report's store line
    const QString csv = path("r.csv");
    // Dates typed without separators are completed to 2000/12/01 and 2000/12/12, as the window's
    // field rules complete them.
    const Result r = run(
        {"--from", "20001201", "--to", "20001212", "--dept-from", "A01", "--dept-to", "A02", "--csv", csv});
    ASSERT_EQ(r.status, headless::Done) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("列印期間：2000/12/01 至 2000/12/12\n"));
    const QString text = big5::decode(readAll(csv));
    EXPECT_TRUE(text.startsWith("列印期間：2000/12/01 至 2000/12/12,"));
    // The store line joins each code with its looked-up name and DeptNo: A01 總公司 followed by 01,
    // then A02 台北店, whose NULL DeptNo adds nothing.
    EXPECT_TRUE(text.contains("\r\n店別部門 ：A01 總公司01 - A02 台北店,")) << text.toStdString();
}

TEST_F(HeadlessReportTest, CsvIsWhatThePreviewWindowsSaveWrites) {
    const QStringList criteria{"--from",      "2000/12/01", "--to",      "2000/12/12",
                               "--dept-from", "A01",        "--dept-to", "A02"};
    const QString csv = path("twin.csv");
    // Twenty thousand bytes, more than the CSV, so only a full replacement gives equal bytes.
    install.writeBytes(csv, QByteArray(20000, 'x'));
    const Result r = run(criteria + QStringList{"--csv", csv});
    ASSERT_EQ(r.status, headless::Done) << r.err.toStdString();

    // The same criteria typed into the window, printed, and saved from the preview.
    fmMTL630 w;
    // w is never shown, so its result grid is prepared here, just as the hostile-criteria test
    // prepares its grid before queryData.
    prepareResultGrid(w.fgList->table());
    const QList<QPair<QLineEdit*, QString>> fields{
        {w.txtDateB, "2000/12/01"}, {w.txtDateE, "2000/12/12"}, {w.txtGLCOM1, "A01"}, {w.txtGLCOM2, "A02"}};
    for (const auto& [field, value] : fields) {
        field->setText(value);
        // validateField runs each field's leaving rule, which looks the store codes up; a refused
        // value fails the test here rather than in the report.
        ASSERT_TRUE(w.validateField(field));
    }
    QString saved = path("window.csv");
    engine::setSavePathAsker([&](QWidget*, const QString&, const QString&) { return saved; });
    // When the preview's modal dialog shows, this saves through the asker's file, closes the
    // preview, and hides the dialog if it is still up, so cmdPrint_Click returns.
    whenModal([](QWidget* dialog) {
        auto& preview = frmPrint::instance();
        preview.cmdSaveDoc_Click();
        preview.cmdExit_Click();
        if (dialog->isVisible()) dialog->hide();
    });
    w.cmdPrint_Click();

    const QByteArray window = readAll(saved);
    ASSERT_FALSE(window.isEmpty());
    // The headless CSV, written over its 20,000 bytes, equals the one saved from the preview.
    EXPECT_EQ(readAll(csv), window);
    // the supplier name with "|" and "," stays one cell
    EXPECT_TRUE(window.contains(big5::encode("\r\n\"進貨廠商：S003 - O'Brien|五金,行\",,")));
}

TEST_F(HeadlessReportTest, PdfHoldsThePagesOfThePreview) {
    const QString pdf = path("report.pdf");
    install.writeBytes(pdf, "not a pdf");
    // With S001 and S002 only, the total is 110 + 1,234.25 = 1,344.25, and S003 appears nowhere on
    // the page.
    const Result r = runPeriod({"--pdf", pdf, "--supp-from", "S001", "--supp-to", "S002"});
    ASSERT_EQ(r.status, headless::Done) << r.err.toStdString();
    // The file that held "not a pdf" has been replaced by one starting with the PDF signature.
    EXPECT_TRUE(readAll(pdf).startsWith("%PDF"));
    const QStringList pages = testing_support::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    const QString& page = pages[0];
    for (const char* expected :
         {"廠商進貨總表", "頁次:1/1", "列印期間：2000/12/01 至 2000/12/12", "廠商 ：S001 - S002",
          "進貨廠商：S001 - 甲供應商", "進貨廠商：S002 - 乙商行", "進貨總金額：1,344.25"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(expected))) << expected << "\n" << page.toStdString();
    EXPECT_FALSE(page.contains("S003"));
    EXPECT_TRUE(r.out.endsWith("\n進貨總金額：1,344.25\n"));
}

TEST_F(HeadlessReportTest, RightsCheckRefusesTheRunOrThePrintedFiles) {
    // Each case starts from one rights row, group G1 on MTL630 with both flags Y, then applies its
    // statement. A lower-case 'y' in PFlag is refused like 'N'; --grid needs only the run right,
    // so it ends Done without the print right.
    const struct {
        const char* name;
        const char* rights; // statement on the menu database
        QStringList options;
        int status;
        QString err;
    } cases[] = {
        {"run right refused",
         "UPDATE KV_Right SET RFlag = 'N'",
         {},
         headless::NoRight,
         "您沒有執行本程式的權限!"},
        {"no rights row",
         "DELETE FROM KV_Right",
         {},
         headless::NoRight,
         "Select * from KV_Right  Where GrpID = 'G1' And ProgID = 'MTL630'"},
        {"csv without print right",
         "UPDATE KV_Right SET PFlag = 'N'",
         {"--csv", "x.csv"},
         headless::NoRight,
         "沒有列印權限: --csv 與 --pdf 需要列印權限"},
        {"pdf without print right",
         "UPDATE KV_Right SET PFlag = 'y'",
         {"--pdf", "x.pdf"},
         headless::NoRight,
         "沒有列印權限: --csv 與 --pdf 需要列印權限"},
        {"grid without print right",
         "UPDATE KV_Right SET PFlag = 'N'",
         {"--grid", "x.txt"},
         headless::Done,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        execAll(menuCnt,
                "DELETE FROM KV_Right;"
                "INSERT INTO KV_Right (GrpID, ProgID, RFlag, PFlag) VALUES ('G1', 'MTL630', 'Y', 'Y')");
        execAll(menuCnt, c.rights);
        signOn("U1", "G1");
        QStringList options = c.options;
        // The output file name goes under the install root, so the existence check below looks
        // where the run would have written.
        if (options.size() == 2) options[1] = path(options[1]);
        const Result r = runPeriod(options);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        if (!c.err.isEmpty()) {
            const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
            EXPECT_TRUE(lines.contains(c.err)) << r.err.toStdString();
        }
        if (c.status == headless::NoRight) {
            // For the cases without options, value(1, "none") checks a file named none, which no
            // run writes.
            EXPECT_FALSE(QFile::exists(path(c.options.value(1, "none"))));
            EXPECT_FALSE(r.out.contains("進貨總金額"));
        }
        // Only a refusal of the run itself, not of its printed files, ends with kStopRun.
        if (c.status == headless::NoRight && c.options.isEmpty()) {
            EXPECT_TRUE(r.err.trimmed().endsWith(kStopRun)) << r.err.toStdString();
        }
    }
}

TEST_F(HeadlessReportTest, SignOnFromTheCommandLineIsTakenOverAsTheMenusHandOver) {
    // With the store's menu connection, group and user emptied there is no hand-over, so the run
    // is refused.
    store::SaveSetting(kAppSys, kSectionKv, kKeyMenuCntStr, "");
    store::SaveSetting(kAppSys, kSectionKv, kKeyGrpId, "");
    store::SaveSetting(kAppSys, kSectionKv, kKeyUserId, "");
    Result r = runPeriod();
    EXPECT_EQ(r.status, headless::NoRight);
    EXPECT_TRUE(r.err.trimmed().endsWith(kStopRun)) << r.err.toStdString();

    // With the sign-on given on the command line, the run works as U1 and leaves the store's keys
    // empty.
    r = runPeriod({"--user", "U1", "--group", "G1", "--menu-connect", menuCnt});
    EXPECT_EQ(r.status, headless::Done) << r.err.toStdString();
    EXPECT_EQ(gvUserID, "U1");
    EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, kKeyMenuCntStr), "");
    EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, kKeyGrpId), "");

    // The same group and menu connection with user U9 is refused.
    r = runPeriod({"--user", "U9", "--group", "G1", "--menu-connect", menuCnt});
    EXPECT_EQ(r.status, headless::NoRight);
}

// Started a second time on one hand-over, the run says how to write it again
// where the settings store keeps the command (a demo installation does).
TEST_F(HeadlessReportTest, UsedUpHandOverSaysHowToWriteItAgain) {
    // A command that signs on again, kept under kKeyHandOverAgain. The first run uses up the
    // hand-over; the second finds none and prints this command on a line of its own after the
    // reason.
    const QString again = demoSignOnCommand("/opt/demo/mtl630-demo", install.root());
    store::SaveSetting(kAppSys, kSectionKv, kKeyHandOverAgain, again);
    EXPECT_EQ(runPeriod().status, headless::Done);
    const Result r = runPeriod();
    EXPECT_EQ(r.status, headless::NoRight);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8("主選單沒有交來登入資料"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("\n" + again + "\n")) << r.err.toStdString();
}

TEST_F(HeadlessReportTest, SignOnFromTheCommandLineLeavesTheStoresHandOverAlone) {
    // The menu has handed U9 over to a program that has not started yet; a
    // scheduled run given its own user meanwhile must neither take nor clear
    // that hand-over (runs started together would otherwise take each other's).
    signOn("U9", "G1");
    // The menu connection string of the waiting hand-over, compared whole after the run.
    const QString waiting = store::GetSetting(kAppSys, kSectionKv, kKeyMenuCntStr);
    ASSERT_FALSE(waiting.isEmpty());
    Result r = runPeriod({"--user", "U1", "--group", "G1", "--menu-connect", menuCnt});
    EXPECT_EQ(r.status, headless::Done) << r.err.toStdString();
    EXPECT_EQ(gvUserID, "U1");
    EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, kKeyUserId), "U9");
    EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, kKeyGrpId), "G1");
    EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, kKeyMenuCntStr), waiting);

    // the program it was meant for takes it, as its own
    r = runPeriod();
    // A run without a sign-on of its own takes U9's hand-over and empties the store's user, even
    // though this run ends NoRight.
    EXPECT_EQ(gvUserID, "U9");
    EXPECT_EQ(r.status, headless::NoRight);
    EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, kKeyUserId), "");
}

TEST_F(HeadlessReportTest, SettingsFileAndConnectionFromTheCommandLine) {
    // Minguo dates and whole amounts from another settings file; its folder
    // also takes the logs.
    QDir().mkpath(path("alt"));
    // A settings file with Minguo dates and whole amounts; --ini makes the run read it and put
    // MTL630.ERR beside it.
    install.writeBytes(path("alt/OTHER.INI"), "[PARAM]\r\nCalendar=CC/MM/DD\r\nAmtFmt=#,##0\r\n");
    // "891212" is completed to 89/12/12 just as the Gregorian dates are completed, and the
    // 1,304.25 total shows as 1,304 under #,##0.
    Result r = run({"--from", "89/12/01", "--to", "891212", "--ini", path("alt/OTHER.INI")});
    EXPECT_EQ(r.status, headless::Done) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("列印期間：89/12/01 至 89/12/12\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("\n進貨總金額：1,304\n")) << r.out.toStdString();
    EXPECT_EQ(gvErrFile, path("alt/MTL630.ERR"));

    // the program's own settings file keeps the Gregorian style
    signOn("U1", "G1");
    // Without --ini, the program's own file reads 89/12/01 as a Gregorian date and refuses it.
    r = run({"--from", "89/12/01", "--to", "89/12/12"});
    EXPECT_EQ(r.status, headless::Refused);
    EXPECT_TRUE(r.err.split('\n').contains("--from: " + kErrorDate)) << r.err.toStdString();

    signOn("U1", "G1");
    // --ini naming a missing file is refused, with that as the first message.
    r = run({"--from", "89/12/01", "--to", "89/12/12", "--ini", path("alt/MISSING.INI")});
    EXPECT_EQ(r.status, headless::Refused);
    EXPECT_TRUE(r.err.startsWith("找不到設定檔")) << r.err.toStdString();

    // another suite database
    const QString otherCnt = "Provider=SQLite;Data Source=" + path("OTHER.DB");
    // A second suite database with one line of 5 for S009; --connect reads it in place of the
    // installation's own, so the total is 5.00.
    createDatabase(SchemaKind::Suite, otherCnt);
    execAll(otherCnt, "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) "
                      "VALUES ('2000/12/03 00:00:00', 'A01', 'S009', 'A001', 1, 5)");
    signOn("U1", "G1");
    const QString grid = path("other.txt");
    r = runPeriod({"--connect", otherCnt, "--grid", grid});
    EXPECT_EQ(r.status, headless::Done) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("\n進貨總金額：5.00\n")) << r.out.toStdString();
    EXPECT_TRUE(big5::decode(readAll(grid)).contains("\r\nS009\t"));

    // the password the settings store keeps joins a string without one, so
    // that it need not stand on a command line
    store::SaveSetting(kAppOrb, kSectionDbPwd, "T1", Encrypt("pw-9", scrambleKey()));
    signOn("U1", "G1");
    r = runPeriod({"--connect", otherCnt});
    EXPECT_EQ(r.status, headless::Done) << r.err.toStdString();
    EXPECT_EQ(gvCntStr, otherCnt + ";Password=pw-9;");
    signOn("U1", "G1");
    r = runPeriod({"--connect", otherCnt + ";Password=own"});
    EXPECT_EQ(r.status, headless::Done) << r.err.toStdString();
    EXPECT_EQ(gvCntStr, otherCnt + ";Password=own");
}

// The exit status comes from what the operations returned and reported, not
// from what the messages say: with every catalogue text the run can show
// reworded (into texts that look like an error report or the missing-period
// message), each outcome keeps the status it has with the shipped texts
// (ExitStatusesAndTheirMessages, RightsCheckRefusesTheRunOrThePrintedFiles).
TEST_F(HeadlessReportTest, RewordedMessagesChangeNoExitStatus) {
    const struct {
        const char* name;
        QStringList args;
        const char* rights; // statement on the menu database, or nullptr
        int status;
    } cases[] = {
        {"done", {"--from", "2000/12/01", "--to", "2000/12/12"}, nullptr, headless::Done},
        {"no data",
         {"--from", "2000/12/01", "--to", "2000/12/12", "--supp-from", "S999"},
         nullptr,
         headless::NoData},
        {"date refused", {"--from", "2000/12/01", "--to", "2000/02/30"}, nullptr, headless::Refused},
        {"store refused",
         {"--from", "2000/12/01", "--to", "2000/12/12", "--dept-from", "Z"},
         nullptr,
         headless::Refused},
        {"no period", {"--from", "", "--to", "2000/12/12"}, nullptr, headless::Refused},
        {"run right",
         {"--from", "2000/12/01", "--to", "2000/12/12"},
         "UPDATE KV_Right SET RFlag = 'N'",
         headless::NoRight},
        {"unknown user",
         {"--from", "2000/12/01", "--to", "2000/12/12"},
         "DELETE FROM KV_User",
         headless::NoRight},
    };
    const QString catalogue = "Provider=SQLite;Data Source=" + install.exe() + "/KVMSG.MDB";
    // Every catalogue text becomes a process report naming its own message id, and ErrorDate takes
    // the missing-period wording, so any status read from the texts would now come out wrong.
    execAll(catalogue, "UPDATE Msg SET MsgText = '處理程序: (' || MsgID || ')';"
                       "UPDATE Msg SET MsgText = '進貨期間一定要輸入' WHERE MsgID = 'ErrorDate'");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with user U1 in group G1 and that group's full rights, so only the
        // case's own statement refuses.
        execAll(menuCnt,
                "DELETE FROM KV_Right; DELETE FROM KV_User;"
                "INSERT INTO KV_User (UserID, UserName, GrpID) VALUES ('U1', 'User', 'G1');"
                "INSERT INTO KV_Right (GrpID, ProgID, RFlag, PFlag) VALUES ('G1', 'MTL630', 'Y', 'Y')");
        if (c.rights) execAll(menuCnt, c.rights);
        signOn("U1", "G1");
        const Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        // The refusal shows the reworded ErrorDate text yet stays Refused, as the no-period case
        // does under that same wording.
        if (QString(c.name) == "date refused") {
            EXPECT_TRUE(r.err.contains("--to: 進貨期間一定要輸入"));
        }
        if (c.status == headless::NoRight) {
            // The stop message is reworded as well into a process-report-like text, yet the status
            // stays NoRight, not DbFailure.
            EXPECT_TRUE(r.err.contains("處理程序: (ProgStopRun)"));
        }
    }
}

TEST_F(HeadlessReportTest, DatabaseFailuresGiveTheErrorReport) {
    // a connection that cannot be made: the password shows nowhere
    Result r = runPeriod(
        {"--connect", "Provider=SQLite;Data Source=" + path("no/such/dir/x.db") + ";Password=hunter2"});
    // A folder that does not exist makes the connection fail: the status is DbFailure, and
    // standard error gives the reason and the log's place. The string's password appears neither
    // there nor in the log.
    EXPECT_EQ(r.status, headless::DbFailure);
    EXPECT_TRUE(r.err.startsWith("連線失敗!\n")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("hunter2"));
    EXPECT_TRUE(errorLog().contains("(ConnectADO)"));
    EXPECT_FALSE(errorLog().contains("hunter2"));
    // the reason recorded for the connection, and where the error log is
    ASSERT_TRUE(lastErrorReport().has_value());
    // lastErrorReport keeps the connection's failure, and its description is the reason standard
    // error shows.
    const QString reason = lastErrorReport()->failure.description();
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(r.err.contains("原因: " + reason)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("錯誤記錄檔: " + install.log() + "/MTL630.ERR")) << r.err.toStdString();

    // no connection string in the settings store: InitGCNT's own message
    store::SaveSetting(kAppOrb, kSectionCntStr, "T1", "");
    // An empty connection string under T1 gives InitGCNT's own message; the string is put back for
    // the step below.
    r = runPeriod();
    EXPECT_EQ(r.status, headless::DbFailure);
    EXPECT_TRUE(r.err.startsWith("未設定連線字串!")) << r.err.toStdString();
    store::SaveSetting(kAppOrb, kSectionCntStr, "T1", suiteCnt);

    // the query fails: the report text of the error record, and the record
    execAll(suiteCnt, "DROP TABLE Sin");
    // With Sin gone the query fails as fmMTL630_QryData, both on standard error and in the log,
    // and no grid file is written.
    signOn("U1", "G1");
    const QString grid = path("grid.txt");
    r = runPeriod({"--grid", grid});
    EXPECT_EQ(r.status, headless::DbFailure);
    EXPECT_TRUE(r.err.startsWith("處理程序: (fmMTL630_QryData)\n執行錯誤, 代碼:")) << r.err.toStdString();
    EXPECT_TRUE(errorLog().contains("處理程序: (fmMTL630_QryData)"));
    EXPECT_FALSE(QFile::exists(grid));
    EXPECT_FALSE(r.out.contains("進貨總金額"));
}

TEST_F(HeadlessReportTest, HostileCriteriaGetTheWindowsMessagesAndResults) {
    const QString longText(5000, 'x');
    // Supplier values are taken and ranged exactly as given, store values must name an existing
    // store, and dates must be real days. For each case the expected outcome is the window's, and
    // no value may change Sin.
    const struct {
        const char* name;
        int field; // 0 --from ... 5 --supp-to
        QString value;
        int status;
        QString err;
    } cases[] = {
        {"apostrophes in a supplier", 4, "S001' OR '1'='1", headless::Done, {}},
        {"statement after a semicolon", 5, "S002'; DROP TABLE Sin; --", headless::Done, {}},
        {"comment marker in a store", 2, "A01' --", headless::Refused, "--dept-from: 無此公司代號"},
        {"block comment in a store", 3, "/* */", headless::Refused, "--dept-to: 無此公司代號"},
        {"percent sign", 4, "%", headless::Done, {}},
        {"percent sign in a store", 2, "A%", headless::Refused, "--dept-from: 無此公司代號"},
        {"blanks only in a supplier", 4, "   ", headless::Done, {}},
        {"blanks only in the start date", 0, "   ", headless::Done, {}},
        {"very long supplier", 4, longText, headless::NoData, kMsgNoData},
        {"very long store", 2, longText, headless::Refused, "--dept-from: 無此公司代號"},
        {"very long date", 1, longText, headless::Refused, "--to: " + kErrorDate},
        {"30 February", 1, "2026/02/30", headless::Refused, "--to: " + kErrorDate},
        {"zero date", 0, "00/00/00", headless::Refused, "--from: " + kErrorDate},
        {"month 13", 0, "1151301", headless::Refused, "--from: " + kErrorDate},
        {"statement in a date", 0, "2000/12/01'; DELETE FROM Sin; --", headless::Refused,
         "--from: " + kErrorDate},
    };
    const char* const options[] = {"--from", "--to", "--dept-from", "--dept-to", "--supp-from", "--supp-to"};
    // The Sin count before any case; it is compared after each one to show that no statement ran
    // from a value.
    const QString lines = scalar(suiteCnt, "SELECT COUNT(*) FROM Sin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The criteria the window's query gets, changed in the same field as the command line, so
        // both sides see the same value.
        PurchaseCriteria criteria{"2000/12/01", "2000/12/12", {}, {}, {}, {}};
        QString* fields[] = {&criteria.dateB,  &criteria.dateE,   &criteria.glcom1,
                             &criteria.glcom2, &criteria.suppNo1, &criteria.suppNo2};
        *fields[c.field] = c.value;
        QStringList args{"--from", criteria.dateB, "--to", criteria.dateE};
        // The dates already sit in args at index 1 (--from) and 3 (--to), so field 1 replaces
        // index 3; fields 2 to 5 append their option and value.
        if (c.field < 2)
            args[c.field * 2 + 1] = c.value;
        else
            args << options[c.field] << c.value;
        const QString grid = path("hostile.txt");
        // Removed first, so a file left by an earlier case cannot pass a refusal's absence check
        // or a Done case's comparison.
        QFile::remove(grid);
        signOn("U1", "G1");
        const Result r = run(args + QStringList{"--grid", grid});
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        if (!c.err.isEmpty()) {
            EXPECT_TRUE(r.err.split('\n').contains(c.err)) << r.err.toStdString();
        }
        if (c.status == headless::Done) {
            // the window's query over the same criteria gives the same grid
            GridTable expected;
            prepareResultGrid(expected);
            // queryData on the same criteria fills the grid the window would show; gridFileText of
            // it must equal the run's file, and the grid must hold more than its header.
            queryData(criteria, expected);
            EXPECT_EQ(readAll(grid), big5::encode(gridFileText(expected)));
            EXPECT_GT(expected.rows(), 1);
        } else {
            EXPECT_FALSE(QFile::exists(grid));
        }
        EXPECT_EQ(scalar(suiteCnt, "SELECT COUNT(*) FROM Sin"), lines);
    }
    // Neither a refusal nor a hostile value left anything in the error log.
    EXPECT_FALSE(QFileInfo::exists(install.log() + "/MTL630.ERR")) << errorLog().toStdString();
}

TEST_F(HeadlessReportTest, RelativeFileNamesAreTheCallersNotTheProgramFolders) {
    QDir().mkpath(path("work"));
    // a suite database named relative to the caller's folder, with one line of its own
    const QString mine = path("work/mine.db");
    // A database in work with one line of 7 for S009; the run below names it as mine.db, relative
    // to work.
    createDatabase(SchemaKind::Suite, "Provider=SQLite;Data Source=" + mine);
    execAll("Provider=SQLite;Data Source=" + mine,
            "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) "
            "VALUES ('2000/12/03 00:00:00', 'A01', 'S009', 'A001', 1, 7)");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(path("work")));
    const Result r =
        runPeriod({"--grid", "g.txt", "--csv", "c.csv", "--connect", "Provider=SQLite;Data Source=mine.db"});
    // The run does not change the caller's working folder.
    EXPECT_EQ(QDir::currentPath(), QDir(path("work")).canonicalPath());
    QDir::setCurrent(before);
    EXPECT_EQ(r.status, headless::Done) << r.err.toStdString();
    // g.txt and c.csv land in work, not in the executable's folder, and the 7.00 total shows that
    // the relative mine.db was opened.
    EXPECT_TRUE(QFile::exists(path("work/g.txt")));
    EXPECT_TRUE(QFile::exists(path("work/c.csv")));
    EXPECT_FALSE(QFile::exists(install.exe() + "/g.txt"));
    EXPECT_TRUE(r.out.endsWith("\n進貨總金額：7.00\n")) << r.out.toStdString();
}

TEST_F(HeadlessReportTest, WithoutTheCatalogueRefusalsStillGiveTheirReasons) {
    // Without the message catalogue the run says once that it could not open it, and still gives
    // the date refusal in its own text.
    ASSERT_TRUE(QFile::remove(install.exe() + "/KVMSG.MDB"));
    const Result r = run({"--from", "2000/13/01", "--to", "2000/12/12"});
    EXPECT_EQ(r.status, headless::Refused);
    EXPECT_EQ(r.err.count("Error Open MSGDB"), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.split('\n').contains("--from: " + kErrorDate)) << r.err.toStdString();

    execAll(menuCnt, "UPDATE KV_Right SET RFlag = 'N'");
    signOn("U1", "G1");
    const Result refused = runPeriod();
    EXPECT_EQ(refused.status, headless::NoRight);
    const QStringList lines = refused.err.split('\n', Qt::SkipEmptyParts);
    // The rights refusal still ends with the no-right text and then kStopRun as its last two
    // lines.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], "您沒有執行本程式的權限!") << refused.err.toStdString();
    EXPECT_EQ(lines.last(), kStopRun);
}

TEST_F(HeadlessReportTest, OutputsThatCannotBeWrittenEndWithStatusFiveAndTheRealReason) {
    for (const char* option : {"--grid", "--csv", "--pdf"}) {
        SCOPED_TRACE(option);
        // a full device: the real reason, and the device stays a device
        signOn("U1", "G1");
        // /dev/full takes no byte: the run reports a full disk with OtherFailure and does not
        // replace the device with a regular file.
        Result r = runPeriod({option, "/dev/full"});
        EXPECT_EQ(r.status, headless::OtherFailure) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("磁碟已滿")) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains("進貨總金額"));
        EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());

        // a device that takes everything is written in place, and the output says so
        signOn("U1", "G1");
        // /dev/null is written in place, and the output line says so.
        r = runPeriod({option, "/dev/null"});
        EXPECT_EQ(r.status, headless::Done) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("已寫入：/dev/null (裝置或管道，直接寫入)")) << r.out.toStdString();
        EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/null")).isFile());

        // a full disk keeps the earlier file whole and leaves no temporary file
        testing_support::SmallDisk disk;
        // Without a small disk on this machine, the remaining steps for this option are skipped.
        if (!disk.available()) continue;
        const QString file = disk.file("out");
        install.writeBytes(file, "the earlier file");
        // The disk is filled after the earlier file is written, so the new output cannot fit; the
        // earlier file must stay whole, and the folder must hold nothing but out.
        disk.fill();
        signOn("U1", "G1");
        r = runPeriod({option, file});
        EXPECT_EQ(r.status, headless::OtherFailure) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("磁碟已滿")) << r.err.toStdString();
        EXPECT_EQ(readAll(file), QByteArray("the earlier file"));
        EXPECT_EQ(disk.othersThan({"out"}), QStringList());
        EXPECT_FALSE(r.out.contains("進貨總金額"));
    }
}

TEST_F(HeadlessReportTest, TheInstalledExecutableRunsWithoutADisplay) {
    // copied into the installation, it finds the settings file and the catalogue there
    const QString exe = install.exe() + "/MTL630-report";
    // The built executable named by MTL630_REPORT, copied next to the installation's settings file
    // and catalogue.
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("MTL630_REPORT"), exe));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With these removed the process has no display to reach.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    const auto start = [&](const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(install.root());
        p->start(exe, args);
        // Two minutes per run; a run that does not finish by then fails the expectation instead of
        // blocking the test.
        EXPECT_TRUE(p->waitForFinished(120000));
        return p;
    };

    // The working folder is the install root, so the relative out.csv lands at path("out.csv").
    auto p = start({"--from", "2000/12/01", "--to", "2000/12/12", "--csv", "out.csv"});
    const QString out = QString::fromUtf8(p->readAllStandardOutput());
    const QString err = QString::fromUtf8(p->readAllStandardError());
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), headless::Done) << err.toStdString();
    EXPECT_TRUE(out.endsWith("\n進貨總金額：1,304.25\n")) << out.toStdString();
    EXPECT_TRUE(readAll(path("out.csv")).startsWith(big5::encode("列印期間：2000/12/01 至 2000/12/12,")));

    signOn("U1", "G1");
    p = start({"--from", "2000/12/01", "--to", "2000/12/12", "--supp-from", "S999"});
    EXPECT_EQ(p->exitCode(), headless::NoData);
    EXPECT_TRUE(QString::fromUtf8(p->readAllStandardError()).contains(kMsgNoData));
    // a file name that is not UTF-8 (Big5 bytes) is written under its own bytes
    signOn("U1", "G1");
    {
        QProcess sh;
        sh.setProcessEnvironment(env);
        sh.setWorkingDirectory(install.root());
        // The shell builds the file name from octal escapes and execs the program with $0 as its
        // path, so the name reaches it as raw bytes.
        sh.start("/bin/sh",
                 {"-c", "exec \"$0\" --from 2000/12/01 --to 2000/12/12 --grid \"$(printf '\\263\\370.txt')\"",
                  exe});
        ASSERT_TRUE(sh.waitForFinished(120000));
        EXPECT_EQ(sh.exitCode(), headless::Done) << sh.readAllStandardError().toStdString();
        // stat with those exact bytes under the root: the file must exist under them, not under
        // some recoding of them.
        const QByteArray exact = QFile::encodeName(install.root()) + "/\xb3\xf8.txt";
        struct stat st {};
        EXPECT_EQ(::stat(exact.constData(), &st), 0) << "not written under its own bytes";
        ::unlink(exact.constData());
    }

    // the sign-on was taken over by the first run
    p = start({"--from", "2000/12/01", "--to", "2000/12/12"});
    // There has been no signOn since the shell run used up the last hand-over, so this run is
    // refused with kStopRun last.
    EXPECT_EQ(p->exitCode(), headless::NoRight);
    EXPECT_TRUE(QString::fromUtf8(p->readAllStandardError()).trimmed().endsWith(kStopRun));
}

// SIGINT and SIGTERM stop the run before it writes anything, with 128 + the
// signal's number, and the program's own handling of them ends with the run.
TEST_F(HeadlessReportTest, SignalStopsTheRunBeforeItsOutputs) {
    // the safe writer's handling, beneath the run's, is what a later signal finds
    safefile::catchSignals();
    // Each signal's handler is recorded first and must be the same after the run, so the run's own
    // handling ends with it.
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        struct sigaction before {};
        ::sigaction(sig, nullptr, &before);
        signOn("U1", "G1");
        const QString csv = path(QString("stopped%1.csv").arg(sig));
        // comes while the query runs, the first time the run takes events
        QMetaObject::invokeMethod(
            qApp, [sig] { ::raise(sig); }, Qt::QueuedConnection);
        // The raise is queued, so it comes the first time the run takes events, while the query
        // runs; the status must be kStoppedBySignal plus the signal, and no CSV may exist.
        const Result r = runPeriod({"--csv", csv});
        EXPECT_EQ(r.status, headless::kStoppedBySignal + sig) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(csv));
        EXPECT_FALSE(r.out.contains("進貨總金額")) << r.out.toStdString();
        struct sigaction now {};
        ::sigaction(sig, nullptr, &now);
        EXPECT_EQ(now.sa_handler, before.sa_handler) << "the run's handler outlived it";
    }
    signOn("U1", "G1");
    // A later run is not stopped by the earlier signals.
    EXPECT_EQ(runPeriod().status, headless::Done);
}

// A signal while an output file is being written stops the run as well: 128 +
// the signal, the earlier file whole, no temporary file beside it, nothing in
// the error log, and never a failure of the file ("無法取代 …: 資料夾不存在",
// status 5). The signal comes the moment the file's temporary file exists.
TEST_F(HeadlessReportTest, SignalWhileAFileIsWrittenKeepsTheEarlierFile) {
    const struct {
        const char* option;
        const char* name;
    } outputs[] = {{"--grid", "r.txt"}, {"--csv", "r.csv"}, {"--xlsx", "r.xlsx"}, {"--pdf", "r.pdf"}};
    for (int sig : {SIGINT, SIGTERM}) {
        for (const auto& o : outputs) {
            SCOPED_TRACE(testing::Message() << o.option << " signal " << sig);
            // o.name + 2 skips "r.", so each output gets a folder of its own, such as
            // stopped-<signal>-csv.
            const QString folder = path(QStringLiteral("stopped-%1-%2").arg(sig).arg(o.name + 2));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString target = folder + "/" + o.name;
            {
                QFile f(target);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("the earlier file, whole");
            }
            // some runs before have logged; the stopped one adds nothing
            const QString logBefore = errorLog();
            signOn("U1", "G1");
            // The hook raises only for a temporary file in this folder whose path holds "/."
            // followed by the target's name and ".", so the signal comes the moment that file
            // exists.
            const QString hidden = "/." + QString::fromLatin1(o.name) + ".";
            safefile::setTemporaryFileHook([&](const QString& temporary) {
                if (temporary.startsWith(folder) && temporary.contains(hidden)) ::raise(sig);
            });
            const Result r = runPeriod({o.option, target});
            // The hook is cleared right after the run, so the next output sets its own.
            safefile::setTemporaryFileHook({});
            EXPECT_EQ(r.status, headless::kStoppedBySignal + sig) << r.err.toStdString();
            EXPECT_TRUE(readAll(target) == "the earlier file, whole") << "the earlier file was replaced";
            // Only the target remains in the folder: no temporary file, hidden or not.
            EXPECT_EQ(
                QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                QStringList{o.name});
            EXPECT_EQ(errorLog(), logBefore);
            EXPECT_FALSE(r.err.contains(QStringLiteral("無法取代"))) << r.err.toStdString();
            // Standard error names the target the stop left untouched.
            EXPECT_TRUE(r.err.contains(target)) << r.err.toStdString();
            EXPECT_FALSE(r.out.contains("進貨總金額")) << r.out.toStdString();
        }
    }
    // the stop belonged to those runs
    signOn("U1", "G1");
    const QString after = path("after.txt");
    EXPECT_EQ(runPeriod({"--grid", after}).status, headless::Done);
    EXPECT_TRUE(QFile::exists(after));
}

// The installed program on a PostgreSQL database whose purchase lines another
// session holds locked: its query waits, and SIGTERM cancels the waiting
// statement through the server and ends the program at once with 143.
class HeadlessStopTest : public testing_support::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        createDatabase(SchemaKind::Suite, cntStr);
        exec(cn, QString::fromUtf8(kSuiteData));
    }
    SuiteInstall install{kSuiteData};
};

TEST_P(HeadlessStopTest, SignalCancelsTheWaitingQuery) {
    const QString exe = install.exe() + "/MTL630-report";
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("MTL630_REPORT"), exe));
    // The lock is taken inside a transaction on the test's own connection, so it holds until
    // rollbackTrans.
    cn->beginTrans();
    cn->execute("LOCK TABLE Sin IN ACCESS EXCLUSIVE MODE");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(install.root());
    const QString csv = install.root() + "/out.csv";
    p.start(exe, {"--from", "2000/12/01", "--to", "2000/12/12", "--connect", cntStr, "--csv", csv});
    // Once the process has started, the next step waits until the server shows the run's statement
    // waiting on the lock, for as long as the process still runs.
    ASSERT_TRUE(p.waitForStarted());
    // the report's statement waits for the lock
    ASSERT_TRUE(waitForALockWait(connect(cntStr), [&] { return p.state() == QProcess::Running; }))
        << p.readAllStandardError().toStdString();
    ::kill(pid_t(p.processId()), SIGTERM);
    const bool ended = p.waitForFinished(30000);
    // Rolled back before the assertion, so the lock is released even when the program did not end.
    cn->rollbackTrans();
    ASSERT_TRUE(ended) << "the statement was not cancelled";
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by the signal instead of stopping";
    // 128 + SIGTERM gives 143, and standard error must carry the connection's cancel text with no
    // CSV left behind.
    EXPECT_EQ(p.exitCode(), headless::kStoppedBySignal + SIGTERM) << err.toStdString();
    EXPECT_TRUE(err.contains(sql::Connection::kCancelled)) << err.toStdString();
    EXPECT_FALSE(QFile::exists(csv));
}

// These cases run on PostgreSQL only.
MTL_INSTANTIATE_PG_TEST(HeadlessStopTest);

} // namespace
