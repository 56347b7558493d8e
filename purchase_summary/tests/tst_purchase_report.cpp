// The purchase report laid out in the preview window's kind of document, with the stored
// parameters of its page header read from a real database.
#include "purchase_summary/purchase_report.h"

#include "app/globals.h"
#include "db/connect.h"
#include "db/schema.h"
#include "platform/core/program.h"
#include "platform/document/grid_table.h"
#include "purchase_summary/purchase_query.h"
#include "report/report_document.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QFile>

#include <gtest/gtest.h>

using testing_support::RecordingDialogs;
using testing_support::TempInstall;

namespace {

class PurchaseReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        gvErrFile = install.log() + "/MTL630.ERR";
        gvLogFile = install.log() + "/MTL630.LOG";
        gvCustName = QStringLiteral("Site Name 公司");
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

    TempInstall install;
    RecordingDialogs boxes;
};

// A result grid of blocks of item rows, as the purchase query fills it.
void fillResultGrid(GridTable& grid, int blocks, int rowsPerBlock) {
    prepareResultGrid(grid);
    for (int b = 1; b <= blocks; ++b) {
        int r = grid.rows();
        grid.setRows(r + 1);
        grid.setTextMatrix(r, ColSuppNo, QStringLiteral("S%1").arg(b, 3, 10, QLatin1Char('0')));
        grid.setTextMatrix(r, ColSuppName, QString::fromUtf8("供應商%1").arg(b));
        grid.setRowData(r, kStartMark);
        grid.setRowKind(r, RowSupplier);
        for (int i = 1; i <= rowsPerBlock; ++i) {
            r = grid.rows();
            grid.setRows(r + 1);
            grid.setRowKind(r, RowItem);
            const QStringList cells{QStringLiteral("V%1-%2").arg(b).arg(i),
                                    QStringLiteral("S%1").arg(i),
                                    QString::fromUtf8("品名%1").arg(i),
                                    QString::fromUtf8("個"),
                                    QStringLiteral("1,234.00"),
                                    QString::number(i),
                                    QStringLiteral("5,678.00")};
            for (int c = 0; c < cells.size(); ++c)
                grid.setTextMatrix(r, ColSuppStkNo + c, cells[c]);
        }
    }
}

// The body of the purchase report as the program lays it out: the lines in
// their order, the store line before every block, and the line store holding
// all of it but the supplier range and the grand total.
TEST_F(PurchaseReportTest, PurchaseReportLinesStoreLinePerBlockAndWhatTheStoreLeavesOut) {
    PrintDocument w;
    ReportFields f;
    f.dateB = QStringLiteral("2000/12/01");
    f.dateE = QStringLiteral("2000/12/12");
    f.glcom1 = QStringLiteral("A01");
    f.glcomName1 = QString::fromUtf8("總公司01");
    f.glcom2 = QStringLiteral("A09");
    f.glcomName2 = QString::fromUtf8("九號店");
    f.suppNo1 = QStringLiteral("S001");
    f.suppNo2 = QStringLiteral("S999");
    GridTable grid;
    fillResultGrid(grid, 2, 2);
    grid.setTextMatrix(1, ColSuppName, QString::fromUtf8("A|B;C 公司")); // separators in a stored name
    grid.setTextMatrix(2, ColStkName, QString::fromUtf8("品|名;"));
    ::buildPurchaseReport(w, grid, f, QStringLiteral("99.00"));
    ASSERT_EQ(w.vsp->pageCount(), 1);
    // saved files are named for the title and the period
    EXPECT_EQ(w.defaultFileName(), QString::fromUtf8("廠商進貨總表_20001201-20001212"));

    const QString store = QString::fromUtf8("店別部門 ：A01 總公司01 - A09 九號店");
    const QString heading1 = QString::fromUtf8("進貨廠商：S001 - A|B;C 公司");
    const QString heading2 = QString::fromUtf8("進貨廠商：S002 - 供應商2");
    QStringList body; // the paragraphs of the body, in the order printed
    for (const engine::TextRun& run : w.vsp->pages()[0].texts)
        if (run.font.size == 10) body << run.text;
    const QStringList expectedBody{QString::fromUtf8("列印期間：2000/12/01 至 2000/12/12"),
                                   QString::fromUtf8("廠商 ：S001 - S999"),
                                   store,
                                   heading1,
                                   store,
                                   heading2,
                                   QString::fromUtf8("進貨總金額：99.00")};
    EXPECT_EQ(body, expectedBody);
    // inside a table cell the separators stand in their full-width form
    QStringList cells;
    for (const engine::TableCell& cell : w.vsp->pages()[0].cells)
        cells << cell.lines.join(QString());
    EXPECT_TRUE(cells.contains(QString::fromUtf8("品｜名；")));

    QStringList stored;
    for (const QStringList& row : w.lineStoreRows())
        stored << row.join(QLatin1Char('|'));
    const QString rest(8, QLatin1Char('|'));
    const QString empty14(14, QLatin1Char('|'));
    const QString headings =
        QString::fromUtf8("廠商料號|物料代號|物   料   名   稱|單  位|單    價|進貨數量|金  額") + rest;
    const QStringList expectedStore{
        QString::fromUtf8("列印期間：2000/12/01 至 2000/12/12") + empty14,
        store + empty14,
        heading1 + empty14, // whole, in one cell
        headings,
        QString::fromUtf8("V1-1|S1|品｜名；|個|1,234.00|1|5,678.00") + rest,
        QString::fromUtf8("V1-2|S2|品名2|個|1,234.00|2|5,678.00") + rest,
        store + empty14,
        heading2 + empty14,
        headings,
        QString::fromUtf8("V2-1|S1|品名1|個|1,234.00|1|5,678.00") + rest,
        QString::fromUtf8("V2-2|S2|品名2|個|1,234.00|2|5,678.00") + rest,
    };
    EXPECT_EQ(stored, expectedStore);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    // the next report starts without the period
    w.ResetPage(2);
    EXPECT_EQ(w.defaultFileName(), QString::fromUtf8("廠商進貨總表"));
}

// The flat table carries the supplier on every row, the total rows of each
// supplier and the grand total last, the cells as the grid holds them; each
// row's kind in a column of its own, from the grid row's kind: an item
// numbered 合計 is an item, and a total row holds no item code.
TEST_F(PurchaseReportTest, FlatTableHasTheSupplierOnEveryRowAndTheGrandTotalLast) {
    GridTable grid;
    prepareResultGrid(grid);
    auto add = [&](const QStringList& cells, int kind, const QString& mark = {}) {
        grid.appendRow(cells, mark.isEmpty() ? QVariant() : QVariant(mark), kind);
    };
    const QString total = QString::fromUtf8("合計");
    add({"S001", QString::fromUtf8("甲公司")}, RowSupplier, kStartMark);
    add({"", "", "V1", "001", QString::fromUtf8("螺絲"), QString::fromUtf8("個"), "1,234.00", "10",
         "12,340.00"},
        RowItem);
    add({"", "", "V2", total, QString::fromUtf8("總成"), QString::fromUtf8("組"), "3.00", "1", "3.00"},
        RowItem);
    add({"", "", "", total, "", "", "", "11", "12,343.00"}, RowTotal);
    add({"", ""}, RowSupplier | kNullCodeRow, kStartMark);
    add({"", "", "V9", "", QString::fromUtf8("螺帽"), QString::fromUtf8("包"), "0.50", "-3", "-1.50"},
        RowItem | kNullCodeRow);
    add({"", "", "", total, "", "", "", "-3", "-1.50"}, RowTotal | kNullCodeRow);

    PrintDocument w;
    ReportFields f;
    f.dateB = QStringLiteral("2026/11/01");
    f.dateE = QStringLiteral("2026/11/30");
    ::buildPurchaseReport(w, grid, f, QStringLiteral("12,341.50"));
    const QString item = QString::fromUtf8("品項");
    const QList<QStringList> expected{
        kFlatHeadings,
        {item, "S001", QString::fromUtf8("甲公司"), "V1", "001", QString::fromUtf8("螺絲"),
         QString::fromUtf8("個"), "1,234.00", "10", "12,340.00"},
        {item, "S001", QString::fromUtf8("甲公司"), "V2", total, QString::fromUtf8("總成"),
         QString::fromUtf8("組"), "3.00", "1", "3.00"},
        {total, "S001", QString::fromUtf8("甲公司"), "", "", "", "", "", "11", "12,343.00"},
        {item, "", "", "V9", "", QString::fromUtf8("螺帽"), QString::fromUtf8("包"), "0.50", "-3", "-1.50"},
        {total, "", "", "", "", "", "", "", "-3", "-1.50"},
        {QString::fromUtf8("總計"), "", "", "", "", "", "", "", "", "12,341.50"},
    };
    EXPECT_EQ(w.flatTable, expected);
    EXPECT_EQ(w.flatTextColumns, kFlatTextColumns);
    EXPECT_EQ(w.lineStoreTextColumns, kLineStoreTextColumns);
    EXPECT_EQ(w.defaultFileName(), QString::fromUtf8("廠商進貨總表_20261101-20261130"));
    w.ResetPage(2);
    EXPECT_TRUE(w.flatTable.isEmpty());
    EXPECT_TRUE(w.lineStoreTextColumns.isEmpty());
}

// A run that needs one part of the report gets that part exactly as the
// whole document has it and nothing of the other: the pages with their texts
// and cells, or the line store, its file and the flat table. Several pages,
// so that the page header and footer of each are compared too.
TEST_F(PurchaseReportTest, EachPartAloneEqualsThatPartOfTheWholeReport) {
    ReportFields f;
    f.dateB = QStringLiteral("2026/11/01");
    f.dateE = QStringLiteral("2026/11/30");
    f.glcom1 = QStringLiteral("A01");
    f.glcom2 = QStringLiteral("A09");
    GridTable grid;
    fillResultGrid(grid, 12, 9);
    const QString total = QStringLiteral("61,326.00");
    PrintDocument whole;
    ::buildPurchaseReport(whole, grid, f, total);
    ASSERT_GT(whole.vsp->pageCount(), 2);
    const QString wholeCsv = install.root() + "/whole.csv";
    ASSERT_TRUE(whole.writeLineStoreFile(wholeCsv).isEmpty());

    const struct {
        const char* name;
        ReportParts parts;
        bool pages, lines;
    } cases[] = {
        {"pages and lines", ReportParts::PagesAndLines, true, true},
        {"pages alone", ReportParts::Pages, true, false},
        {"lines alone", ReportParts::Lines, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintDocument part;
        ::buildPurchaseReport(part, grid, f, total, c.parts);
        if (c.pages) {
            ASSERT_EQ(part.vsp->pageCount(), whole.vsp->pageCount());
            for (int p = 0; p < whole.vsp->pageCount(); ++p) {
                EXPECT_EQ(part.vsp->pages()[size_t(p)].readingLines(),
                          whole.vsp->pages()[size_t(p)].readingLines())
                    << "page " << p + 1;
                EXPECT_EQ(part.vsp->pages()[size_t(p)].allText(), whole.vsp->pages()[size_t(p)].allText())
                    << "page " << p + 1;
            }
        } else {
            EXPECT_EQ(part.vsp->pageCount(), 0);
        }
        if (c.lines) {
            EXPECT_EQ(part.lineStoreRows(), whole.lineStoreRows());
            EXPECT_EQ(part.flatTable, whole.flatTable);
            EXPECT_EQ(part.lineStoreTextColumns, kLineStoreTextColumns);
            const QString csv = install.root() + "/part.csv";
            ASSERT_TRUE(part.writeLineStoreFile(csv).isEmpty());
            QFile a(wholeCsv), b(csv);
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            EXPECT_EQ(b.readAll(), a.readAll());
        } else {
            EXPECT_EQ(part.fgList->rows(), 0);
            EXPECT_TRUE(part.flatTable.isEmpty());
        }
        EXPECT_EQ(part.defaultFileName(), whole.defaultFileName());
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

} // namespace
