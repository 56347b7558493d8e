#include "purchase_summary/purchase_query.h"
#include "purchase_summary/query_run.h"

#include "app/globals.h"
#include "app/logs.h"
#include "business/lookups.h"
#include "db/connect.h"
#include "db/schema.h"
#include "db/summary.h"
#include "platform/document/grid_table.h"
#include "testing/database/db_fixture.h"
#include "testing/db/odd_codes.h"
#include "testing/printers.h"
#include "testing/recording_dialogs.h"

#include <QCoreApplication>
#include <QDate>
#include <QMetaMethod>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using testing_support::DbTest;
using testing_support::RecordingDialogs;

// Suppliers, items and slip lines with the cases the summary has to get right:
// an item and a supplier without master record, a zero quantity, returns, a
// supplier name holding "|" and ",", lines with a time of day on the last day
// of the period, and lines just outside the period and the store range.
const char* const kData = R"SQL(
INSERT INTO Supp (SuppNo, SuppName) VALUES ('S001', '甲供應商');
INSERT INTO Supp (SuppNo, SuppName) VALUES ('S002', 'O''Brien 五金|行,公司');
INSERT INTO Supp (SuppNo, SuppName) VALUES ('S003', '無進貨廠商');
INSERT INTO STK (STKNo, STKNo_S, STKName, STKDscp, Unit, buyprice) VALUES ('A001', 'SP-1', '螺絲', ' M6', '個', 10);
INSERT INTO STK (STKNo, STKNo_S, STKName, STKDscp, Unit, buyprice) VALUES ('A002', 'SP-2', '螺帽', NULL, '包', 5);
INSERT INTO STK (STKNo, STKNo_S, STKName, STKDscp, Unit, buyprice) VALUES ('A003', NULL, '墊片', '', '盒', 1);
INSERT INTO Corp (CompNo, CompSName, DeptNo) VALUES ('A01', '總公司', '01');
INSERT INTO Corp (CompNo, CompSName, DeptNo) VALUES ('A02', '台北店', NULL);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/01 00:00:00', 'A01', 'S001', 'A001', 3, 100);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/05 09:10:00', 'A02', 'S001', 'A002', 3, -100);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/12 15:30:00', 'A01', 'S001', 'A003', 0, 50);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/02 00:00:00', 'A01', 'S002', 'Z999', 2, 1234.6);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/03 00:00:00', 'A02', 'S005', 'A001', 1.5, 15.5);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/06 00:00:00', 'A02', 'S005', 'A001', -0.5, -5);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/13 00:00:00', 'A01', 'S001', 'A001', 100, 1000);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/11/30 23:59:59', 'A01', 'S001', 'A001', 100, 1000);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/04 00:00:00', 'B01', 'S003', 'A001', 7, 70)
)SQL";

using Rows = QList<QStringList>;

class PurchaseQueryTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return; // no database to work on
        resetGlobals();
        createDatabase(SchemaKind::Suite, cntStr);
        exec(cn, QString::fromUtf8(kData));
        gCnn = cn;
        SetDBType(cn);
        gvCalendar = "YYYY/MM/DD";
        gvDateSep = "/";
        gvAmtFmt = "#,##0.00";
        prepareResultGrid(grid);
    }
    void TearDown() override {
        gCnn.reset();
        DbTest::TearDown();
    }

    Rows gridRows() const {
        Rows rows;
        for (int r = 1; r < grid.rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid.cols(); ++c)
                cells << grid.textMatrix(r, c);
            cells << grid.rowData(r).toString();
            rows << cells;
        }
        return rows;
    }

    PurchaseCriteria period(const QString& from = "2000/12/01", const QString& to = "2000/12/12") {
        PurchaseCriteria c;
        c.dateB = from;
        c.dateE = to;
        return c;
    }

    void addMessyData();

    GridTable grid;
    RecordingDialogs boxes;
};

TEST_P(PurchaseQueryTest, TotalsPerSupplierAndItemWithEveryEdgeCase) {
    const QString total = queryData(period(), grid);
    const Rows expected = {
        {"S001", "甲供應商", "", "", "", "", "", "", "", "START"},
        {"", "", "SP-1", "A001", "螺絲 M6", "個", "33.33", "3", "100.00", ""},
        {"", "", "SP-2", "A002", "螺帽", "包", "-33.34", "3", "-100.00", ""},
        {"", "", "", "A003", "墊片", "盒", "0", "0", "50.00", ""},
        {"", "", "", "合計", "", "", "", "6", "50.00", ""},
        {"S002", "O'Brien 五金|行,公司", "", "", "", "", "", "", "", "START"},
        {"", "", "", "Z999", "", "", "617.30", "2", "1,234.60", ""},
        {"", "", "", "合計", "", "", "", "2", "1,234.60", ""},
        {"S003", "無進貨廠商", "", "", "", "", "", "", "", "START"},
        {"", "", "SP-1", "A001", "螺絲 M6", "個", "10.00", "7", "70.00", ""},
        {"", "", "", "合計", "", "", "", "7", "70.00", ""},
        {"S005", "", "", "", "", "", "", "", "", "START"},
        {"", "", "SP-1", "A001", "螺絲 M6", "個", "10.50", "1", "10.50", ""},
        {"", "", "", "合計", "", "", "", "1", "10.50", ""},
    };
    EXPECT_EQ(gridRows(), expected);
    EXPECT_EQ(total, "1,365.10");
    EXPECT_EQ(grid.textMatrix(0, 4), "物    料    名   稱");
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_P(PurchaseQueryTest, RangesOfStoresAndSuppliers) {
    PurchaseCriteria c = period();
    c.glcom1 = "A01";
    c.glcom2 = "A01";
    c.suppNo1 = "S001";
    c.suppNo2 = " S001 ";
    EXPECT_EQ(queryData(c, grid), "150.00");
    const Rows expected = {
        {"S001", "甲供應商", "", "", "", "", "", "", "", "START"},
        {"", "", "SP-1", "A001", "螺絲 M6", "個", "33.33", "3", "100.00", ""},
        {"", "", "", "A003", "墊片", "盒", "0", "0", "50.00", ""},
        {"", "", "", "合計", "", "", "", "3", "150.00", ""},
    };
    EXPECT_EQ(gridRows(), expected);
}

TEST_P(PurchaseQueryTest, AmountFormatRoundsShownValuesButNotTheTotal) {
    gvAmtFmt = "#,##0";
    PurchaseCriteria c = period();
    c.suppNo1 = "S002";
    c.suppNo2 = "S005";
    EXPECT_EQ(queryData(c, grid), "1,315");
    EXPECT_EQ(grid.textMatrix(2, ColAmt), "1,235");
    EXPECT_EQ(grid.textMatrix(8, ColAmt), "11");
    gvAmtFmt = "";
    EXPECT_EQ(queryData(c, grid), "1315.1");
    EXPECT_EQ(grid.textMatrix(2, ColPrice), "617.3");
}

TEST_P(PurchaseQueryTest, MissingPeriodIsRefusedWithAMessageBox) {
    queryData(period(), grid);
    for (const auto& [from, to] : {std::pair<QString, QString>{"", "2000/12/12"}, {"2000/12/01", ""}}) {
        boxes.clear();
        EXPECT_TRUE(queryData(period(from, to), grid).isNull());
        EXPECT_EQ(grid.rows(), 1);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].text, "進貨期間一定要輸入");
        EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::Error);
    }
}

TEST_P(PurchaseQueryTest, BlankDateLeavesThatSideOpenAndBadDateMatchesNothing) {
    PurchaseCriteria c = period("   ", "2000/12/12");
    queryData(c, grid);
    EXPECT_EQ(grid.textMatrix(5, ColAmt), "1,050.00"); // the line of 2000/11/30 counts
    EXPECT_TRUE(queryData(period("2000/02/30", "2000/12/12"), grid).isNull());
    EXPECT_EQ(grid.rows(), 1);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_P(PurchaseQueryTest, HostileCriteriaChangeNoStatement) {
    for (const QString& text : {QString("S001' OR '1'='1"), QString("x'; DELETE FROM Sin; --"), QString("%"),
                                QString("/* */'"), QString(5000, QChar('9')), QString("\\'")}) {
        PurchaseCriteria c = period();
        c.suppNo1 = text;
        c.suppNo2 = text;
        c.glcom1 = text;
        EXPECT_TRUE(queryData(c, grid).isNull()) << text.left(30).toStdString();
        EXPECT_EQ(grid.rows(), 1);
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
    auto rs = cn->execute("SELECT COUNT(*) FROM Sin");
    EXPECT_EQ(rs->text(0), "9");
}

TEST_P(PurchaseQueryTest, ConditionTextAndTheWholeEndDay) {
    PurchaseCriteria c = period();
    c.glcom1 = "A01";
    c.glcom2 = "A09";
    c.suppNo1 = "S001";
    c.suppNo2 = "S999";
    EXPECT_EQ(
        purchaseCondition(c),
        " Where 1 = 1   and SInDate >= '2000/12/01 00:00:00'   and SInDate < '2000/12/13 00:00:00'"
        "   and DeptNo  >= 'A01'   and DeptNo   <= 'A09'   and SuppNo  >= 'S001'   and  SuppNo    <= 'S999'");
    EXPECT_EQ(purchaseCondition(period("2000/02/30", "abc")),
              " Where 1 = 1   and SInDate >= NULL   and SInDate < NULL");
    // the last day of a month and of a year
    EXPECT_TRUE(
        purchaseCondition(period("2000/02/01", "2000/02/29")).endsWith("SInDate < '2000/03/01 00:00:00'"));
    EXPECT_TRUE(
        purchaseCondition(period("2000/12/01", "2000/12/31")).endsWith("SInDate < '2001/01/01 00:00:00'"));
}

// A slip stamped in the last second of the end day, with a fraction of a
// second as PostgreSQL keeps it (now() writes them), belongs to the period;
// one at midnight of the next day does not.
TEST_P(PurchaseQueryTest, TheLastSecondOfTheEndDayCountsWithItsFraction) {
    exec(cn, "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) "
             "VALUES ('2000/12/12 23:59:59.5', 'A01', 'S003', 'A002', 1, 0.25)");
    if (isPostgres()) {
        auto rs = cn->execute("SELECT COUNT(*) FROM Sin WHERE SInDate > '2000/12/12 23:59:59' "
                              "AND SInDate < '2000/12/13 00:00:00'");
        ASSERT_EQ(rs->text(0), "1"); // the fraction is kept
    }
    PurchaseCriteria c = period();
    c.suppNo1 = c.suppNo2 = "S003";
    EXPECT_EQ(queryData(c, grid), "70.25");
    const Rows expected = {
        {"S003", "無進貨廠商", "", "", "", "", "", "", "", "START"},
        {"", "", "SP-1", "A001", "螺絲 M6", "個", "10.00", "7", "70.00", ""},
        {"", "", "SP-2", "A002", "螺帽", "包", "0.25", "1", "0.25", ""},
        {"", "", "", "合計", "", "", "", "8", "70.25", ""},
    };
    EXPECT_EQ(gridRows(), expected);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

TEST_P(PurchaseQueryTest, MinguoDatesInTheFields) {
    gvCalendar = "CC/MM/DD";
    EXPECT_EQ(queryData(period("89/12/01", "89/12/12"), grid), "1,365.10");
}

TEST_P(PurchaseQueryTest, FailingStatementIsReportedAndKeepsRowsSoFar) {
    exec(cn, "DROP TABLE STK");
    EXPECT_EQ(queryData(period(), grid), "1,365.10");
    EXPECT_EQ(grid.textMatrix(2, ColStkName), "");
    ASSERT_FALSE(boxes.boxes.isEmpty());
    // the item lookups report under their own label and give empty names
    EXPECT_TRUE(boxes.boxes[0].text.contains("(fmMTL210_GetSTKDscp)"));
    exec(cn, "DROP TABLE Sin");
    boxes.clear();
    EXPECT_TRUE(queryData(period(), grid).isNull());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("(fmMTL630_QryData)"));
    EXPECT_EQ(grid.rows(), 1);
}

// PostgreSQL's summary statement runs with room for its hash table, and the
// session's own work_mem stands before and after it, after a failure too.
TEST_P(PurchaseQueryTest, SummaryStatementRunsWithItsOwnWorkMemAndLeavesTheSessionsAlone) {
    if (!isPostgres()) GTEST_SKIP() << "work_mem is PostgreSQL's";
    // every line the summary reads notes the setting it is read under
    exec(cn, "CREATE TABLE SeenWorkMem (Setting varchar(20));\n"
             "CREATE FUNCTION noteWorkMem() RETURNS boolean LANGUAGE sql VOLATILE AS "
             "$$ INSERT INTO SeenWorkMem VALUES (current_setting('work_mem')); SELECT true $$;\n"
             "ALTER TABLE Sin RENAME TO SinLines;\n"
             "CREATE VIEW Sin AS SELECT * FROM SinLines WHERE noteWorkMem();\n"
             "SET work_mem = '5MB'");
    auto setting = [&](const QString& statement) {
        auto rs = cn->execute(statement);
        QStringList values;
        for (; !rs->eof(); rs->moveNext())
            values << rs->text(0);
        return values;
    };
    EXPECT_EQ(queryData(period(), grid), "1,365.10");
    EXPECT_EQ(setting("SELECT DISTINCT Setting FROM SeenWorkMem"), QStringList{"32MB"});
    EXPECT_EQ(setting("SHOW work_mem"), QStringList{"5MB"});

    exec(cn, "DROP VIEW Sin");
    EXPECT_TRUE(queryData(period(), grid).isNull());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("(fmMTL630_QryData)"));
    EXPECT_EQ(setting("SHOW work_mem"), QStringList{"5MB"});
}

TEST_P(PurchaseQueryTest, AmountThatIsNoNumberFailsNamingSupplierAndItem) {
    const QString bad = isPostgres() ? "'NaN'" : "9e999";
    exec(cn, "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/08 00:00:00', "
             "'A01', 'S002', 'A002', 1, " +
                 bad + ")");
    for (QueryPlan plan : {QueryPlan::Combined, QueryPlan::PerSupplier}) {
        boxes.clear();
        EXPECT_TRUE(queryData(period(), grid, plan).isEmpty());
        ASSERT_EQ(boxes.boxes.size(), 1);
        const QString text = boxes.boxes[0].text;
        EXPECT_TRUE(text.contains("(fmMTL630_QryData)")) << text.toStdString();
        EXPECT_TRUE(text.contains("廠商 S002") && text.contains("料號 A002")) << text.toStdString();
    }
}

// Amounts beyond what a total holds (a float8 column on PostgreSQL, a REAL on
// SQLite) fail naming where they are, as amounts that are no number do: one
// line alone, and two suppliers whose totals only overflow together.
TEST_P(PurchaseQueryTest, AmountTooLargeFailsNamingSupplierAndItem) {
    if (isPostgres()) exec(cn, "ALTER TABLE Sin ALTER COLUMN InAmt TYPE float8");
    struct Case {
        const char* lines; // (SuppNo, STKNo, InAmt) of lines on 2000/12/08
        const char* place;
    };
    const Case cases[] = {
        {"('S002', 'A002', 1e308)", "廠商 S002 料號 A002"},
        {"('S002', 'A002', 5e14), ('S003', 'A002', 5e14)", "廠商 S003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        exec(cn, "DELETE FROM Sin WHERE SInDate = '2000/12/08 00:00:00'");
        QString values = QString::fromUtf8(c.lines);
        values.replace("('", "('2000/12/08 00:00:00', 'A01', 1, '");
        exec(cn, "INSERT INTO Sin (SInDate, DeptNo, InQty, SuppNo, STKNo, InAmt) VALUES " + values);
        for (QueryPlan plan : {QueryPlan::Combined, QueryPlan::PerSupplier}) {
            boxes.clear();
            EXPECT_TRUE(queryData(period(), grid, plan).isNull());
            ASSERT_EQ(boxes.boxes.size(), 1);
            const QString text = boxes.boxes[0].text;
            EXPECT_TRUE(text.contains("(fmMTL630_QryData)")) << text.toStdString();
            EXPECT_TRUE(text.contains("進貨金額超出範圍")) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.place))) << text.toStdString();
            EXPECT_EQ(grid.rows(), 1);
        }
    }
}

// The item statement of the second supplier fails after the first
// supplier's block is in the grid: the grid goes back to its header, so that
// no partial result is shown or printed, and no total is given; nor do the
// rows of the query before it stay. Sin becomes a view whose item number
// cannot be computed for S002 (an integer overflow on both databases), which
// only the item statement reads.
TEST_P(PurchaseQueryTest, FailureAfterTheFirstBlockLeavesTheHeaderAlone) {
    ASSERT_FALSE(queryData(period(), grid, QueryPlan::PerSupplier).isNull());
    exec(cn,
         "ALTER TABLE Sin RENAME TO SinLines;\n"
         "CREATE VIEW Sin AS SELECT SInDate, DeptNo, SuppNo, InQty, InAmt, "
         "CASE WHEN SuppNo = 'S002' THEN CAST(abs(-9223372036854775807 + 3 - length(SuppNo)) AS VARCHAR(30)) "
         "ELSE STKNo END AS STKNo FROM SinLines");
    bool failed = false;
    EXPECT_TRUE(queryData(period(), grid, QueryPlan::PerSupplier, nullptr, &failed).isNull());
    EXPECT_TRUE(failed);
    ASSERT_EQ(boxes.boxes.size(), 1) << boxes.lastText().toStdString();
    EXPECT_TRUE(boxes.boxes[0].text.contains("(fmMTL630_QryData)"));
    EXPECT_EQ(gridRows(), Rows{});
    EXPECT_EQ(grid.textMatrix(0, ColStkName), "物    料    名   稱");
}

// Codes with blanks around them, in other letter case, empty or NULL, and
// enough suppliers and items for the names to be read table by table.
void PurchaseQueryTest::addMessyData() {
    QStringList s;
    for (int i = 0; i < 70; ++i)
        s << QString("INSERT INTO Supp (SuppNo, SuppName) VALUES ('M%1', '廠商%1')")
                 .arg(i, 3, 10, QChar('0'));
    for (int i = 0; i < 90; ++i)
        s << QString("INSERT INTO STK (STKNo, STKNo_S, STKName, Unit) VALUES ('B%1', 'X%1', '品%1', '個')")
                 .arg(i, 3, 10, QChar('0'));
    for (int i = 0; i < 400; ++i)
        s << QString("INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES "
                     "('2000/12/%1 08:00:00', 'A01', 'M%2', 'B%3', %4, %5)")
                 .arg(1 + i % 12, 2, 10, QChar('0'))
                 .arg(i % 70, 3, 10, QChar('0'))
                 .arg(i * 7 % 90, 3, 10, QChar('0'))
                 .arg(i % 5)
                 .arg(QString::number(i * 13.37 - 500, 'f', 2));
    s << "INSERT INTO STK (STKNo, STKNo_S, STKName, Unit) VALUES ('A009 ', 'PAD', '尾空白', '個')";
    // supplier codes that only one statement per supplier reads right, in store A02
    for (const char* supp : {"'S001 '", "' S002'", "'s001'", "''", "NULL"})
        s << QString("INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES "
                     "('2000/12/07 00:00:00', 'A02', %1, 'A001', 2, 20.5)")
                 .arg(supp);
    // item codes with blanks, other case, empty and NULL, in store A01
    for (const char* item : {"' A001'", "'A001 '", "NULL", "''", "'a001'", "'A009'", "'A009 '"})
        s << QString("INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES "
                     "('2000/12/07 00:00:00', 'A01', 'M001', %1, 2, 20.5)")
                 .arg(item);
    cn->beginTrans();
    exec(cn, s.join(";\n"));
    cn->commitTrans();
}

TEST_P(PurchaseQueryTest, CombinedReadingGivesTheSameGridAsOneStatementPerSupplier) {
    addMessyData();
    // with the awkward supplier codes in range, without them, and a supplier range
    QList<PurchaseCriteria> cases{period(), period("   ", "2000/12/12"), period()};
    cases.last().glcom1 = cases.last().glcom2 = "A01";
    cases.append(period("2000/12/05", "2000/12/07"));
    cases.last().suppNo1 = "M010";
    cases.last().suppNo2 = "S001";
    for (const PurchaseCriteria& c : cases) {
        const QString reference = queryData(c, grid, QueryPlan::PerSupplier);
        const Rows referenceRows = gridRows();
        ASSERT_GT(referenceRows.size(), 10);
        QueryPlan used = QueryPlan::PerSupplier;
        EXPECT_EQ(queryData(c, grid, QueryPlan::Auto, &used), reference);
        EXPECT_EQ(gridRows(), referenceRows) << c.glcom1.toStdString() << c.suppNo1.toStdString();
        EXPECT_EQ(used, QueryPlan::Combined);
    }
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

// An older database whose master tables do not keep codes unique: the join
// gives an item line once per row holding its code. The line counts once and
// its names are the lookups', as with one statement per supplier, also when
// its rows are already in the grid when the second row comes.
TEST_P(PurchaseQueryTest, CodesHeldTwiceInTheMasterTablesCountOnce) {
    const QString total = queryData(period(), grid, QueryPlan::PerSupplier);
    ASSERT_FALSE(total.isEmpty());
    for (const char* table : {"Supp", "STK"})
        exec(cn, QString("CREATE TABLE %1_copy AS SELECT * FROM %1;\nDROP TABLE %1;\n"
                         "ALTER TABLE %1_copy RENAME TO %1")
                     .arg(table));
    exec(cn, "INSERT INTO Supp (SuppNo, SuppName) VALUES ('S001', '甲供應商二');\n"
             "INSERT INTO STK (STKNo, STKNo_S, STKName, Unit) VALUES ('A002', 'SP-9', '螺帽二', '箱');\n"
             "INSERT INTO STK (STKNo, STKNo_S, STKName, Unit) VALUES ('A003', 'SP-8', '墊片二', '箱')");
    EXPECT_EQ(queryData(period(), grid, QueryPlan::PerSupplier), total);
    const Rows reference = gridRows();
    QueryPlan used = QueryPlan::PerSupplier;
    EXPECT_EQ(queryData(period(), grid, QueryPlan::Auto, &used), total);
    EXPECT_EQ(used, QueryPlan::Combined);
    EXPECT_EQ(gridRows(), reference);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

// Whoever watches a query learns of the suppliers one by one, of how many
// there may be (the supplier table's count until the reading knows better,
// never fewer than read); a cancel between two suppliers stops the query
// there in either reading, also where no statement is left to interrupt.
TEST_P(PurchaseQueryTest, ProgressCountsSuppliersAndACancelStopsBetweenThem) {
    const QString reference = queryData(period(), grid);
    const Rows referenceRows = gridRows();
    const struct {
        QueryPlan plan;
        int firstRead; // the one pass says how many may come before it reads
        int firstOf;
    } plans[] = {{QueryPlan::Combined, 0, 3}, {QueryPlan::PerSupplier, 1, 4}};
    for (const auto& p : plans) {
        SCOPED_TRACE(int(p.plan));
        QList<std::pair<int, int>> seen;
        EXPECT_EQ(runPurchaseQuery(period(), grid, p.plan, nullptr,
                                   [&](int read, int of) {
                                       seen.append({read, of});
                                   }),
                  reference);
        EXPECT_EQ(gridRows(), referenceRows);
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.first(), std::make_pair(p.firstRead, p.firstOf));
        for (qsizetype i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].first, p.firstRead + i);
            EXPECT_GE(seen[i].second, seen[i].first);
        }
        EXPECT_EQ(seen.last().first, 4) << "S001, S002, S003 and S005 have lines";

        // cancelled on reaching the second supplier: the third never comes
        try {
            runPurchaseQuery(period(), grid, p.plan, nullptr, [&](int read, int) {
                if (read == 2) cn->cancel();
            });
            ADD_FAILURE() << "the query ran on after the cancel";
        } catch (const Failure& f) {
            EXPECT_EQ(f.number(), FailNo::Cancelled);
            EXPECT_EQ(f.description(), sql::Connection::kCancelled);
        }
        EXPECT_EQ(grid.findRow("S003"), -1);
        cn->resetCancel();
    }
}

// A query the user cancelled is recorded, but shown in no failure box: the
// window that ran it says so itself.
TEST_P(PurchaseQueryTest, CancelledQueryIsRecordedQuietly) {
    ErrorReportWatch watch;
    cn->cancel();
    bool failed = false;
    EXPECT_TRUE(queryData(period(), grid, QueryPlan::Auto, nullptr, &failed).isNull());
    cn->resetCancel();
    EXPECT_TRUE(failed);
    EXPECT_EQ(grid.rows(), 1);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
    ASSERT_EQ(watch.reports().size(), 1);
    EXPECT_EQ(watch.reports()[0].label, "fmMTL630_QryData");
    EXPECT_EQ(watch.reports()[0].number, FailNo::Cancelled);
    EXPECT_EQ(watch.reports()[0].form, ErrorReported::Form::Quiet);
}

// Boxes asked for on the query's thread, shown by the application's thread.
class ThreadOfBoxes : public RecordingDialogs {
public:
    dlg::Answer message(const dlg::Box& box) override {
        threads.append(QThread::currentThread());
        return RecordingDialogs::message(box);
    }
    QList<QThread*> threads;
};

// The query on a thread and a connection of its own gives the grid the
// window's thread would get; a cancel before its outcome is taken leaves no
// rows (however far it got), its failure comes back to be reported where it
// was started, and the reports of its lookups reach the application's thread.
TEST_P(PurchaseQueryTest, QueryOnAThreadOfItsOwn) {
    const QString reference = queryData(period(), grid);
    const Rows referenceRows = gridRows();
    PurchaseQueryRun run;
    run.start(period());
    EXPECT_TRUE(run.running());
    run.wait();
    EXPECT_FALSE(run.running());
    EXPECT_FALSE(run.cancelled());
    EXPECT_FALSE(run.failure().has_value());
    EXPECT_EQ(run.total(), reference);
    grid.setRows(1);
    grid.swapContents(run.result());
    EXPECT_EQ(gridRows(), referenceRows);
    EXPECT_EQ(run.result().rows(), 1);
    // gCnn served none of it: it is the test's, and was never cancelled or changed
    EXPECT_FALSE(cn->cancelRequested());

    run.start(period());
    run.cancel();
    run.wait();
    EXPECT_TRUE(run.cancelled());
    EXPECT_FALSE(run.failure().has_value());
    EXPECT_EQ(run.result().rows(), 1);
    EXPECT_TRUE(run.total().isNull());

    // a cancel does not stay with the next query
    run.start(period());
    run.wait();
    EXPECT_FALSE(run.cancelled());
    EXPECT_EQ(run.total(), reference);

    ThreadOfBoxes threadBoxes;
    exec(cn, "DROP TABLE STK");
    run.start(period());
    run.wait();
    EXPECT_EQ(run.total(), reference) << "the names are missing, not the totals";
    ASSERT_FALSE(threadBoxes.boxes.isEmpty());
    EXPECT_TRUE(threadBoxes.boxes[0].text.contains("(fmMTL210_GetSTKDscp)"));
    for (QThread* t : threadBoxes.threads)
        EXPECT_EQ(t, QThread::currentThread());

    exec(cn, "DROP TABLE Sin");
    threadBoxes.clear();
    run.start(period());
    run.wait();
    ASSERT_TRUE(run.failure().has_value());
    EXPECT_NE(run.failure()->number(), FailNo::Cancelled);
    EXPECT_FALSE(run.cancelled());
    EXPECT_EQ(run.result().rows(), 1);
    EXPECT_TRUE(threadBoxes.boxes.isEmpty()) << "the failure is the starter's to report";
}

// A listener to one signal, whatever its arguments, on whichever thread it is sent.
class NoticeEar : public QObject {
    Q_OBJECT
public:
    explicit NoticeEar(std::function<void()> heard) : heard_(std::move(heard)) {}
    static QMetaMethod slot() { return staticMetaObject.method(staticMetaObject.indexOfSlot("heard()")); }
public slots:
    void heard() { heard_(); }

private:
    std::function<void()> heard_;
};

// Records which thread each notice of a table comes from: every signal a view
// or a grid may follow (a model's, a grid table's own), whichever are added
// later. A notice sent from another thread is recorded, not refused, so that
// the test names it.
class NoticeThreads {
public:
    explicit NoticeThreads(GridTable& table) {
        const QMetaObject* meta = table.metaObject();
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod signal = meta->method(i);
            if (signal.methodType() != QMetaMethod::Signal) continue;
            const QString name = QString::fromLatin1(signal.name());
            ears_.push_back(std::make_unique<NoticeEar>([this, name] {
                std::lock_guard guard(lock_);
                names_ << name;
                threads_ << QThread::currentThread();
            }));
            QObject::connect(&table, signal, ears_.back().get(), NoticeEar::slot(), Qt::DirectConnection);
        }
    }
    // The notices that came, and those of them sent from another thread than this.
    QStringList all() {
        std::lock_guard guard(lock_);
        return names_;
    }
    QStringList fromElsewhere(QThread* owner) {
        std::lock_guard guard(lock_);
        QStringList out;
        for (qsizetype i = 0; i < names_.size(); ++i)
            if (threads_[i] != owner) out << names_[i];
        return out;
    }
    void clear() {
        std::lock_guard guard(lock_);
        names_.clear();
        threads_.clear();
    }

private:
    std::mutex lock_;
    QStringList names_;
    QList<QThread*> threads_;
    std::vector<std::unique_ptr<NoticeEar>> ears_;
};

// The worker reads rows apart from the table; the table, which views watch,
// takes them on the thread that owns the run: every notice it sends comes from
// there, on every reading and when the run is cancelled or fails.
TEST_P(PurchaseQueryTest, EveryNoticeOfAQueryRunComesFromTheOwnersThread) {
    const QString reference = queryData(period(), grid);
    const Rows referenceRows = gridRows();
    PurchaseQueryRun run;
    NoticeThreads notices(run.result());
    QThread* owner = QThread::currentThread();
    for (const QueryPlan plan : {QueryPlan::PerSupplier, QueryPlan::Combined, QueryPlan::Auto}) {
        SCOPED_TRACE(int(plan));
        notices.clear();
        run.start(period(), plan);
        run.wait();
        EXPECT_EQ(run.total(), reference);
        EXPECT_TRUE(notices.all().contains("rowsInserted")) << notices.all().join(' ').toStdString();
        EXPECT_EQ(notices.fromElsewhere(owner), QStringList{});
        grid.setRows(1);
        grid.swapContents(run.result());
        EXPECT_EQ(gridRows(), referenceRows);
    }

    notices.clear();
    run.start(period());
    run.cancel();
    run.wait();
    EXPECT_TRUE(run.cancelled());
    EXPECT_EQ(run.result().rows(), 1);
    EXPECT_EQ(notices.fromElsewhere(owner), QStringList{});

    exec(cn, "DROP TABLE Sin");
    run.start(period());
    run.wait();
    ASSERT_TRUE(run.failure().has_value());
    EXPECT_EQ(run.result().rows(), 1);
    EXPECT_EQ(notices.fromElsewhere(owner), QStringList{});
}

// The worker builds its statements in a gvSQL of its own: the statement the
// window's thread was building is still there after a whole run, and the
// window's own lookups, which build theirs in gvSQL while the query runs,
// find what they look for.
TEST_P(PurchaseQueryTest, RunBuildsItsStatementsApartFromTheWindowsThread) {
    const QString reference = queryData(period(), grid);
    const QString building = QStringLiteral("Select SuppName From Supp Where SuppNo = 'S002'");
    gvSQL = building;
    PurchaseQueryRun run;
    run.start(period(), QueryPlan::PerSupplier);
    run.wait();
    EXPECT_EQ(run.total(), reference);
    EXPECT_EQ(gvSQL, building);

    for (const QueryPlan plan : {QueryPlan::PerSupplier, QueryPlan::Combined}) {
        run.start(period(), plan);
        int lookups = 0;
        while (run.running()) {
            QString name;
            ASSERT_TRUE(GetSuppName(QStringLiteral("S002"), name));
            EXPECT_EQ(name, QStringLiteral("O'Brien 五金|行,公司"));
            ++lookups;
            QCoreApplication::processEvents();
        }
        EXPECT_GT(lookups, 0);
        EXPECT_EQ(run.total(), reference);
        EXPECT_TRUE(gvSQL.contains(QStringLiteral("'S002'"))) << gvSQL.toStdString();
    }
}

// Ten lines of 99,999,999,999.9999: added as doubles their sum reads
// ...9989 at the fourth place; the sums are exact on every reading.
TEST_P(PurchaseQueryTest, SumsAreExactToTheLastPlace) {
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/09 "
                 "00:00:00', "
                 "'A01', 'S004', 'A001', 1, 99999999999.9999)";
    exec(cn, lines.join(";\n"));
    gvAmtFmt = "#,##0.0000";
    PurchaseCriteria c = period();
    c.suppNo1 = c.suppNo2 = "S004";
    for (QueryPlan plan : {QueryPlan::Combined, QueryPlan::PerSupplier}) {
        EXPECT_EQ(queryData(c, grid, plan), "999,999,999,999.9990");
        ASSERT_EQ(grid.rows(), 4);
        EXPECT_EQ(grid.textMatrix(2, ColAmt), "999,999,999,999.9990");
        EXPECT_EQ(grid.textMatrix(3, ColAmt), "999,999,999,999.9990");
    }
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

// Lines over seven months with the codes the query keeps apart: NULL and
// empty ones, trailing blanks, other letter case, times on the last second
// of a month, and amounts whose double sums would not be exact.
void addMonthsOfLines(const std::shared_ptr<sql::Connection>& cn) {
    const QStringList depts{"'A01'", "'A02'", "NULL", "''", "'A01 '"};
    const QStringList supps{"'S001'", "'S002'", "'M001'", "NULL", "''", "'S001 '", "'s002'"};
    const QStringList items{"'A001'", "'A002'", "NULL", "''", "'A001 '", "'B001'", "'a001'", "'Z999'"};
    QStringList s;
    for (int i = 0; i < 700; ++i) {
        const QDate day = QDate(2000, 9, 1).addDays(i * 37 % 212);
        const QString time = i % 5 == 0 ? "23:59:59" : i % 3 == 0 ? "00:00:00" : "10:20:30";
        const QString amount =
            i % 11 == 0 ? QStringLiteral("99999999.9999") : QString::number(i * 13.37 - 500, 'f', 2);
        s << QString("INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES "
                     "('%1 %2', %3, %4, %5, %6, %7)")
                 .arg(day.toString("yyyy/MM/dd"), time, depts[i % depts.size()], supps[i % supps.size()],
                      items[qsizetype{i} * 3 % items.size()], QString::number(i % 7 - 2.5, 'f', 1), amount);
    }
    // the last second of the months on both sides of a period's edge
    s << "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES "
         "('2000/09/30 23:59:59', 'A01', 'S001', 'A001', 1, 0.0001)";
    s << "INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES "
         "('2001/01/31 23:59:59', 'A01', 'S001', 'A001', 1, 0.0002)";
    cn->beginTrans();
    for (const QString& line : s)
        cn->execute(line);
    cn->commitTrans();
}

struct SummaryCase {
    const char* name;
    const char* from;
    const char* to;
    bool wholeMonths; // the summary has months to give
    const char* store1 = "";
    const char* store2 = "";
    const char* supp1 = "";
    const char* supp2 = "";
};

const SummaryCase kSummaryCases[] = {
    {"part months at both edges", "2000/09/15", "2001/02/10", true},
    {"whole months only", "2000/10/01", "2001/01/31", true},
    {"a single part month", "2000/12/05", "2000/12/20", false},
    {"a whole month and its neighbour's part", "2000/10/01", "2000/11/15", true},
    {"part of a month and the whole next", "2000/09/02", "2000/10/31", true},
    {"ranges of stores and suppliers", "2000/09/15", "2001/02/10", true, "A01", "A02", "M001", "S002"},
    {"one store with a trailing blank", "2000/09/15", "2001/03/31", true, "A01 ", "A01 ", "", ""},
};

// The summary's months give exactly the grid the lines give, whatever the
// edges of the period and the ranges.
TEST_P(PurchaseQueryTest, MonthlySummaryGivesTheSameGridAsTheLines) {
    addMonthsOfLines(cn);
    createMonthlySummary(cntStr);
    for (const SummaryCase& sc : kSummaryCases) {
        SCOPED_TRACE(sc.name);
        PurchaseCriteria c = period(sc.from, sc.to);
        c.glcom1 = sc.store1;
        c.glcom2 = sc.store2;
        c.suppNo1 = sc.supp1;
        c.suppNo2 = sc.supp2;
        QueryPlan used = QueryPlan::Auto;
        const QString reference = queryData(c, grid, QueryPlan::Combined, &used);
        EXPECT_EQ(used, QueryPlan::Combined);
        const Rows referenceRows = gridRows();
        ASSERT_GT(referenceRows.size(), 5);
        QueryPath path;
        EXPECT_EQ(runPurchaseQuery(c, grid, QueryPlan::Auto, &used, {}, &path), reference);
        EXPECT_EQ(gridRows(), referenceRows);
        EXPECT_EQ(used, sc.wholeMonths ? QueryPlan::Summary : QueryPlan::Combined);
        EXPECT_EQ(path.usedSummary(), sc.wholeMonths);
        EXPECT_TRUE(path.summaryUnused.isEmpty());
    }
    QueryPath path;
    runPurchaseQuery(period("2000/09/15", "2001/02/10"), grid, QueryPlan::Auto, nullptr, {}, &path);
    EXPECT_EQ(path.firstMonth, "2000/10");
    EXPECT_EQ(path.lastMonth, "2001/01");
    EXPECT_EQ(queryPathText(path), "月彙總表：2000/10 至 2001/01 整月讀自月彙總表，期間首尾逐筆加總");
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

// A summary is read only while its triggers and its state row are there: a
// wrong row in it shows in the grid while it is used, and never otherwise.
TEST_P(PurchaseQueryTest, SummaryWithoutItsTriggersOrStateIsNotUsed) {
    addMonthsOfLines(cn);
    const PurchaseCriteria c = period("2000/09/15", "2001/02/10");
    const QString reference = queryData(c, grid, QueryPlan::Combined);
    const Rows referenceRows = gridRows();
    const QString tamper = "UPDATE SinMonth SET SumAmt = SumAmt + 10000 WHERE SumMonth = '2000/11'";
    struct Spoil {
        const char* name;
        QString statement;
    };
    const Spoil spoils[] = {
        {"no trigger", isPostgres() ? "DROP TRIGGER SinMonth_sync ON Sin" : "DROP TRIGGER SinMonth_del"},
        {"no state row", "DELETE FROM SinMonthState"},
        {"no state table", "DROP TABLE SinMonthState"},
    };
    for (const Spoil& spoil : spoils) {
        SCOPED_TRACE(spoil.name);
        createMonthlySummary(cntStr);
        exec(cn, tamper);
        QueryPath path;
        EXPECT_NE(runPurchaseQuery(c, grid, QueryPlan::Auto, nullptr, {}, &path), reference)
            << "the wrong row is read while the summary is whole";
        EXPECT_TRUE(path.usedSummary());
        exec(cn, spoil.statement);
        QueryPlan used = QueryPlan::Auto;
        EXPECT_EQ(runPurchaseQuery(c, grid, QueryPlan::Auto, &used, {}, &path), reference);
        EXPECT_EQ(gridRows(), referenceRows);
        EXPECT_EQ(used, QueryPlan::Combined);
        EXPECT_FALSE(path.usedSummary());
        EXPECT_FALSE(path.summaryUnused.isEmpty());
        EXPECT_TRUE(queryPathText(path).startsWith("未使用月彙總表")) << queryPathText(path).toStdString();
    }
    dropMonthlySummary(cntStr);
    QueryPath path;
    EXPECT_EQ(runPurchaseQuery(c, grid, QueryPlan::Auto, nullptr, {}, &path), reference);
    EXPECT_EQ(queryPathText(path), "");
}

// The thread of the window and the headless report tells the path too.
TEST_P(PurchaseQueryTest, QueryRunTellsThePathItTook) {
    addMonthsOfLines(cn);
    const PurchaseCriteria c = period("2000/09/15", "2001/02/10");
    const QString reference = queryData(c, grid, QueryPlan::Combined);
    PurchaseQueryRun run;
    run.start(c);
    run.wait();
    EXPECT_EQ(run.total(), reference);
    EXPECT_FALSE(run.path().usedSummary());
    createMonthlySummary(cntStr);
    run.start(c);
    run.wait();
    EXPECT_EQ(run.total(), reference);
    EXPECT_TRUE(run.path().usedSummary());
    EXPECT_EQ(run.path().firstMonth, "2000/10");
}

MTL_INSTANTIATE_DB_TEST(PurchaseQueryTest);

// The amount a row of the result stands for: its own, or for a supplier's
// own row that of its total row.
QString rowAmount(const GridTable& g, int row) {
    if (resultRowKind(g.rowKind(row)) == RowSupplier)
        while (row + 1 < g.rows() && resultRowKind(g.rowKind(row)) != RowTotal)
            ++row;
    return g.textMatrix(row, ColAmt);
}

std::string describe(const DetailRow& d) {
    return (d.suppNull ? std::string("NULL") : "'" + d.suppNo.toStdString() + "'") + " / " +
           (!d.stkNo    ? std::string("-")
            : d.stkNull ? std::string("NULL")
                        : "'" + d.stkNo->toStdString() + "'");
}

class DetailTest : public PurchaseQueryTest {
protected:
    void SetUp() override {
        PurchaseQueryTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        exec(cn, "DELETE FROM Sin;\nDELETE FROM Supp;\nDELETE FROM STK;\nDELETE FROM Corp");
        exec(cn, QString::fromUtf8(testing_support::kOddCodeLines));
    }
    // The connections the program may reach the database by: the native
    // driver, and on the server also ODBC.
    QList<std::pair<const char*, std::shared_ptr<sql::Connection>>> connections() {
        QList<std::pair<const char*, std::shared_ptr<sql::Connection>>> all{{"native", cn}};
        if (isPostgres()) all.append({"ODBC", connect(testing_support::pgThroughOdbc(cntStr))});
        return all;
    }
};

// Every row of the result lists exactly the lines it sums, whatever its codes
// look like, in either reading, natively and through ODBC: the lines' sum is
// the row's amount to the cent, and an item row's lines are all of its code.
TEST_P(DetailTest, EveryRowListsTheLinesItSums) {
    for (const auto& [name, c] : connections()) {
        gCnn = c;
        SetDBType(c);
        for (const QueryPlan plan : {QueryPlan::PerSupplier, QueryPlan::Combined}) {
            SCOPED_TRACE(std::string(name) + (plan == QueryPlan::Combined ? " combined" : " per supplier"));
            ASSERT_EQ(runPurchaseQuery(period(), grid, plan), "569.34");
            int items = 0, nullItems = 0, totals = 0, suppliers = 0;
            for (int r = 1; r < grid.rows(); ++r) {
                const std::optional<DetailRow> row = detailRowOf(grid, r);
                ASSERT_TRUE(row) << r;
                const ResultRowKind kind = resultRowKind(grid.rowKind(r));
                items += kind == RowItem;
                nullItems += kind == RowItem && row->stkNull;
                totals += kind == RowTotal;
                suppliers += kind == RowSupplier;
                EXPECT_EQ(row->stkNo.has_value(), kind == RowItem);
                GridTable detail;
                EXPECT_EQ(purchaseDetail(period(), *row, detail), rowAmount(grid, r))
                    << "row " << r << ": " << describe(*row);
                EXPECT_GT(detail.rows(), 1) << describe(*row);
                for (int l = 1; row->stkNo && l < detail.rows(); ++l)
                    EXPECT_EQ(detail.textMatrix(l, DetStkNo), *row->stkNo) << describe(*row);
            }
            // the item numbered 合計 is an item; S1's NULL item stands apart
            // from its empty one, also under the supplier whose items are S1's
            EXPECT_EQ(totals, suppliers);
            EXPECT_EQ(nullItems, 2);
            EXPECT_EQ(items, 5 + 5 + 3 + 1 + 1) << "S1, 'S1 ' (the item statement's), 777, NULL, ''";
        }
    }
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

// The lines of rows named by their codes, taken exactly: a trailing blank,
// NULL or the empty code, an item numbered 合計, a supplier code with a
// trailing blank; the other criteria narrow them as they narrow the result.
TEST_P(DetailTest, RowsNamedByTheirCodesExactly) {
    const std::optional<QString> none;
    const struct {
        const char* name;
        DetailRow row;
        const char* sum;
        QStringList slips;
    } cases[] = {
        {"whole supplier",
         {"S1", false, none, false},
         "541.11",
         {"P001", "P001", "P002", "P003", "P003", "P004"}},
        {"item", {"S1", false, "X", false}, "16.67", {"P001", "P002"}},
        {"item with a trailing blank", {"S1", false, "X ", false}, "20.02", {"P001"}},
        {"NULL item", {"S1", false, QString(), true}, "0.30", {"P003"}},
        {"empty item code", {"S1", false, QString(), false}, "4.05", {"P003"}},
        {"item numbered 合計", {"S1", false, QString::fromUtf8("合計"), false}, "500.07", {"P004"}},
        {"supplier with a trailing blank", {"S1 ", false, none, false}, "9.99", {"P005", "P005"}},
        {"NULL supplier", {QString(), true, none, false}, "0.50", {"P007"}},
        {"empty supplier code", {QString(), false, none, false}, "0.25", {"P007"}},
        {"no such item", {"S1", false, "Y ", false}, "0.00", {}},
    };
    for (const auto& [name, c] : connections()) {
        gCnn = c;
        SetDBType(c);
        for (const auto& t : cases) {
            SCOPED_TRACE(std::string(name) + " " + t.name);
            GridTable detail;
            EXPECT_EQ(purchaseDetail(period(), t.row, detail), t.sum);
            QStringList slips;
            for (int l = 1; l < detail.rows(); ++l)
                slips << detail.textMatrix(l, DetSlipNo);
            EXPECT_EQ(slips, t.slips);
            EXPECT_EQ(detail.formatString(), kDetailHeader);
        }
        // the period's end and the store range narrow the lines
        PurchaseCriteria narrow = period("2000/12/01", "2000/12/01");
        GridTable detail;
        EXPECT_EQ(purchaseDetail(narrow, {"S1", false, "X", false}, detail), "10.01");
        narrow = period();
        narrow.glcom1 = "A02";
        EXPECT_EQ(purchaseDetail(narrow, {"S1", false, "X", false}, detail), "0.00");
        EXPECT_EQ(detail.rows(), 1);
    }
}

// The shared connection, found lost by the detail (the server ended its
// session, as a restart does, while the query ran on a connection of its
// own), is opened again and the detail shows: natively and through ODBC.
class DetailServerTest : public DetailTest {};

TEST_P(DetailServerTest, DetailAfterTheServerEndedTheSharedConnection) {
    for (const QString& text : {cntStr, testing_support::pgThroughOdbc(cntStr)}) {
        SCOPED_TRACE(text.contains("MSDASQL") ? "ODBC" : "native");
        ASSERT_TRUE(ConnectADB(text)) << boxes.lastText().toStdString();
        SetDBType();
        const QString pid = gCnn->execute("SELECT pg_backend_pid() AS p")->text("p");
        cn->execute("SELECT pg_terminate_backend(" + pid + ")");
        GridTable detail;
        EXPECT_EQ(purchaseDetail(period(), {"S1", false, "X", false}, detail), "16.67");
        EXPECT_EQ(detail.rows(), 3);
        EXPECT_NE(gCnn->execute("SELECT pg_backend_pid() AS p")->text("p"), pid);
        // a lost connection that does not reopen itself still fails with the reason
        auto own = connect(text);
        gCnn = own;
        cn->execute("SELECT pg_terminate_backend(" + own->execute("SELECT pg_backend_pid()")->text(0) + ")");
        EXPECT_THROW(purchaseDetail(period(), {"S1", false, "X", false}, detail), Failure);
        gCnn.reset();
    }
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

MTL_INSTANTIATE_DB_TEST(DetailTest);
MTL_INSTANTIATE_PG_TEST(DetailServerTest);

} // namespace

#include "tst_purchase_query.moc"
