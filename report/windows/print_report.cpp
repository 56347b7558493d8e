/*
 * Turns any grid into a report shown in a preview window. print picks the columns, turns the page
 * to landscape when their total width does not fit portrait, and writes the title, an optional
 * subtitle and a table of the rows both to the engine and to the window's line store, then shows
 * the window modally. Columns are picked by a mark in their column data, which SetPrintField
 * toggles and ReturnPrintField clears. The plain variant prints only marked columns; the signed
 * one prints every visible column and skips hidden rows.
 */
#include "report/windows/print_report.h"

#include "app/logs.h"
#include "platform/core/dialogs.h"
#include "platform/core/failure.h"
#include "platform/core/program.h"
#include "platform/document/grid_table.h"
#include "report/windows/frmPrint.h"
#include "report/windows/frmPrintSign.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStringList>

QString gvRptTitle;

namespace {

// Column data that marks a column for the plain report; SetPrintField also paints that column's
// heading cell in kMarkColor.
const QString kMark = QStringLiteral("RPT");
const QColor kMarkColor(255, 0, 0);

QColor windowText() {
    return QGuiApplication::palette().color(QPalette::WindowText);
}

// Falls back to the program id when the application has no display name.
QString programTitle() {
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? program::id() : title;
}

bool isMarked(const GridTable& grid, int col) {
    return grid.colData(col).toString() == kMark;
}

struct Layout {
    QList<int> cols;
    QString format;
    QString headings;
    int width = 0;
};

// Cells are joined by '|' and closed by ';', the separators passed to setTableSep; cells "A" and
// "B" give "A|B;".
QString joinRow(const GridTable& grid, int row, const QList<int>& cols) {
    QStringList cells;
    for (int c : cols)
        cells << grid.textMatrix(row, c);
    return cells.join(QLatin1Char('|')) + QLatin1Char(';');
}

// A right-aligned column 1000 wide followed by a left-aligned one 1200 wide gives format
// ">1000|<1200;" and width 2200. When no column is kept, format and headings stay empty.
Layout layOut(const GridTable& grid, bool markedOnly) {
    Layout layout;
    QStringList specs;
    for (int c = 0; c < grid.cols(); ++c) {
        if (grid.colHidden(c) || (markedOnly && !isMarked(grid, c))) continue;
        layout.cols << c;
        specs << alignSign(grid.colAlignment(c)) + QString::number(grid.colWidth(c));
        layout.width += grid.colWidth(c);
    }
    if (!layout.cols.isEmpty()) {
        layout.format = specs.join(QLatin1Char('|')) + QLatin1Char(';');
        layout.headings = joinRow(grid, 0, layout.cols);
    }
    return layout;
}

bool print(const GridTable& grid, const std::optional<QString>& title, const std::optional<QString>& subtitle,
           double fontSize, bool sign) {
    try {
        QString heading = title.value_or(QString());
        // With no title, the signed variant uses gvRptTitle unless it is blank; every other case
        // uses the program title.
        if (!title) heading = sign && !gvRptTitle.trimmed().isEmpty() ? gvRptTitle : programTitle();
        const Layout layout = layOut(grid, !sign);

        PreviewWindow& frm = sign ? static_cast<PreviewWindow&>(frmPrintSign::instance())
                                  : static_cast<PreviewWindow&>(frmPrint::instance());
        // The signed variant sizes the line store to its column count plus two; the plain one
        // always uses 40.
        frm.ResetPage(sign ? int(layout.cols.size()) + 2 : 40);
        engine::ReportEngine& vsp = *frm.vsp;
        vsp.setOrientation(engine::Orientation::Portrait);
        auto printable = [&] { return vsp.pageWidth() - vsp.marginLeft() - vsp.marginRight(); };
        // Landscape is used only when the table is wider than the portrait printable width. If it
        // is still too wide, only the plain variant warns, and the report is built anyway.
        if (layout.width > printable()) {
            vsp.setOrientation(engine::Orientation::Landscape);
            if (layout.width > printable() && !sign)
                dlg::MsgBox(QStringLiteral("超過紙張長度，請減少列印欄位或改變欄位寬度"),
                            dlg::Icon::Information);
        }

        vsp.startDoc();
        vsp.setTextAlign(engine::Align::Center);
        vsp.setFontSize(sign ? 8 : 14);
        vsp.setFontBold(true);
        vsp.paragraph(heading);
        frm.AddFGLine(heading);
        if (subtitle) {
            vsp.setTextAlign(engine::Align::Left);
            vsp.paragraph(*subtitle);
            // The signed variant prints the subtitle but leaves it out of the line store.
            if (!sign) frm.AddFGLine(*subtitle);
        }

        vsp.setFontSize(fontSize);
        vsp.setFontBold(false);
        vsp.setTextAlign(engine::Align::Center);
        vsp.setTableSep(QStringLiteral("|;"));
        const QColor yellow = engine::colorFromNumber(engine::kYellow);
        vsp.addTable(layout.format, {}, layout.headings, {}, yellow);
        frm.AddFGLine(layout.headings);
        // Row 0 holds the headings, so data starts at row 1.
        for (int r = 1; r < grid.rows(); ++r) {
            if (sign && grid.rowHidden(r)) continue;
            const QString row = joinRow(grid, r, layout.cols);
            vsp.addTable(layout.format, layout.headings, row, sign ? yellow : QColor(), {}, true);
            frm.AddFGLine(row);
        }
        vsp.endDoc();
        frm.showModal();
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("fmWGE410_PrintReport"));
        return false;
    }
}

} // namespace

QString alignSign(int gridAlignment) {
    switch (gridAlignment) {
    case GridTable::AlignCenter:
        return QStringLiteral("^");
    case GridTable::AlignRight:
        return QStringLiteral(">");
    default:
        return QStringLiteral("<");
    }
}

bool PrintReport(const GridTable& grid, const std::optional<QString>& title,
                 const std::optional<QString>& subtitle, double fontSize) {
    return print(grid, title, subtitle, fontSize, false);
}

bool PrintReportSign(const GridTable& grid, const std::optional<QString>& title,
                     const std::optional<QString>& subtitle, double fontSize) {
    return print(grid, title, subtitle, fontSize, true);
}

// Clears every column's mark and resets every heading cell to the window text colour.
void ReturnPrintField(GridTable& grid) {
    try {
        for (int c = 0; c < grid.cols(); ++c) {
            grid.setCellForeColor(0, c, windowText());
            grid.setColData(c, QString());
        }
    } catch (...) {
        WriteErr(QStringLiteral("fmWGE110_ReturnPrintField"));
    }
}

void SetPrintField(GridTable& grid, int col, bool allCols) {
    try {
        // Marks every column's data but leaves the heading colours as they were.
        if (allCols) {
            for (int c = 0; c < grid.cols(); ++c)
                grid.setColData(c, kMark);
            return;
        }
        // Toggles a single column, setting the heading colour and the mark together.
        if (!isMarked(grid, col)) {
            grid.setCellForeColor(0, col, kMarkColor);
            grid.setColData(col, kMark);
        } else {
            grid.setCellForeColor(0, col, windowText());
            grid.setColData(col, QString());
        }
    } catch (...) {
        WriteErr(QStringLiteral("fmWGE214_SetPrintField"));
    }
}
