/*
 * Tests the loaders that fill a Grid from SQL run on gCnn, and the add and delete helpers that
 * keep row states for a later save. The fixture builds an Item table with text, integer, timestamp
 * and date columns and NULLs spread over the rows, plus a grid with two headed columns. The
 * loaders differ in several ways: keeping headings, counting the heading row, formatting dates,
 * replacing the grid or loading into the current row, and labelling failures. The tests pin each
 * of these. States are read back from row data: 9 loaded, 1 added, 2 changed, -1 deleted.
 */
#include "ui/windows/gridload.h"

#include "app/globals.h"
#include "platform/database/database.h"
#include "platform/widgets/grid.h"
#include "testing/database/db_fixture.h"
#include "testing/recording_dialogs.h"

#include <gtest/gtest.h>

namespace {

using testing_support::DbTest;
using testing_support::RecordingDialogs;

const QString kItems = "SELECT Code, Name, Qty, BuyDate, UpdDate, DueDay FROM Item ORDER BY Code";
const QString kNone = "SELECT Code, Name FROM Item WHERE Code = 'none'";

class GridLoadTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return; // no database to work on
        resetGlobals();
        // The display style and date separator are globals that LoadFG reads when it formats
        // dates.
        gvCalendar = "YYYY/MM/DD";
        gvDateSep = "/";
        exec(cn, QString("CREATE TABLE Item (Code VARCHAR(10), Name VARCHAR(20), Qty INTEGER, BuyDate %1, "
                         "UpdDate %1, DueDay DATE)")
                     .arg(isPostgres() ? "timestamp" : "TIMESTAMP"));
        exec(cn, "INSERT INTO Item VALUES ('A100', '螺絲', 5, '2024/05/01 10:20:30', '2024/05/02 08:09:10', "
                 "'2024/06/30')");
        exec(cn, "INSERT INTO Item VALUES ('A200', NULL, 12, '2010/12/31 00:00:00', NULL, NULL)");
        // B300 leaves Qty and BuyDate NULL, so both cells must come out empty.
        exec(cn, "INSERT INTO Item VALUES ('B300', '墊片', NULL, NULL, '2011/01/01 23:59:59', '2011/01/01')");
        gCnn = cn;
        // One heading row and two columns; loaders that keep headings must leave these texts in
        // place.
        grid.setRows(1);
        grid.setCols(2);
        grid.setTextMatrix(0, 0, "代碼");
        grid.setTextMatrix(0, 1, "說明");
    }
    void TearDown() override {
        gCnn.reset();
        DbTest::TearDown();
    }
    QStringList row(int r) {
        QStringList out;
        for (int c = 0; c < grid.cols(); ++c)
            out << grid.textMatrix(r, c);
        return out;
    }
    std::vector<long> states() {
        std::vector<long> out;
        for (int r = 1; r < grid.rows(); ++r)
            out.push_back(grid.rowData(r).toInt());
        return out;
    }
    // Five loaded rows numbered 1..5 in column 0.
    void fiveLoaded() {
        grid.setRows(1);
        for (int i = 1; i <= 5; ++i) {
            // A tab separates the cells: the number goes in column 0 and the text in column 1.
            grid.addItem(QString("%1\t項%1").arg(i));
            grid.setRowData(i, rowstate::Loaded);
        }
    }

    Grid grid;
    RecordingDialogs boxes;
};

TEST_P(GridLoadTest, LoadFGShowsDatesInTheDisplayStyleButKeepsAuditStamps) {
    for (const char* style : {"YYYY/MM/DD", "CC/MM/DD"}) {
        SCOPED_TRACE(style);
        gvCalendar = style;
        const bool minguo = gvCalendar == "CC/MM/DD";
        // BuyDate and DueDay appear in the chosen style, with the CC style changing the year as
        // the expected strings show. UpdDate keeps its full date and time in both styles.
        EXPECT_TRUE(LoadFG(&grid, kItems));
        ASSERT_EQ(grid.rows(), 4);
        EXPECT_EQ(grid.cols(), 6);
        EXPECT_EQ(grid.textMatrix(0, 0), "代碼"); // headings untouched
        EXPECT_EQ(row(1), (QStringList{"A100", "螺絲", "5", minguo ? "113/05/01" : "2024/05/01",
                                       "2024/05/02 08:09:10", minguo ? "113/06/30" : "2024/06/30"}));
        EXPECT_EQ(row(2), (QStringList{"A200", "", "12", minguo ? "99/12/31" : "2010/12/31", "", ""}));
        EXPECT_EQ(row(3), (QStringList{"B300", "墊片", "", "", "2011/01/01 23:59:59",
                                       minguo ? "100/01/01" : "2011/01/01"}));
        // Every row is loaded, row 1 is current, and redraw is on again.
        EXPECT_EQ(states(), (std::vector<long>{9, 9, 9}));
        EXPECT_EQ(grid.row(), 1);
        EXPECT_TRUE(grid.redraw());
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_P(GridLoadTest, LoadFGAppendsOrReplacesAndEmptyResultLeavesFixedRows) {
    ASSERT_TRUE(LoadFG(&grid, "SELECT Code, Name FROM Item WHERE Code = 'A100'"));
    // Marking row 1 changed shows that appending leaves earlier rows and their states alone.
    grid.setRowData(1, rowstate::Changed);
    ASSERT_TRUE(LoadFG(&grid, "SELECT Code, Name FROM Item WHERE Code <> 'A100' ORDER BY Code", true));
    // One heading, one earlier row and two appended rows.
    EXPECT_EQ(grid.rows(), 4);
    EXPECT_EQ(grid.textMatrix(1, 0), "A100");
    EXPECT_EQ(grid.textMatrix(3, 0), "B300");
    EXPECT_EQ(states(), (std::vector<long>{2, 9, 9}));

    // An empty result with append changes nothing; without append the grid is cut back to the
    // heading row.
    EXPECT_FALSE(LoadFG(&grid, kNone, true));
    EXPECT_EQ(grid.rows(), 4);
    EXPECT_FALSE(LoadFG(&grid, kNone));
    EXPECT_EQ(grid.rows(), 1);
    EXPECT_TRUE(grid.redraw());
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_P(GridLoadTest, FGLoadKeepsValuesAsTheyAreAndCountsTheHeading) {
    long count = -7;
    EXPECT_TRUE(FGLoad(&grid, kItems, &count));
    // FGLoad counts the heading row, so 3 records give 4. It writes values unformatted: the
    // timestamp keeps its time and NULL gives an empty cell.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(grid.cols(), 6);
    EXPECT_EQ(grid.textMatrix(0, 1), "說明");
    EXPECT_EQ(grid.textMatrix(1, 3), "2024/05/01 10:20:30");
    EXPECT_EQ(grid.textMatrix(2, 1), "");
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(states(), (std::vector<long>{9, 9, 9}));

    count = -7;
    EXPECT_FALSE(FGLoad(&grid, kNone, &count));
    EXPECT_EQ(grid.rows(), 1);
    // A null count pointer means no count is written.
    EXPECT_TRUE(FGLoad(&grid, kItems)); // no count wanted
}

TEST_P(GridLoadTest, FGListPutsFieldNamesAndTypesInTheHeading) {
    long count = 0;
    // Field names go into the heading, lowered for comparison because databases differ in their
    // case. The count here covers records only, 3, unlike FGLoad.
    EXPECT_TRUE(FGList(&grid.table(), "SELECT Code, Qty, BuyDate, Name FROM Item ORDER BY Code", &count));
    EXPECT_EQ(count, 3);
    ASSERT_EQ(grid.cols(), 4);
    const QStringList names{"code", "qty", "buydate", "name"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(grid.textMatrix(0, c).toLower(), names[c]);
    // The text column is typed string, the integer column variant, and the timestamp column date.
    EXPECT_EQ(grid.colDataType(0), Grid::DTString);
    EXPECT_EQ(grid.colDataType(1), Grid::DTVariant);
    EXPECT_EQ(grid.colDataType(2), Grid::DTDate);
    EXPECT_EQ(grid.textMatrix(1, 2), "2024/05/01 10:20:30");
    EXPECT_EQ(grid.rows(), 4);

    // Even with no records, the heading is rebuilt from the statement's two fields.
    EXPECT_FALSE(FGList(&grid.table(), kNone, &count));
    EXPECT_EQ(grid.rows(), 1);
    EXPECT_EQ(grid.cols(), 2);
    EXPECT_EQ(grid.textMatrix(0, 0).toLower(), "code");
}

TEST_P(GridLoadTest, FGLoadRSTTakesTheRecordsetsOwnTypeCodes) {
    // A recordset from cn directly; FGLoadRST copies its own type codes into the columns.
    auto rs = cn->execute("SELECT Code, Qty, DueDay FROM Item ORDER BY Code");
    long count = 0;
    EXPECT_TRUE(FGLoadRST(&grid.table(), *rs, &count));
    EXPECT_EQ(count, 3);
    // The load reads the recordset to its end.
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(grid.rows(), 4);
    EXPECT_EQ(grid.colDataType(2), sql::type::DBDate);
    EXPECT_EQ(grid.colDataType(1), sql::type::Integer);
    EXPECT_EQ(states(), (std::vector<long>{9, 9, 9}));
    // At its end or closed: nothing happens.
    EXPECT_FALSE(FGLoadRST(&grid.table(), *rs, &count));
    rs->close();
    EXPECT_FALSE(FGLoadRST(&grid.table(), *rs, &count));
    // Neither call changed the grid.
    EXPECT_EQ(grid.rows(), 4);
}

TEST_P(GridLoadTest, LoadingInPlaceReplacesTheCurrentRowAndMarksOnlyInsertedRows) {
    fiveLoaded();
    grid.setRowData(5, rowstate::Added);
    grid.setRow(2);
    long count = 0;
    // Current row 2 is replaced by the first record and the second is inserted below it, giving
    // six data rows. The old row 3 moves to row 4, and the last loaded row becomes current.
    EXPECT_TRUE(FGLoadRow(&grid, "SELECT Code, Name FROM Item WHERE Code <> 'B300' ORDER BY Code", &count));
    EXPECT_EQ(count, 2);
    ASSERT_EQ(grid.rows(), 7);
    EXPECT_EQ(row(2), (QStringList{"A100", "螺絲"}));
    EXPECT_EQ(row(3), (QStringList{"A200", ""}));
    EXPECT_EQ(row(4), (QStringList{"3", "項3"}));
    EXPECT_EQ(grid.row(), 3);
    // The added row at the end keeps its state; a save must still insert it.
    EXPECT_EQ(states(), (std::vector<long>{9, 9, 9, 9, 9, 1}));

    grid.setRow(6);
    // With one record, row 6 is replaced in place and stays current.
    EXPECT_TRUE(LoadFGRow(&grid, "SELECT Code, DueDay FROM Item WHERE Code = 'A100'", &count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(row(6), (QStringList{"A100", "2024/06/30"}));
    EXPECT_EQ(grid.row(), 6);

    // With no records nothing changes. With only the heading row, there is no row to load into, so
    // the call fails even though the statement returns records.
    EXPECT_FALSE(FGLoadRow(&grid, kNone, &count));
    EXPECT_EQ(grid.rows(), 7);
    grid.setRows(1);
    EXPECT_FALSE(LoadFGRow(&grid, kItems, &count));
    EXPECT_EQ(grid.rows(), 1);
}

TEST_P(GridLoadTest, FailingStatementsAreReportedWithTheirText) {
    struct Case {
        const char* label;
        std::function<bool()> call;
        bool namesStatement;
    } cases[] = {
        {"FGList", [&] { return FGList(&grid.table(), "SELECT nothing FROM Missing"); }, true},
        {"FGLoad", [&] { return FGLoad(&grid, "SELECT nothing FROM Missing"); }, true},
        {"LoadFG", [&] { return LoadFG(&grid, "SELECT nothing FROM Missing"); }, true},
        {"basADOFG_FGLoadRow", [&] { return FGLoadRow(&grid, "SELECT nothing FROM Missing"); }, false},
        {"basADOFG_LoadFGRow", [&] { return LoadFGRow(&grid, "SELECT nothing FROM Missing"); }, false},
    };
    fiveLoaded();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        boxes.clear();
        // Row 1 is made current, so the row loaders have a row to load into.
        grid.setRow(1);
        EXPECT_FALSE(c.call());
        ASSERT_EQ(boxes.boxes.size(), 1);
        const QString text = boxes.lastText();
        EXPECT_TRUE(text.contains(QString("(") + c.label)) << text.toStdString();
        EXPECT_EQ(text.contains("pvSQL:SELECT nothing FROM Missing"), c.namesStatement) << text.toStdString();
        // Redraw is on again after a failure.
        EXPECT_TRUE(grid.redraw());
    }
    boxes.clear();
    // Without a connection, FGLoad still fails with exactly one box.
    gCnn.reset();
    EXPECT_FALSE(FGLoad(&grid, kItems));
    EXPECT_EQ(boxes.boxes.size(), 1);
}

TEST_P(GridLoadTest, AddAndDeleteKeepRowStatesAndNumbers) {
    fiveLoaded();
    // Rows 1 and 3 deleted out of five: the new row is number 4.
    grid.setRow(1);
    // With -1 nothing is renumbered; the loaded row is kept, marked deleted and hidden.
    FGDelItem(&grid, -1);
    grid.setRow(3);
    FGDelItem(&grid, -1);
    EXPECT_EQ(states(), (std::vector<long>{-1, 9, -1, 9, 9}));
    EXPECT_FALSE(grid.rowIsVisible(1));
    // The new number counts live rows: 5 loaded less 2 deleted is 3, plus 1 gives 4. The row goes
    // last, added, and becomes current.
    FGAddItem(&grid, 0);
    EXPECT_EQ(grid.textMatrix(6, 0), "4");
    EXPECT_EQ(grid.rowData(6).toInt(), rowstate::Added);
    EXPECT_EQ(grid.row(), 6);
    // The next row is numbered 5, this time in column 1.
    FGAddItem(&grid, 1);
    EXPECT_EQ(row(7), (QStringList{"", "5"}));
    FGAddItem(&grid, -1);
    EXPECT_EQ(grid.textMatrix(8, 0), "-1");

    // Deleting an added row removes it.
    FGDelItem(&grid, -1);
    // The added row is removed outright, so 9 rows go back to 8.
    EXPECT_EQ(grid.rows(), 8);
    // Deleting a loaded row again asks nothing of the catalogue: the bare key.
    grid.setRow(1);
    boxes.clear();
    // Row 1 is already deleted: the call shows a question box and the state stays -1.
    FGDelItem(&grid, 0);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.lastText(), "ErrorFGDelItem");
    EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::Question);
    EXPECT_EQ(grid.rowData(1).toInt(), rowstate::Deleted);
}

TEST_P(GridLoadTest, DeleteRenumbersAndMovesToTheNearestLiveRow) {
    fiveLoaded();
    grid.setRow(2);
    // The live rows after row 2 are renumbered in column 0 and marked changed: row 3 becomes 2 and
    // row 5 becomes 4. The next live row, 3, becomes current.
    FGDelItem(&grid, 0);
    EXPECT_EQ(states(), (std::vector<long>{9, -1, 2, 2, 2}));
    EXPECT_EQ(grid.textMatrix(3, 0), "2");
    EXPECT_EQ(grid.textMatrix(5, 0), "4");
    EXPECT_EQ(grid.textMatrix(2, 0), "2"); // the deleted row keeps its text
    EXPECT_EQ(grid.row(), 3);

    // Deleting the last visible row moves up past deleted rows.
    grid.setRow(4);
    FGDelItem(&grid, 0);
    // Once row 4 is deleted, row 5 is the last visible row.
    grid.setRow(5);
    FGDelItem(&grid, 0);
    // Deleting the last visible row moves up past the deleted row 4 to row 3.
    EXPECT_EQ(grid.row(), 3);
    grid.setRow(3);
    FGDelItem(&grid, 0);
    // Up past the deleted row 2 to row 1.
    EXPECT_EQ(grid.row(), 1);
    FGDelItem(&grid, 0);
    // No live data row is left, so the current row is 0, the heading.
    EXPECT_EQ(grid.row(), 0);
    EXPECT_TRUE(grid.redraw());

    Grid empty;
    empty.setRows(1);
    // With only the heading row there is nothing to delete and no box is shown.
    FGDelItem(&empty, 0);
    EXPECT_EQ(empty.rows(), 1);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

MTL_INSTANTIATE_DB_TEST(GridLoadTest);

} // namespace
