/*
 * Tests the helpers that turn a grid into a report preview. PrintReport prints the marked, visible
 * columns. PrintReportSign prints every visible column and row, with a smaller title and one
 * picture. SetPrintField and ReturnPrintField set and clear the RPT mark in column data. The
 * fixture fills a GridTable from Column descriptions, with headings in row 0 and cells reading
 * r<row>c<col>. run() then opens the shared preview window for the chosen variant, and a
 * zero-delay timer records whether it is visible and closes it. Results are read back from the
 * window's fgList cells and the pages of its vsp.
 */
#include "report/windows/print_report.h"

#include "app/globals.h"
#include "platform/core/big5.h"
#include "platform/document/grid_table.h"
#include "platform/widgets/grid.h"
#include "report/windows/frmPrint.h"
#include "report/windows/frmPrintSign.h"
#include "report_test_support.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

using testing_support::readAll;
using testing_support::RecordingDialogs;
using testing_support::TempInstall;
using namespace report_test;

namespace {

// One grid column as fill() sets it up: width in the grid's units, hidden hides it in the grid,
// and marked stores RPT as its column data, the mark PrintReport selects by.
struct Column {
    const char* heading;
    int width;
    GridTable::Align align;
    bool hidden;
    bool marked;
};

class PrintReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        gvErrFile = install.log() + "/MTL630.ERR";
        gvLogFile = install.log() + "/MTL630.LOG";
        gvRptTitle.clear();
    }
    void fill(const QList<Column>& cols, int dataRows) {
        // One fixed heading row and no fixed columns, so data rows are 1 to dataRows.
        grid.setFixedCols(0);
        grid.setCols(int(cols.size()));
        grid.setRows(dataRows + 1);
        grid.setFixedRows(1);
        for (int c = 0; c < cols.size(); ++c) {
            grid.setTextMatrix(0, c, QString::fromUtf8(cols[c].heading));
            grid.setColWidth(c, cols[c].width);
            grid.setColAlignment(c, cols[c].align);
            grid.setColHidden(c, cols[c].hidden);
            grid.setColData(c, cols[c].marked ? QStringLiteral("RPT") : QString());
            for (int r = 1; r <= dataRows; ++r)
                grid.setTextMatrix(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
        }
    }
    // Runs the report; the preview is looked at while it is shown, then left.
    bool run(bool sign, const std::optional<QString>& title = std::nullopt,
             const std::optional<QString>& subtitle = std::nullopt) {
        // Both windows derive from PreviewWindow, so one reference serves both variants;
        // instance() hands back the same window in every case.
        PreviewWindow& w = sign ? static_cast<PreviewWindow&>(frmPrintSign::instance())
                                : static_cast<PreviewWindow&>(frmPrint::instance());
        shown = false;
        // A zero-delay timer fires only when the event loop runs, which happens while the report
        // shows the window; it records the visibility, then closes the window so the report call
        // can return.
        QTimer::singleShot(0, &w, [&] {
            shown = w.isVisible();
            w.cmdExit_Click();
        });
        const bool ok =
            sign ? PrintReportSign(grid, title, subtitle, 9) : PrintReport(grid, title, subtitle, 9);
        // When the report fails before showing anything, the timer is still pending; running it
        // now keeps it from firing in a later case and closing that case's window.
        if (!ok) QApplication::processEvents(); // the timer must not outlive the case
        // The window is kept so lines() and the page checks can read it after it has closed.
        window = &w;
        return ok;
    }
    // Body rows of the table (first cells), heading rows excluded.
    QStringList lines() const {
        QStringList out;
        for (int r = 0; r < window->fgList->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < window->fgList->cols(); ++c)
                cells << window->fgList->textMatrix(r, c);
            while (!cells.isEmpty() && cells.back().isEmpty())
                cells.removeLast();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    TempInstall install;
    RecordingDialogs boxes;
    GridTable grid;
    PreviewWindow* window = nullptr;
    bool shown = false;
};

TEST(AlignSignTest, GridAlignmentGivesTheFormatSign) {
    EXPECT_EQ(alignSign(GridTable::AlignCenter), QStringLiteral("^"));
    EXPECT_EQ(alignSign(GridTable::AlignRight), QStringLiteral(">"));
    EXPECT_EQ(alignSign(GridTable::AlignLeft), QStringLiteral("<"));
    // General alignment gives the same sign as left.
    EXPECT_EQ(alignSign(GridTable::AlignGeneral), QStringLiteral("<"));
}

TEST_F(PrintReportTest, MarkedVisibleColumnsBecomeTheTable) {
    fill({{"代號", 1000, GridTable::AlignLeft, false, true},
          {"隱藏", 900, GridTable::AlignLeft, true, true},
          {"未選", 900, GridTable::AlignLeft, false, false},
          {"單價", 1200, GridTable::AlignRight, false, true},
          {"單位", 800, GridTable::AlignCenter, false, true}},
         3);
    ASSERT_TRUE(run(false, QString::fromUtf8("物料清單"), QString::fromUtf8("副標題")));
    EXPECT_TRUE(shown);
    // The plain variant's table has 40 columns here, though only three are filled.
    EXPECT_EQ(window->fgList->cols(), 40);
    // Title and subtitle take the first rows, then the heading, then the data; column 1 (hidden)
    // and column 2 (unmarked) are left out.
    EXPECT_EQ(lines(), (QStringList{QString::fromUtf8("物料清單"), QString::fromUtf8("副標題"),
                                    QString::fromUtf8("代號|單價|單位"), "r1c0|r1c3|r1c4", "r2c0|r2c3|r2c4",
                                    "r3c0|r3c3|r3c4"}));
    const engine::Page& page = window->vsp->pages()[0];
    // 12 cells are 4 rows × 3 columns (heading plus three data rows); the title and subtitle are
    // text runs, not cells.
    ASSERT_EQ(page.cells.size(), 12u);
    // The second printed cell keeps the 1200 width of grid column 3, skipping the two left-out
    // columns.
    EXPECT_DOUBLE_EQ(page.cells[1].rect.width(), 1200);
    EXPECT_EQ(page.cells[1].align, engine::Align::Right);
    EXPECT_EQ(page.cells[2].align, engine::Align::Center);
    // Heading cells are shaded yellow, and data cells carry no shade.
    EXPECT_EQ(page.cells[0].shade, QColor(255, 255, 0));
    EXPECT_FALSE(page.cells[3].shade.isValid());
    const engine::TextRun* title = findRun(page.texts, QString::fromUtf8("物料清單"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->font.size, 14);
    EXPECT_TRUE(title->font.bold);
    EXPECT_EQ(window->vsp->pageOrientation(), engine::Orientation::Portrait);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Each case has two columns of the given width, 10000, 14000 and 18000 in total: the first fits
// upright, the second turns the page, and the third also warns, yet the preview is still shown.
TEST_F(PrintReportTest, WideColumnsTurnThePageAndTooWideOnesWarn) {
    struct Case {
        int widths;
        engine::Orientation expected;
        int boxes;
    } cases[] = {
        {5000, engine::Orientation::Portrait, 0},
        {7000, engine::Orientation::Landscape, 0},
        {9000, engine::Orientation::Landscape, 1},
    };
    for (const Case& c : cases) {
        // Boxes are cleared per case, so each count covers only its own run.
        boxes.clear();
        fill({{"A", c.widths, GridTable::AlignLeft, false, true},
              {"B", c.widths, GridTable::AlignLeft, false, true}},
             2);
        ASSERT_TRUE(run(false));
        EXPECT_EQ(window->vsp->pageOrientation(), c.expected) << c.widths;
        ASSERT_EQ(boxes.boxes.size(), c.boxes) << c.widths;
        if (c.boxes) {
            EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8("超過紙張長度，請減少列印欄位或改變欄位寬度"));
            EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::Information);
        }
        EXPECT_TRUE(shown);
    }
}

// Column A is unmarked and B is marked but hidden, so nothing is printable: the report fails, logs
// under its routine name and never shows the window.
TEST_F(PrintReportTest, NoPrintableColumnFailsWithoutShowingTheWindow) {
    fill({{"A", 1000, GridTable::AlignLeft, false, false}, {"B", 1000, GridTable::AlignLeft, true, true}}, 2);
    EXPECT_FALSE(run(false));
    EXPECT_FALSE(shown);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(big5::decode(readAll(gvErrFile)).contains(QStringLiteral("fmWGE410_PrintReport")));
}

// The signed variant ignores the marks, so the unmarked columns print; the hidden column and the
// hidden row 2 do not.
TEST_F(PrintReportTest, SignedVariantPrintsEveryVisibleColumnAndRow) {
    fill({{"代號", 1000, GridTable::AlignLeft, false, false},
          {"隱藏", 900, GridTable::AlignLeft, true, true},
          {"金額", 1500, GridTable::AlignRight, false, false}},
         3);
    grid.setRowHidden(2, true);
    gvRptTitle = QString::fromUtf8("簽核報表");
    // With no title given, the title comes from gvRptTitle.
    ASSERT_TRUE(run(true, std::nullopt, QString::fromUtf8("只印不存")));
    EXPECT_TRUE(shown);
    // Four table columns for the two printed ones.
    EXPECT_EQ(window->fgList->cols(), 4);
    EXPECT_EQ(lines(), (QStringList{QString::fromUtf8("簽核報表"), QString::fromUtf8("代號|金額"),
                                    "r1c0|r1c2", "r3c0|r3c2"}));
    const engine::Page& page = window->vsp->pages()[0];
    const engine::TextRun* title = findRun(page.texts, QString::fromUtf8("簽核報表"));
    ASSERT_TRUE(title);
    // The signed title is size 8, against the plain variant's bold 14.
    EXPECT_EQ(title->font.size, 8);
    EXPECT_TRUE(findRun(page.texts, QString::fromUtf8("只印不存")));
    // The signed page carries exactly one picture.
    EXPECT_EQ(page.pictures.size(), 1u);
}

// 120 data rows run over at least one page break, and the next page starts again with the shaded
// heading cell.
TEST_F(PrintReportTest, SignedDataRowsRepeatAYellowHeaderAfterABreak) {
    fill({{"代號", 3000, GridTable::AlignLeft, false, false},
          {"名稱", 3000, GridTable::AlignLeft, false, false}},
         120);
    ASSERT_TRUE(run(true, QStringLiteral("T")));
    ASSERT_GE(window->vsp->pageCount(), 2);
    const engine::Page& second = window->vsp->pages()[1];
    ASSERT_FALSE(second.cells.empty());
    EXPECT_TRUE(second.cells[0].heading);
    EXPECT_EQ(second.cells[0].shade, QColor(255, 255, 0));
    EXPECT_EQ(second.cells[0].lines.value(0), QString::fromUtf8("代號"));
}

TEST_F(PrintReportTest, SetPrintFieldTogglesAndReturnPrintFieldClears) {
    fill({{"A", 1000, GridTable::AlignLeft, false, false}, {"B", 1000, GridTable::AlignLeft, false, false}},
         1);
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    // With false, the call toggles one column: it sets RPT and turns the heading red, and a second
    // call clears both.
    SetPrintField(grid, 1, false);
    EXPECT_EQ(grid.colData(1).toString(), QStringLiteral("RPT"));
    EXPECT_EQ(grid.cellForeColor(0, 1), QColor(255, 0, 0));
    SetPrintField(grid, 1, false);
    EXPECT_EQ(grid.colData(1).toString(), QString());
    EXPECT_EQ(grid.cellForeColor(0, 1), text);

    SetPrintField(grid, 0, false);
    // With true, every column gets RPT: column 0, already marked, stays marked and column 1
    // becomes marked, so this form sets rather than toggles.
    SetPrintField(grid, 0, true);
    EXPECT_EQ(grid.colData(0).toString(), QStringLiteral("RPT"));
    EXPECT_EQ(grid.colData(1).toString(), QStringLiteral("RPT"));
    EXPECT_EQ(grid.cellForeColor(0, 1), text); // the all-columns form leaves the colours

    ReturnPrintField(grid);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(grid.colData(c).toString(), QString());
        EXPECT_EQ(grid.cellForeColor(0, c), text);
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());

    // Column 7 is beyond the two columns, so the call shows a box and logs under its routine name.
    SetPrintField(grid, 7, false);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(big5::decode(readAll(gvErrFile)).contains(QStringLiteral("fmWGE214_SetPrintField")));
}

} // namespace
