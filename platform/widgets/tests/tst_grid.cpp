#include "platform/widgets/grid.h"

#include "platform/core/failure.h"
#include "platform/document/twips.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.resize(600, 300);
        grid.setFormatString("<代碼|^說明|>數量");
        grid.setRows(1);
    }
    void fill(int n) {
        for (int i = 1; i <= n; ++i)
            grid.addItem(QStringLiteral("A%1\t名稱%1\t%2").arg(i).arg(i * 10));
    }
    // Centre of a cell on the viewport, for mouse events.
    QPoint cellPoint(int row, int col) {
        const QModelIndex i = grid.model()->index(row - grid.fixedRows(), col);
        return grid.visualRect(i).center();
    }
    QStringList rowTexts(int row) {
        QStringList out;
        for (int c = 0; c < grid.cols(); ++c)
            out << grid.textMatrix(row, c);
        return out;
    }
    Grid grid;
};

TEST_F(GridTest, AppendRowTakesWholeRowsWithTheirDataPaintingOnOrOff) {
    for (const bool painting : {true, false}) {
        grid.setRows(1);
        grid.setRedraw(painting);
        grid.appendRow({"A1", "甲", "1", "dropped"}, QStringLiteral("START"));
        grid.appendRow({"A2"});
        grid.appendRow({});
        grid.setRedraw(true);
        ASSERT_EQ(grid.rows(), 4) << painting;
        EXPECT_EQ(rowTexts(1), (QStringList{"A1", "甲", "1"}));
        EXPECT_EQ(rowTexts(2), (QStringList{"A2", "", ""}));
        EXPECT_EQ(rowTexts(3), (QStringList{"", "", ""}));
        EXPECT_EQ(grid.rowData(1).toString(), "START");
        EXPECT_FALSE(grid.rowData(2).isValid());
        // the view sees the rows, and the current row is the first data row
        EXPECT_EQ(grid.model()->rowCount(), 3);
        EXPECT_EQ(grid.model()->data(grid.model()->index(0, 1)).toString(), "甲");
        EXPECT_EQ(grid.row(), 1);
    }
}

TEST_F(GridTest, AutoSizeOfSomeColumnsLeavesTheOthers) {
    grid.setColWidth(0, 300);
    grid.setColWidth(2, 300);
    grid.appendRow({"這是一段很長很長的代碼", "這是一段很長很長很長的說明文字", "1234567890123"});
    grid.autoSize(1);
    EXPECT_EQ(grid.colWidth(0), 300);
    EXPECT_EQ(grid.colWidth(2), 300);
    EXPECT_GE(grid.columnWidth(1), grid.fontMetrics().horizontalAdvance("這是一段很長很長很長的說明文字"));
    // the heading counts where it is the longest text, in the heading's font
    grid.autoSize(2);
    EXPECT_GE(grid.columnWidth(2), grid.fontMetrics().horizontalAdvance("1234567890123"));
    grid.setTextMatrix(0, 0, "一段比每個儲存格都長得多的代碼欄標題文字");
    grid.autoSize(0, 2);
    EXPECT_GE(grid.columnWidth(0), grid.horizontalHeader()->fontMetrics().horizontalAdvance(
                                       "一段比每個儲存格都長得多的代碼欄標題文字"));
}

TEST_F(GridTest, RowsOrColumnsThatDoNotExistRaiseFailures) {
    fill(3);
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"text below", [&] { grid.textMatrix(grid.rows(), 0); }},
        {"current row", [&] { grid.setRow(grid.rows()); }},
        {"current col", [&] { grid.setCol(-1); }},
        {"top row", [&] { grid.setTopRow(grid.rows()); }},
        {"visible row", [&] { grid.rowIsVisible(-1); }},
        {"row height", [&] { grid.rowHeight(-2); }},
        {"col width", [&] { grid.colWidth(5); }},
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(call(), Failure);
    }
    EXPECT_EQ(grid.rows(), 4);
}

TEST_F(GridTest, RedrawOffKeepsChangesAndShowsThemWhenBackOn) {
    grid.setRedraw(false);
    fill(50);
    grid.setRowData(10, 9);
    grid.setRowHeight(3, 1);
    grid.setColWidth(1, 3000);
    grid.setRow(7);
    EXPECT_FALSE(grid.redraw());
    grid.setRedraw(true);
    EXPECT_EQ(grid.model()->rowCount(), 50);
    EXPECT_EQ(grid.rowData(10), 9);
    EXPECT_EQ(grid.textMatrix(50, 0), "A50");
    EXPECT_EQ(grid.columnWidth(1), twips::toPxX(3000));
    EXPECT_EQ(grid.verticalHeader()->sectionSize(2), 0); // row 3 is view row 2
    EXPECT_FALSE(grid.rowIsVisible(3));
    EXPECT_EQ(grid.currentIndex().row(), 6);
    EXPECT_EQ(grid.row(), 7);
}

TEST_F(GridTest, CurrentCellFollowsClicksAndKeysAndSignalsClick) {
    fill(5);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy clicks(&grid, &Grid::click);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellPoint(3, 1));
    EXPECT_EQ(grid.row(), 3);
    EXPECT_EQ(grid.col(), 1);
    EXPECT_EQ(grid.text(), "名稱3");
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(grid.mouseRow(), 3);

    // Below the last row there is no cell: no click, the current cell stays.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(5, grid.viewport()->height() - 2));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(grid.mouseRow(), -1);
    EXPECT_EQ(grid.row(), 3);

    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.row(), 4);
    QTest::keyClick(&grid, Qt::Key_Up);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(grid.row(), 2);
}

TEST_F(GridTest, KeyDownSeesKeysFirstAndMaySwallowThem) {
    fill(5);
    grid.setRow(2);
    int seen = 0;
    QObject::connect(&grid, &Grid::keyDown, [&](QKeyEvent* e) {
        seen = e->key();
        if (e->key() == Qt::Key_Down) e->accept();
    });
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(seen, Qt::Key_Down);
    EXPECT_EQ(grid.row(), 2);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(seen, Qt::Key_End);
    EXPECT_EQ(grid.row(), 5);
}

TEST_F(GridTest, TopRowScrollsTheRowToTheTop) {
    fill(200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_EQ(grid.topRow(), 1);
    grid.setTopRow(120);
    EXPECT_EQ(grid.topRow(), 120);
    EXPECT_TRUE(grid.rowIsVisible(120));
    EXPECT_FALSE(grid.rowIsVisible(119));
}

TEST_F(GridTest, RowHeightsHiddenRowsAndColumns) {
    fill(3);
    grid.setRowHeight(0, 600);
    EXPECT_EQ(grid.rowHeight(0), 600);
    EXPECT_EQ(grid.horizontalHeader()->height(), twips::toPxY(600));
    grid.setRowHeight(2, 900);
    EXPECT_EQ(grid.rowHeight(2), 900);
    EXPECT_EQ(grid.verticalHeader()->sectionSize(1), twips::toPxY(900));
    grid.setRowHidden(3, true);
    EXPECT_TRUE(grid.rowHidden(3));
    EXPECT_TRUE(grid.isRowHidden(2));
    grid.setColHidden(2, true);
    EXPECT_TRUE(grid.isColumnHidden(2));
}

// What is done through the grid's table shows in the grid as it happens, and
// after painting comes back on.
TEST_F(GridTest, ShowsWhatIsDoneThroughItsTable) {
    GridTable& table = grid.table();
    EXPECT_EQ(&table, grid.model());
    fill(2);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    table.appendRow({"B1", "乙"}, 7);
    table.setTextMatrix(0, 1, "名稱");
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(grid.model()->data(grid.model()->index(2, 1)).toString(), "乙");
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), "名稱");
    EXPECT_EQ(grid.rowData(3), 7);
    table.setRowHidden(2, true);
    EXPECT_TRUE(grid.isRowHidden(1));
    EXPECT_FALSE(grid.rowIsVisible(2));
    table.setRowHeight(3, 900);
    EXPECT_EQ(grid.verticalHeader()->sectionSize(2), twips::toPxY(900));
    table.setColWidth(0, 2400);
    EXPECT_EQ(grid.columnWidth(0), twips::toPxX(2400));
    table.setColHidden(2, true);
    EXPECT_TRUE(grid.isColumnHidden(2));
    // a column never sized is as wide in the table as the grid draws it
    EXPECT_EQ(table.colWidth(1), grid.colWidth(1));
    // the current row removed, the view moves to the nearest row shown: past
    // the hidden row 2 to row 1
    grid.setRow(3);
    table.removeItem(3);
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 0);

    // a load with painting off, as a query fills its result
    table.setRedraw(false);
    table.setRows(1);
    for (int i = 1; i <= 40; ++i)
        table.appendRow({QStringLiteral("C%1").arg(i)});
    table.setRowHeight(5, 0);
    EXPECT_FALSE(grid.redraw());
    table.setRedraw(true);
    EXPECT_EQ(grid.model()->rowCount(), 40);
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(grid.verticalHeader()->sectionSize(4), 0);
    EXPECT_EQ(grid.text(), "C1");
    // the view measures in its own font
    QFont big = grid.font();
    big.setPixelSize(40);
    grid.setFont(big);
    table.setTextMatrix(1, 1, "寬寬寬寬寬寬");
    table.autoSize(1);
    EXPECT_GE(grid.columnWidth(1), QFontMetrics(big).horizontalAdvance("寬寬寬寬寬寬"));
}

TEST_F(GridTest, AutoSizeWidensToTheLongestText) {
    grid.addItem("A\t這是一段很長很長很長的說明文字");
    const int before = grid.colWidth(1);
    grid.autoSize(0, 1);
    const int px = grid.fontMetrics().horizontalAdvance("這是一段很長很長很長的說明文字");
    EXPECT_GT(grid.colWidth(1), before);
    EXPECT_GE(grid.columnWidth(1), px);
    EXPECT_LT(grid.colWidth(0), grid.colWidth(1));
}

TEST_F(GridTest, ShrinkingRowsAndColumnsKeepsCurrentCellInside) {
    fill(10);
    grid.setRow(10);
    grid.setCol(2);
    grid.setRows(4);
    EXPECT_EQ(grid.row(), 3);
    grid.setCols(1);
    EXPECT_EQ(grid.col(), 0);
    grid.setCols(3);
    EXPECT_EQ(grid.textMatrix(1, 1), ""); // texts of cut columns do not come back
    grid.setRows(1);
    EXPECT_EQ(grid.row(), 0);
    EXPECT_EQ(grid.model()->rowCount(), 0);
}

// Stretch columns share the room the others leave: all columns are in view,
// a name cut short shows whole as the cell's tooltip, and a wider grid gives
// its room to the stretch columns alone. The table keeps the widths it set.
TEST_F(GridTest, StretchColumnsFitTheViewAndTakeItsGrowth) {
    grid.setFormatString("<代碼|名稱|數量");
    grid.show();
    const QString longName = QString(60, QChar(0x540D));
    grid.addItem("A1\t" + longName + "\t12");
    grid.addItem("A2\t甲\t3");
    grid.autoSize(0, 2);
    const int ownWidth = grid.colWidth(1);
    grid.setStretchCols({1});
    const auto shownTotal = [&] {
        return grid.shownColWidth(0) + grid.shownColWidth(1) + grid.shownColWidth(2);
    };
    const int code = grid.shownColWidth(0);
    const int qty = grid.shownColWidth(2);
    EXPECT_LE(shownTotal(), grid.viewport()->width());
    EXPECT_GT(shownTotal(), grid.viewport()->width() - 40) << "the room is used";
    EXPECT_LT(grid.shownColWidth(1), twips::toPxX(ownWidth));
    EXPECT_EQ(grid.cellToolTip(1, 1), longName);
    EXPECT_EQ(grid.cellToolTip(2, 1), "") << "a name shown whole has no tooltip";
    EXPECT_EQ(grid.cellToolTip(1, 0), "");
    EXPECT_EQ(grid.colWidth(1), ownWidth);

    const int before = grid.shownColWidth(1);
    grid.resize(grid.width() + 200, grid.height());
    EXPECT_EQ(grid.shownColWidth(1), before + 200);
    EXPECT_EQ(grid.shownColWidth(0), code);
    EXPECT_EQ(grid.shownColWidth(2), qty);

    // without stretch columns the widths are the table's again
    grid.setStretchCols({});
    EXPECT_EQ(grid.shownColWidth(1), twips::toPxX(ownWidth));
}

// Ctrl+F opens the find bar; Enter and F3 go to the next cell holding the
// text (in any case, hidden rows skipped), wrapping at the end and saying
// so, and the bar says when no cell holds it. Esc gives the cells the keys back.
TEST_F(GridTest, FindFromTheKeyboardWrapsAndSaysWhenNothingIsFound) {
    grid.show();
    QApplication::setActiveWindow(&grid);
    fill(5); // A1..A5, 名稱1..名稱5, 10..50
    grid.setRowHidden(2, true);
    grid.setFocus();
    grid.setRow(1);
    grid.setCol(0);
    // a text that is in the cells, in another case
    grid.setTextMatrix(4, 1, "Part A4x");
    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(grid.findBar(), nullptr);
    ASSERT_TRUE(grid.findBar()->isVisible());
    ASSERT_TRUE(grid.findField()->hasFocus());
    QTest::keyClicks(grid.findField(), "0");
    QTest::keyClick(grid.findField(), Qt::Key_Return);
    EXPECT_EQ(std::pair(grid.row(), grid.col()), std::pair(1, 2));
    QTest::keyClick(grid.findField(), Qt::Key_F3);
    EXPECT_EQ(std::pair(grid.row(), grid.col()), std::pair(3, 2)) << "the hidden row 2 is passed over";
    EXPECT_EQ(grid.findNote(), "");
    QTest::keyClick(grid.findField(), Qt::Key_Return);
    QTest::keyClick(grid.findField(), Qt::Key_Return);
    EXPECT_EQ(std::pair(grid.row(), grid.col()), std::pair(5, 2));
    QTest::keyClick(grid.findField(), Qt::Key_Return);
    EXPECT_EQ(std::pair(grid.row(), grid.col()), std::pair(1, 2));
    EXPECT_FALSE(grid.findNote().isEmpty()) << "wrapping to the top is told";

    grid.findField()->selectAll();
    QTest::keyClicks(grid.findField(), "a4");
    QTest::keyClick(grid.findField(), Qt::Key_Return);
    EXPECT_EQ(std::pair(grid.row(), grid.col()), std::pair(4, 0));
    QTest::keyClick(grid.findField(), Qt::Key_Return);
    EXPECT_EQ(std::pair(grid.row(), grid.col()), std::pair(4, 1)) << "inside a text as well";

    grid.findField()->selectAll();
    QTest::keyClicks(grid.findField(), "zz");
    QTest::keyClick(grid.findField(), Qt::Key_Return);
    EXPECT_EQ(std::pair(grid.row(), grid.col()), std::pair(4, 1)) << "nothing found: the cell stays";
    EXPECT_EQ(grid.findNote(), QStringLiteral("找不到「zz」"));

    QTest::keyClick(grid.findField(), Qt::Key_Escape);
    EXPECT_FALSE(grid.findBar()->isVisible());
    EXPECT_TRUE(grid.hasFocus());
    // F3 in the cells finds the bar's text again
    grid.findField()->setText("30");
    QTest::keyClick(&grid, Qt::Key_F3);
    EXPECT_EQ(std::pair(grid.row(), grid.col()), std::pair(3, 2));
}

// Ctrl+C puts the selected range on the clipboard as tab-separated lines of
// the cells as shown; with no range, the current cell.
TEST_F(GridTest, CopyPutsTheSelectedRangeAsTabSeparatedLines) {
    grid.show();
    QApplication::setActiveWindow(&grid);
    fill(3);
    grid.setTextMatrix(2, 2, "1,234.50");
    grid.setFocus();
    grid.setRow(1);
    grid.setCol(1);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("名稱1"));
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("名稱1\t10\n名稱2\t1,234.50"));
    // hidden rows and columns are not copied
    grid.setColHidden(1, true);
    EXPECT_EQ(grid.selectedText(), QStringLiteral("10\n1,234.50"));
}

} // namespace
