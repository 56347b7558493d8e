/*
 * Checks GridTable, a grid of text cells that is also a Qt item model, through its own grid calls
 * and through the model interface that views use. The grid numbers rows from the heading row down,
 * so textMatrix, cellAlignment, rowKind and removeItem count the heading as row 0. By contrast,
 * index, data and rowCount count only the rows below the fixed rows. Out-of-range calls throw
 * Failure with a grid failure number and leave the table unchanged. Changes reach views as model
 * signals when they happen, or as one model reset when redraw is turned back on or contents are
 * swapped.
 */
#include "platform/document/grid_table.h"

#include "platform/core/failure.h"
#include "platform/document/twips.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each test starts from three columns whose headings fill row 0, the only row left after
// setRows(1), so the first data row added is row 1.
class GridTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fields split at '|'; a leading '<', '^' or '>' sets left, centre or right alignment, and
        // the rest becomes that column's heading, as the first test checks.
        table.setFormatString("<代碼|^說明|>數量");
        table.setRows(1);
    }
    // Appends rows 1 to n from tab-separated text; fill(2), for example, adds "A1 名稱1 10" and "A2
    // 名稱2 20", one field per column.
    void fill(int n) {
        for (int i = 1; i <= n; ++i)
            table.addItem(QStringLiteral("A%1\t名稱%1\t%2").arg(i).arg(i * 10));
    }
    // Reads through textMatrix, so row 0 here is the heading row.
    QStringList rowTexts(int row) {
        QStringList out;
        for (int c = 0; c < table.cols(); ++c)
            out << table.textMatrix(row, c);
        return out;
    }
    GridTable table;
};

TEST_F(GridTableTest, FormatStringSetsColumnsHeadingsAndAlignment) {
    EXPECT_EQ(table.cols(), 3);
    EXPECT_EQ(table.rows(), 1);
    // After one data row rows() is 2 but rowCount() below is 1, since the model leaves out the
    // heading.
    fill(1);
    EXPECT_EQ(rowTexts(0), (QStringList{"代碼", "說明", "數量"}));
    EXPECT_EQ(table.colAlignment(0), GridTable::AlignLeft);
    EXPECT_EQ(table.colAlignment(1), GridTable::AlignCenter);
    EXPECT_EQ(table.colAlignment(2), GridTable::AlignRight);
    // The heading row is what a view shows as its column headings.
    EXPECT_EQ(table.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "說明");
    EXPECT_EQ(table.rowCount(), 1);
    // The role's value can carry vertical bits as well, so only the horizontal part is compared.
    EXPECT_EQ(table.data(table.index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
}

// A general column places texts left and numbers right, as the grid control
// did; a column given an alignment keeps it for both, and the heading of a
// general column follows the first text under it.
TEST_F(GridTableTest, GeneralAlignmentPutsNumbersRightAndTextsLeft) {
    // The first field has no alignment mark, so that column is general; the other two are fixed
    // right and fixed left.
    table.setFormatString("名稱|>右|<左");
    const auto align = [&](int row, int col) {
        // Takes a grid row and subtracts the fixed rows to get the model row: grid row 1 is model
        // row 0.
        return table.data(table.index(row - table.fixedRows(), col), Qt::TextAlignmentRole)
                   .value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    // A text counts as a number when it has an optional sign, at most one decimal point, spaces
    // around it, and commas only between full groups of three digits. By that rule "12,345" is a
    // number, while "1,23" and "1.2.3" are not; empty text and a lone "-" are texts.
    const struct {
        const char* text;
        bool number;
    } cases[] = {{"12", true},  {"2.5", true},    {"-33.34", true}, {"1,234,567.00", true}, {" 0 ", true},
                 {"+.5", true}, {"S0001", false}, {"12a", false},   {"1,23", false},        {"合計", false},
                 {"-", false},  {"", false},      {"1.2.3", false}, {"12,345", true}};
    for (const auto& c : cases) {
        // Drops the previous case's row, so each case is tested in row 1.
        table.setRows(1);
        // The same text goes into all three columns, so only each column's setting can make the
        // alignments differ.
        table.addItem(QStringLiteral("%1\t%1\t%1").arg(QString::fromUtf8(c.text)));
        EXPECT_EQ(table.cellAlignment(1, 0) & Qt::AlignHorizontal_Mask,
                  c.number ? Qt::AlignRight : Qt::AlignLeft)
            << c.text;
        EXPECT_EQ(align(1, 0), c.number ? Qt::AlignRight : Qt::AlignLeft) << c.text;
        EXPECT_EQ(align(1, 1), Qt::AlignRight) << c.text;
        EXPECT_EQ(align(1, 2), Qt::AlignLeft) << c.text;
    }
    EXPECT_EQ(table.colAlignment(0), GridTable::AlignGeneral) << "the column's own setting stays general";

    table.setRows(1);
    // A lone tab makes a row whose first cell is empty; the heading skips it and follows "1,000"
    // in row 2, a number, so it reads right-aligned.
    table.addItem("\t");
    table.addItem("1,000");
    EXPECT_EQ(table.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    // Text now in row 1 comes first under the heading, so the heading turns left-aligned.
    table.setTextMatrix(1, 0, "甲");
    EXPECT_EQ(table.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
}

TEST_F(GridTableTest, AddItemSplitsAtTabsAtEndOrPositionAndDropsExtraFields) {
    // The fourth field has no column and is dropped.
    table.addItem("A1\t甲\t1\tdropped");
    // A missing third field leaves that cell empty.
    table.addItem("A3\t丙");
    // Position 2 inserts before the row now at 2, pushing A3 down to 3; the trailing tab's empty
    // fourth field is dropped.
    table.addItem("A2\t乙\t2\t", 2);
    // Two tabs give three empty fields; an all-empty row is still added.
    table.addItem("\t\t");
    ASSERT_EQ(table.rows(), 5);
    EXPECT_EQ(rowTexts(1), (QStringList{"A1", "甲", "1"}));
    EXPECT_EQ(rowTexts(2), (QStringList{"A2", "乙", "2"}));
    EXPECT_EQ(rowTexts(3), (QStringList{"A3", "丙", ""}));
    EXPECT_EQ(rowTexts(4), (QStringList{"", "", ""}));
    // Model row 1 is grid row 2, where A2 was inserted.
    EXPECT_EQ(table.data(table.index(1, 1), Qt::DisplayRole).toString(), "乙");
    // removeItem takes a grid row; A3 moves up from 3 to 2.
    table.removeItem(2);
    EXPECT_EQ(table.rows(), 4);
    EXPECT_EQ(table.textMatrix(2, 0), "A3");
}

TEST_F(GridTableTest, RowsOrColumnsThatDoNotExistRaiseTheGridsFailures) {
    fill(3);
    // Each case names a call and the failure number it must raise. kSubscript is for a cell, row
    // or column outside the grid; kInvalidRow and kInvalidCol are for counts that cannot be set.
    // Adding at rows() appends, so only rows() + 1 is beyond the end, while removing at rows()
    // already is.
    const std::vector<std::tuple<const char*, long, std::function<void()>>> cases = {
        {"text below", GridTable::kSubscript, [&] { table.textMatrix(table.rows(), 0); }},
        {"text right", GridTable::kSubscript, [&] { table.textMatrix(1, 3); }},
        {"negative row", GridTable::kSubscript, [&] { table.setTextMatrix(-1, 0, "x"); }},
        {"row data", GridTable::kSubscript, [&] { table.rowData(99); }},
        {"add beyond end", GridTable::kSubscript, [&] { table.addItem("x", table.rows() + 1); }},
        {"remove beyond end", GridTable::kSubscript, [&] { table.removeItem(table.rows()); }},
        {"col width", GridTable::kSubscript, [&] { table.setColWidth(5, 100); }},
        {"find in missing col", GridTable::kSubscript, [&] { table.findRow("A1", -1, 7); }},
        {"row height", GridTable::kSubscript, [&] { table.rowHeight(-2); }},
        {"negative rows", GridTable::kInvalidRow, [&] { table.setRows(-1); }},
        {"fixed rows beyond rows", GridTable::kInvalidRow, [&] { table.setFixedRows(table.rows() + 1); }},
        {"negative cols", GridTable::kInvalidCol, [&] { table.setCols(-1); }},
        {"fixed cols beyond cols", GridTable::kInvalidCol, [&] { table.setFixedCols(4); }},
    };
    for (const auto& [name, number, call] : cases) {
        SCOPED_TRACE(name);
        try {
            call();
            // Reached only when the call returned without throwing.
            ADD_FAILURE() << "no failure";
        } catch (const Failure& f) {
            EXPECT_EQ(f.number(), number);
        }
    }
    // None of the failing calls changed the table: it still has the heading plus three rows, and
    // three columns.
    EXPECT_EQ(table.rows(), 4);
    EXPECT_EQ(table.cols(), 3);
}

TEST_F(GridTableTest, RedrawOffHoldsTheNoticesUntilItComesBackOn) {
    QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
    QSignalSpy widths(&table, &GridTable::colLayoutChanged);
    QSignalSpy reset(&table, &QAbstractItemModel::modelReset);
    // With redraw off, rows, cell texts and widths change without any model signal.
    table.setRedraw(false);
    fill(50);
    table.setTextMatrix(3, 1, "x");
    table.setColWidth(1, 3000);
    EXPECT_FALSE(table.redraw());
    EXPECT_EQ(inserted.count() + changed.count() + widths.count() + reset.count(), 0);
    table.setRedraw(true);
    // Turning redraw on tells views of everything held back as one model reset, rather than as
    // separate inserts and changes.
    EXPECT_EQ(reset.count(), 1);
    // Fifty data rows; the heading row is not a model row.
    EXPECT_EQ(table.rowCount(), 50);
    EXPECT_EQ(table.textMatrix(3, 1), "x");
    EXPECT_EQ(table.colWidth(1), 3000);
    // painting on, each change is told as it happens
    table.addItem("A51");
    EXPECT_EQ(inserted.count(), 1);
}

// Data rows 1 to 4 read A100, A200, a210 and B1 in column 0.
TEST_F(GridTableTest, FindRowFullAndPrefixMatch) {
    for (const char* code : {"A100", "A200", "a210", "B1"})
        table.addItem(QString(code) + "\tx");
    // findRow returns the grid row of the first match in the given column, or -1. A start of -1
    // searches from the first data row, so the empty prefix matches row 1 and not the heading. A
    // start of 2 includes row 2 itself but does not look back to row 1 for "A1". "A21" matches
    // a210 only when case is ignored.
    struct Case {
        const char* text;
        int start;
        bool caseSensitive;
        bool full;
        int expected;
    } cases[] = {
        {"A200", -1, true, true, 2},  {"A2", -1, true, true, -1},   {"A2", -1, true, false, 2},
        {"A21", -1, true, false, -1}, {"A21", -1, false, false, 3}, {"A", 2, true, false, 2},
        {"A1", 2, true, false, -1},   {"", -1, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(table.findRow(c.text, c.start, 0, c.caseSensitive, c.full), c.expected);
    }
}

TEST_F(GridTableTest, RowHeightsHiddenRowsAndColumnData) {
    fill(3);
    // Until a height is set, the row reports the default height and rowHeightSet is false.
    EXPECT_FALSE(table.rowHeightSet(2));
    EXPECT_EQ(table.rowHeight(2), table.defaultRowHeight());
    table.setRowHeight(2, 900);
    EXPECT_EQ(table.rowHeight(2), 900);
    EXPECT_TRUE(table.rowHeightSet(2));
    table.setRowHidden(3, true);
    EXPECT_TRUE(table.rowHidden(3));
    EXPECT_FALSE(table.rowHidden(2));
    table.setColHidden(2, true);
    EXPECT_TRUE(table.colHidden(2));
    table.setColData(1, "amount");
    table.setColDataType(1, GridTable::DTString);
    EXPECT_EQ(table.colData(1).toString(), "amount");
    EXPECT_EQ(table.colDataType(1), GridTable::DTString);
}

TEST_F(GridTableTest, CellColoursAndClear) {
    fill(2);
    // Grid row 1 is model row 0, which is why the foreground colour is read at index(0, 2).
    table.setCellForeColor(1, 2, Qt::red);
    table.setCellBackColor(2, 0, Qt::yellow);
    EXPECT_EQ(table.data(table.index(0, 2), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(table.cellBackColor(2, 0), QColor(Qt::yellow));
    table.setRowData(1, 9);
    // clear empties every cell, the heading row too, and drops cell colours, but keeps the row
    // count and the row data.
    table.clear();
    EXPECT_EQ(table.rows(), 3);
    EXPECT_EQ(rowTexts(0), (QStringList{"", "", ""}));
    EXPECT_EQ(rowTexts(1), (QStringList{"", "", ""}));
    EXPECT_FALSE(table.cellForeColor(1, 2).isValid());
    EXPECT_EQ(table.rowData(1), 9);
}

// A row's kind stays with the row wherever it moves, whatever its texts
// become; rows that never got one are of kind 0.
TEST_F(GridTableTest, RowKindStaysWithItsRow) {
    fill(2);
    // The third argument is the kind, so the appended total row at grid row 3 is of kind 3.
    table.appendRow({QString::fromUtf8("合計"), "", "30"}, {}, 3);
    table.setRowKind(1, 1);
    EXPECT_EQ(table.rowKind(0), 0);
    EXPECT_EQ(table.rowKind(2), 0);
    EXPECT_EQ(table.rowKind(3), 3);
    table.addItem(QString::fromUtf8("合計\t\t5"), 1); // a row reading like the total is none
    // The inserted row is of kind 0, and the rows below it carry their kinds down one: 1 moves to
    // 2, 3 moves to 4.
    EXPECT_EQ(table.rowKind(1), 0);
    EXPECT_EQ(table.rowKind(2), 1);
    EXPECT_EQ(table.rowKind(4), 3);
    // Removing the inserted row brings the kind-1 row back to row 1.
    table.removeItem(1);
    EXPECT_EQ(table.rowKind(1), 1);
    // clear empties texts but leaves kinds, so the total row at 3 is still of kind 3.
    table.clear();
    EXPECT_EQ(table.rowKind(3), 3);
    GridTable other;
    // Kinds go with the contents to the other table.
    table.swapContents(other);
    EXPECT_EQ(other.rowKind(3), 3);
    // Shrinking to two rows drops the kinds of rows 2 and 3; growing back adds rows of kind 0,
    // while row 1 keeps kind 1.
    other.setRows(2);
    other.setRows(4);
    EXPECT_EQ(other.rowKind(1), 1);
    EXPECT_EQ(other.rowKind(3), 0);
    // Row 4 is past the last row, so asking for its kind fails.
    EXPECT_THROW(other.rowKind(4), Failure);
    EXPECT_THROW(other.setRowKind(-1, 2), Failure);
}

// Widths come from the fonts the table is given: the cells' for data rows,
// the headings' for the heading row, plus the cell's margins.
TEST_F(GridTableTest, AutoSizeMeasuresInTheFontsItIsGiven) {
    QFont cells = QGuiApplication::font();
    cells.setPixelSize(14);
    QFont headings = cells;
    headings.setPixelSize(30);
    // Cell text is measured in the 14-pixel font and headings in the 30-pixel one.
    table.setFonts(cells, headings);
    table.setColWidth(0, 300);
    table.appendRow({"A", "這是一段很長很長很長的說明文字", "12"});
    // Sizes only columns 1 and 2, so column 0 keeps the width set just above.
    table.autoSize(1, 2);
    EXPECT_EQ(table.colWidth(0), 300);
    const auto width = [](const QFont& f, const QString& t) {
        // The text's advance in pixels plus 16 pixels of margins, turned into twips, the unit the
        // widths are kept in.
        return twips::fromPxX(QFontMetrics(f).horizontalAdvance(t) + 16);
    };
    // Column 1's long data text is wider than its heading, so the cell font decides its width.
    EXPECT_EQ(table.colWidth(1), width(cells, "這是一段很長很長很長的說明文字"));
    // the heading "數量" in the larger font is wider than "12"
    EXPECT_EQ(table.colWidth(2), width(headings, "數量"));
    // Doubling the cell font and measuring again gives the width in the new font; only column 1 is
    // resized.
    cells.setPixelSize(28);
    table.setFonts(cells, headings);
    table.autoSize(1);
    EXPECT_EQ(table.colWidth(1), width(cells, "這是一段很長很長很長的說明文字"));
}

} // namespace

namespace {

// After the swap, each table holds the other's rows, columns, fixed counts, row data and column
// alignments, and each tells its views with one model reset.
TEST_F(GridTableTest, SwapContentsExchangesRowsColumnsAndFixedCountsAndTellsViews) {
    fill(3);
    table.setRowData(2, QStringLiteral("START"));
    table.setColAlignment(2, GridTable::AlignCenter);
    GridTable other;
    // The other table ends with no heading row and one data row of five columns.
    other.setFixedRows(0);
    other.setRows(0);
    other.setCols(5);
    // Two cells for five columns; the rest stay empty.
    other.appendRow({QStringLiteral("x"), QStringLiteral("y")});

    QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
    QSignalSpy otherResets(&other, &QAbstractItemModel::modelReset);
    table.swapContents(other);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(otherResets.count(), 1);

    EXPECT_EQ(table.rows(), 1);
    EXPECT_EQ(table.cols(), 5);
    EXPECT_EQ(table.fixedRows(), 0);
    EXPECT_EQ(table.textMatrix(0, 1), QStringLiteral("y"));
    ASSERT_EQ(other.rows(), 4);
    EXPECT_EQ(other.cols(), 3);
    EXPECT_EQ(other.fixedRows(), 1);
    EXPECT_EQ(other.textMatrix(3, 0), QStringLiteral("A3"));
    EXPECT_EQ(other.rowData(2).toString(), QStringLiteral("START"));
    EXPECT_EQ(other.colAlignment(2), GridTable::AlignCenter);

    // and back: each as it was
    other.swapContents(table);
    EXPECT_EQ(rowTexts(1),
              (QStringList{QStringLiteral("A1"), QString::fromUtf8("名稱1"), QStringLiteral("10")}));
    EXPECT_EQ(other.rows(), 1);
    EXPECT_EQ(other.textMatrix(0, 0), QStringLiteral("x"));
    // Swapping a table with itself leaves it as it was.
    table.swapContents(table);
    EXPECT_EQ(table.rows(), 4);
}

} // namespace

namespace {

// Rows made apart from the table, taken in whole: what appendRow would make
// of each, under one notice that names exactly the rows added.
TEST_F(GridTableTest, AppendRowsTakesPlainRowsUnderOneNotice) {
    // made() builds three rows apart from any table: one with two cells past the last column, one
    // with no cells, data or kind, and one that fills only the second cell.
    fill(2);
    auto made = [] {
        GridRows rows;
        rows.push_back({{"B1", "名稱", "5", "beyond", "the last column"}, QStringLiteral("START"), 3});
        rows.push_back({{}, {}, 0});
        rows.push_back({{"", "only the second"}, 42, 0x102});
        return rows;
    };
    // oneByOne gets the same rows through appendRow, so the two tables can be compared cell by
    // cell.
    GridTable oneByOne;
    oneByOne.setFormatString("<代碼|^說明|>數量");
    oneByOne.setRows(1);
    for (int i = 1; i <= 2; ++i)
        oneByOne.addItem(QStringLiteral("A%1\t名稱%1\t%2").arg(i).arg(i * 10));
    for (GridRow& row : made())
        oneByOne.appendRow(row.cells, row.data, row.kind);

    QSignalSpy aboutToInsert(&table, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&table, &QAbstractItemModel::modelReset);
    QSignalSpy shape(&table, &GridTable::shapeChanged);
    GridRows rows = made();
    table.appendRows(std::move(rows));
    // what a move leaves behind is what this shows
    EXPECT_TRUE(rows.empty()) << "the rows are taken, not copied"; // NOLINT(bugprone-use-after-move)
    // All three rows come in one insert notice, whose arguments are the parent, the first model
    // row and the last model row.
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(aboutToInsert.count(), 1);
    // model rows count below the heading: the two filled before are 0 and 1
    EXPECT_EQ(inserted[0][1].toInt(), 2);
    // The last model row is 4: two earlier rows plus three new ones give rows 2 to 4.
    EXPECT_EQ(inserted[0][2].toInt(), 4);
    EXPECT_EQ(reset.count(), 0);
    // shapeChanged is also sent just once for the batch.
    EXPECT_EQ(shape.count(), 1);

    ASSERT_EQ(table.rows(), oneByOne.rows());
    EXPECT_EQ(table.rowCount(), 5);
    for (int r = 0; r < table.rows(); ++r) {
        SCOPED_TRACE(r);
        for (int c = 0; c < table.cols(); ++c)
            EXPECT_EQ(table.textMatrix(r, c), oneByOne.textMatrix(r, c));
        EXPECT_EQ(table.rowData(r), oneByOne.rowData(r));
        EXPECT_EQ(table.rowKind(r), oneByOne.rowKind(r));
    }
    EXPECT_EQ(table.textMatrix(3, 2), "5");
    EXPECT_EQ(table.rowData(3).toString(), "START");
    // Grid row 5, the third added row, keeps its kind of 0x102.
    EXPECT_EQ(table.rowKind(5), 0x102);
    EXPECT_EQ(table.textMatrix(5, 1), "only the second");

    // none to add: nothing to tell
    GridRows none;
    table.appendRows(std::move(none));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(shape.count(), 1);
    // The heading plus five rows, unchanged.
    EXPECT_EQ(table.rows(), 6);

    // with redraw off the views hear of them when it comes back on
    table.setRedraw(false);
    GridRows more = made();
    table.appendRows(std::move(more));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    table.setRedraw(true);
    EXPECT_EQ(reset.count(), 1);
    // Three more rows, 6 to 8, with B1 first at row 6.
    EXPECT_EQ(table.rows(), 9);
    EXPECT_EQ(table.textMatrix(6, 0), "B1");
}

} // namespace
