// Page header and footer drawn at the end of a document, with the stored
// parameters read from a real database.
#include "report/windows/frmPrint.h"
#include "report/windows/frmPrintSign.h"

#include "app/globals.h"
#include "db/connect.h"
#include "db/params.h"
#include "db/schema.h"
#include "platform/core/big5.h"
#include "platform/core/program.h"
#include "platform/database/database.h"
#include "report_test_support.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <gtest/gtest.h>

using testing_support::readAll;
using testing_support::RecordingDialogs;
using testing_support::TempInstall;
using namespace report_test;

namespace {

// Each test starts from reset globals, error and log files inside a temporary install, a fixed
// customer name, a clock held at one moment, and a fresh SQLite suite database reached through
// gCnn; TearDown drops the connection and releases the clock.
class PageAssemblyTest : public ::testing::Test {
protected:
    // The connection has to exist before SetDBType is given it; if ConnectADO fails, the ASSERT
    // ends SetUp and gtest then skips the test body.
    void SetUp() override {
        resetGlobals();
        gvErrFile = install.log() + "/MTL630.ERR";
        gvLogFile = install.log() + "/MTL630.LOG";
        gvCustName = QStringLiteral("Site Name 公司");
        // Holding the clock makes the print-time text on every page the same from run to run.
        program::setNowForTesting(QDateTime(QDate(2024, 5, 17), QTime(14, 3, 9)));
        const QString cs = QStringLiteral("Provider=SQLite;Data Source=") + install.dat() + "/suite.db";
        createDatabase(SchemaKind::Suite, cs);
        ASSERT_TRUE(ConnectADO(cs, gCnn));
        SetDBType(gCnn);
    }
    void TearDown() override {
        gCnn.reset();
        program::setNowForTesting({});
    }
    // A failing ASSERT here only returns from this helper, so the calling test still runs on after
    // the failure is recorded.
    void setParam(const char* name, const char* value) {
        ASSERT_TRUE(SetParamValue(QString::fromUtf8(name), QString::fromUtf8(value)));
    }
    // The company line of every page (the 12-point run at Y 400).
    QStringList companyLines(const PreviewWindow& w) const {
        // One entry per page, in page order: the last 12-point run at baseline 400 wins, and a
        // page with no such run gives an empty string, so index p always stands for page p + 1.
        QStringList out;
        for (const engine::Page& page : w.vsp->pages()) {
            QString line; // an empty company line leaves no run
            for (const engine::TextRun& run : page.texts)
                if (run.baseline == 400 && run.font.size == 12) line = run.text;
            out << line;
        }
        return out;
    }

    TempInstall install;
    RecordingDialogs boxes;
};

// The table reads as follows: with no rows the line falls back to gvCustName; the customer code is
// stored upper-cased; for "abc", a non-empty ReportHeader is printed upper-cased, while an empty
// one falls back to gvCustName; for LANTERN4 in either case, the header is printed as given and
// the line is blank when there is none.
TEST_F(PageAssemblyTest, CompanyLineFollowsCustomerCodeAndReportHeader) {
    struct Case {
        const char* custApp;      // nullptr: no row
        const char* reportHeader; // nullptr: no row
        const char* expectedLine;
        const char* expectedCustApp;
    } cases[] = {
        {nullptr, nullptr, "Site Name 公司", ""},
        {"abc", "Acme Trading 公司", "ACME TRADING 公司", "ABC"},
        {"abc", "", "Site Name 公司", "ABC"},
        {"lantern4", nullptr, "", "LANTERN4"},
        {"LANTERN4", "Acme Trading", "Acme Trading", "LANTERN4"},
        {"LANTERN4", "", "", "LANTERN4"},
    };
    for (const Case& c : cases) {
        // Every case starts with neither row, so a row set by an earlier case cannot leak into a
        // later one.
        gCnn->execute(QStringLiteral("DELETE FROM xxPARAM"));
        if (c.custApp) setParam("CUSTAPP", c.custApp);
        if (c.reportHeader) setParam("ReportHeader", c.reportHeader);
        // A new window for each case, so nothing read by the previous case's window carries over.
        frmPrint w;
        buildReport(w, 2, 40);
        // At least two pages, so the per-page check covers more than one page.
        ASSERT_GE(pageCount(w), 2);
        const QStringList lines = companyLines(w);
        for (int p = 0; p < lines.size(); ++p)
            EXPECT_EQ(lines[p], QString::fromUtf8(c.expectedLine))
                << "CUSTAPP " << (c.custApp ? c.custApp : "-") << " page " << p + 1;
        EXPECT_EQ(w.gvCustApp, QString::fromUtf8(c.expectedCustApp));
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// A document that ends with no pages gets no header drawn even with fvHeader set, and nothing is
// logged or shown.
TEST_F(PageAssemblyTest, EmptyDocumentGetsNoHeader) {
    frmPrint w;
    w.ResetPage(15);
    w.fvHeader = QStringLiteral("T");
    w.vsp->startDoc();
    w.vsp->endDoc();
    EXPECT_EQ(pageCount(w), 0);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_FALSE(QFile::exists(gvErrFile));
}

// For this customer code, the SlipRemark text becomes fvSignLine1 upper-cased when the window is
// made, and it is drawn only on the last page, while the title and "頁次:p/n" appear on every page.
TEST_F(PageAssemblyTest, SignatureLinesOnlyOnTheLastPageForSongTao) {
    setParam("CUSTAPP", "松濤");
    setParam("SlipRemark", "approved by: ____  checked: ____");
    frmPrintSign w;
    EXPECT_EQ(w.fvSignLine1, QStringLiteral("APPROVED BY: ____  CHECKED: ____"));
    buildReport(w, 3, 35);
    const int n = pageCount(w);
    ASSERT_EQ(n, 3);
    for (int p = 1; p <= n; ++p) {
        const engine::Page& page = w.vsp->pages()[p - 1];
        EXPECT_EQ(findRun(page.texts, w.fvSignLine1) != nullptr, p == n) << "page " << p;
        EXPECT_TRUE(findRun(page.texts, QString::fromUtf8("頁次:%1/%2").arg(p).arg(n))) << "page " << p;
        EXPECT_TRUE(findRun(page.texts, kTitle)) << "page " << p;
    }

    // The same window is rebuilt after the code changes, so the test expects the customer code to
    // be read again at build time; fvSignLine1 keeps the value taken at construction.
    gCnn->execute(QStringLiteral("DELETE FROM xxPARAM"));
    setParam("CUSTAPP", "other");
    buildReport(w, 3, 35);
    for (int p = 1; p <= pageCount(w); ++p)
        EXPECT_TRUE(findRun(w.vsp->pages()[p - 1].texts, w.fvSignLine1)) << "page " << p;
}

// With no connection the company line falls back to gvCustName without a box, while the failed
// getParamValue call is written to the Big5 error file.
TEST_F(PageAssemblyTest, WithoutConnectionTheHeaderFallsBackQuietly) {
    gCnn.reset();
    frmPrint w;
    buildReport(w, 1, 5);
    ASSERT_EQ(pageCount(w), 1);
    EXPECT_EQ(companyLines(w), QStringList{QString::fromUtf8("Site Name 公司")});
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(big5::decode(readAll(gvErrFile)).contains(QStringLiteral("getParamValue")));
}

} // namespace
