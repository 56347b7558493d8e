// MTL630-report --detail-supp: the lines of one row of the result, as the
// query window's 進貨明細 lists and saves them, on each database.

#include "purchase_summary/headless_report.h"

#include "app/globals.h"
#include "db/schema.h"
#include "platform/core/big5.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "platform/printing/report_dialogs.h"
#include "platform/widgets/grid.h"
#include "platform/widgets/tabs.h"
#include "purchase_summary/purchase_query.h"
#include "purchase_summary/windows/fmMTL630.h"
#include "testing/database/db_fixture.h"
#include "testing/db/odd_codes.h"
#include "testing/db/suite_install.h"
#include "testing/recording_dialogs.h"
#include "testing/xlsx_parts.h"

#include <QBuffer>
#include <QDialog>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using testing_support::readAll;

namespace {

using testing_support::numberCells;
using testing_support::unzipPart;

// One run's outcome: the status runHeadlessReport returned, which stays -1 only until it is set,
// and the UTF-8 text it wrote to standard output and to standard error.
struct Result {
    int status = -1;
    QString out, err;
};

// Each database the test parameter brings gets a new suite schema holding the odd-code lines. The
// globals are reset on the way in and on the way out, so one case's sign-on, connection or
// save-path answer never reaches the next.
class HeadlessDetailTest : public testing_support::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        resetGlobals();
        createDatabase(SchemaKind::Suite, cntStr);
        // These are the same lines the installation below is given, run here on the test's own
        // connection, so the run reads them through --connect.
        exec(cn, QString::fromUtf8(testing_support::kOddCodeLines));
    }
    void TearDown() override {
        // FilesAreWhatTheDetailWindowSaves points the save dialog at fixed files and hands the
        // window this connection through gCnn; both are dropped here.
        engine::setSavePathAsker({});
        gCnn.reset();
        resetGlobals();
        DbTest::TearDown();
    }

    // The period of the fixture on the test's database, then the options.
    Result run(const QStringList& more) {
        // A run uses up the sign-on it finds (the summary tests check that the store's user is
        // empty afterwards), so every run signs on afresh.
        install.signOn();
        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        Result r;
        // The period the odd-code lines fall in, and --connect so the run reads the parameterised
        // database; the case's own options come after these.
        r.status = runHeadlessReport(
            QStringList{"--from", "2000/12/01", "--to", "2000/12/12", "--connect", cntStr} + more, out, err);
        r.out = QString::fromUtf8(out.data());
        r.err = QString::fromUtf8(err.data());
        return r;
    }
    QString path(const QString& name) const { return install.root() + "/" + name; }

    testing_support::SuiteInstall install{testing_support::kOddCodeLines};
    testing_support::RecordingDialogs boxes;
};

// Codes taken exactly as given: a trailing blank, the empty and the NULL item
// code, an item numbered 合計, a supplier code with a trailing blank and the
// empty one; the other criteria narrow the lines; the refusals.
TEST_P(HeadlessDetailTest, LinesOfTheRowTheCodesName) {
    // Each case gives its options and the status expected, and for a Done run the detail sum and
    // the line count that standard output must show.
    const struct {
        const char* name;
        QStringList options;
        int status;
        const char* sum; // what standard output ends with after 明細合計：
        int lines;
    } cases[] = {
        {"supplier", {"--detail-supp", "S1"}, headless::Done, "541.11", 6},
        {"item", {"--detail-supp", "S1", "--detail-item", "X"}, headless::Done, "16.67", 2},
        {"item with a trailing blank",
         {"--detail-supp", "S1", "--detail-item", "X "},
         headless::Done,
         "20.02",
         1},
        {"empty item code", {"--detail-supp", "S1", "--detail-item", ""}, headless::Done, "4.05", 1},
        {"empty item code, joined", {"--detail-supp=S1", "--detail-item="}, headless::Done, "4.05", 1},
        {"NULL item", {"--detail-supp", "S1", "--detail-item-null"}, headless::Done, "0.30", 1},
        {"item numbered 合計", {"--detail-supp", "S1", "--detail-item", "合計"}, headless::Done, "500.07", 1},
        {"supplier with a trailing blank", {"--detail-supp", "S1 "}, headless::Done, "9.99", 2},
        {"empty supplier code", {"--detail-supp", ""}, headless::Done, "0.25", 1},
        {"store range",
         {"--detail-supp", "S1", "--dept-from", "A01", "--dept-to", "A01"},
         headless::Done,
         "541.11",
         6},
        {"no such item", {"--detail-supp", "S1", "--detail-item", "Y"}, headless::NoData, nullptr, 0},
        {"outside the supplier range",
         {"--detail-supp", "S1", "--supp-from", "777", "--supp-to", "777"},
         headless::NoData,
         nullptr,
         0},
        {"with --grid", {"--detail-supp", "S1", "--grid", "g.txt"}, headless::Refused, nullptr, 0},
        {"with --pdf", {"--detail-supp", "S1", "--pdf", "r.pdf"}, headless::Refused, nullptr, 0},
        {"with --mail-to",
         {"--detail-supp", "S1", "--mail-to", "a@example.com", "--csv", "d.csv"},
         headless::Refused,
         nullptr,
         0},
        {"item without supplier", {"--detail-item", "X"}, headless::Refused, nullptr, 0},
        {"NULL item without supplier", {"--detail-item-null"}, headless::Refused, nullptr, 0},
        {"item and NULL item",
         {"--detail-supp", "S1", "--detail-item", "X", "--detail-item-null"},
         headless::Refused,
         nullptr,
         0},
        {"NULL item twice",
         {"--detail-supp", "S1", "--detail-item-null", "--detail-item-null"},
         headless::Refused,
         nullptr,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(c.options);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        // The supplier total line belongs to the summary, so a detail run never prints it,
        // whatever its status.
        EXPECT_FALSE(r.out.contains("進貨總金額")) << r.out.toStdString();
        if (c.status == headless::Done) {
            // Take the item case: standard output must end with the 明細合計 line for 16.67 and hold a
            // 明細筆數 line of 2, and a Done run writes nothing to standard error.
            EXPECT_TRUE(r.out.endsWith(QStringLiteral("\n明細合計：%1\n").arg(c.sum))) << r.out.toStdString();
            EXPECT_TRUE(r.out.contains(QStringLiteral("\n明細筆數：%1\n").arg(c.lines)))
                << r.out.toStdString();
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        } else {
            EXPECT_FALSE(r.out.contains("明細合計")) << r.out.toStdString();
        }
        // NoData gives the catalogue's no-data message. Every refusal names --detail-supp, even
        // where that option is missing, as in the item-without-supplier case.
        if (c.status == headless::NoData) EXPECT_TRUE(r.err.contains(kMsgNoData)) << r.err.toStdString();
        if (c.status == headless::Refused)
            EXPECT_TRUE(r.err.contains("--detail-supp")) << r.err.toStdString();
    }
    // The refused --grid and --pdf cases leave no file behind.
    EXPECT_FALSE(QFile::exists(path("g.txt")));
    EXPECT_FALSE(QFile::exists(path("r.pdf")));
}

// --csv and --xlsx are what the detail window's 存檔 writes for the same row;
// the CSV keeps an amount with a thousands separator in one field, and the
// spreadsheets keep every code as text.
TEST_P(HeadlessDetailTest, FilesAreWhatTheDetailWindowSaves) {
    // A line of supplier 777: its item code -5 must stay text, its price rounds to 1.23, and its
    // amount 1,234.50 needs quoting in the CSV. With the fixture's other 777 lines the sum is
    // 1,251.99, so those lines come to 17.49.
    exec(cn, "INSERT INTO Sin (SInDate, DeptNo, SinNo, ItemNo, SuppNo, STKNo, InQty, InPrice, InAmt) VALUES "
             "('2000/12/08 00:00:00', 'A01', 'P008', 1, '777', '-5', 1000, 1.2345, 1234.5)");
    const QString csv = path("twin.csv"), xlsx = path("twin.xlsx");
    // The run must replace this older file, not add to it, or the byte comparison below fails.
    install.writeBytes(csv, "an earlier file");
    const Result r = run({"--detail-supp", "777", "--csv", csv, "--xlsx", xlsx});
    ASSERT_EQ(r.status, headless::Done) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("已寫入：" + csv)) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("\n明細合計：1,251.99\n")) << r.out.toStdString();

    // the same row's detail in the window, saved by its own button
    gCnn = cn;
    // the criteria a test before ran are not this test's
    QFile::remove(store::fileOf(program::id()));
    // The window queries through gCnn, set above to this database, so it reads the same lines as
    // the headless run.
    fmMTL630 w;
    w.show();
    w.txtDateB->setText("2000/12/01");
    w.txtDateE->setText("2000/12/12");
    // Switching to the result tab runs the query; a refusal would show up in the recorded boxes.
    ASSERT_TRUE(w.tabPage->selectTab(1)) << boxes.lastText().toStdString();
    int total = -1;
    // This loop stops at supplier 777's 合計 row. supplier holds 777's row number after its supplier
    // row and turns -1 at any other supplier row, so no other supplier's total is taken. Example:
    // 777 at row 5, items at 6 and 7, total at 8 gives total = 8.
    for (int r = 1, supplier = -1; r < w.fgList->rows() && total < 0; ++r) {
        const ResultRowKind kind = resultRowKind(w.fgList->table().rowKind(r));
        if (kind == RowSupplier) supplier = w.fgList->textMatrix(r, ColSuppNo) == "777" ? r : -1;
        if (kind == RowTotal && supplier > 0) total = r;
    }
    ASSERT_GT(total, 0);
    // The total row is one of the supplier's own rows, so the detail holds every line of 777.
    w.showDetail(total);
    ASSERT_TRUE(w.detailWindow() && w.detailWindow()->isVisible()) << boxes.lastText().toStdString();
    EXPECT_EQ(w.detailWindow()->txtDetailAmt->text(), "1,251.99");
    for (const QString& name : {QStringLiteral("window.csv"), QStringLiteral("window.xlsx")}) {
        QString saved = path(name);
        // The asker answers the save dialog with this file name, first .csv and then .xlsx, so 存檔
        // writes without a dialog; TearDown clears it.
        engine::setSavePathAsker([saved](QWidget*, const QString&, const QString&) { return saved; });
        w.detailWindow()->cmdDetailSave_Click();
    }
    w.detailWindow()->reject();

    const QByteArray window = readAll(path("window.csv"));
    ASSERT_FALSE(window.isEmpty()) << boxes.lastText().toStdString();
    // The headless CSV, written over the earlier file, must equal the window's CSV byte for byte.
    EXPECT_EQ(readAll(csv), window);
    const QString text = big5::decode(window);
    EXPECT_TRUE(text.startsWith("進貨日期,進貨單號,門市,物料編號,數量,單價,金額\r\n")) << text.toStdString();
    // The expected row: slip P008, store A01, item -5 as written, quantity 1000, price 1.2345
    // rounded to 1.23, and the amount quoted because it holds a separator.
    EXPECT_TRUE(text.contains(",P008,A01,-5,1000,1.23,\"1,234.50\"\r\n")) << text.toStdString();

    for (const QString& file : {xlsx, path("window.xlsx")}) {
        SCOPED_TRACE(file.toStdString());
        const QString sheet = unzipPart(file, "xl/worksheets/sheet1.xml");
        ASSERT_FALSE(sheet.isEmpty());
        // By the CSV's column order, columns B to D hold slip number, store and item code; none of
        // them may be a number cell.
        for (const char* codeColumn : {"B", "C", "D"})
            EXPECT_EQ(numberCells(sheet, codeColumn), QStringList()) << codeColumn;
        EXPECT_EQ(numberCells(sheet, "G").size(), 4) << "the amounts stay numbers";
        const QString strings = unzipPart(file, "xl/sharedStrings.xml");
        // Codes that would lose their sign or their leading zeros as numbers must sit in the
        // shared strings as text.
        for (const char* code : {"<t>-5</t>", "<t>12345</t>", "<t>00123</t>"})
            EXPECT_TRUE(strings.contains(code)) << code;
    }
    // No failure box came from the window's query, its detail or its saves.
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

MTL_INSTANTIATE_DB_TEST(HeadlessDetailTest);

} // namespace
