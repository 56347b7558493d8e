#pragma once

// Helpers shared by the report tests: the purchase summary's report built by
// the program's own procedure, and the text of a written PDF.

#include "platform/document/grid_table.h"
#include "purchase_summary/purchase_query.h"
#include "purchase_summary/purchase_report.h"
#include "report/preview_window.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace report_test {

inline const QString kFormat = QStringLiteral("<1000~|<1200~|<3100~|^800~|>1200|>1200|>1500;");
inline const QString kHeadings =
    QString::fromUtf8("廠商料號|物料代號|物   料   名   稱|單  位|單    價|進貨數量|金  額;");

inline int pageCount(const PreviewWindow& w) {
    return w.vsp->pageCount();
}

// A result grid of blocks of item rows, as the purchase query fills it.
inline void fillResultGrid(GridTable& grid, int blocks, int rowsPerBlock) {
    prepareResultGrid(grid);
    for (int b = 1; b <= blocks; ++b) {
        int r = grid.rows();
        grid.setRows(r + 1);
        grid.setTextMatrix(r, ColSuppNo, QStringLiteral("S%1").arg(b, 3, 10, QLatin1Char('0')));
        grid.setTextMatrix(r, ColSuppName, QString::fromUtf8("供應商%1").arg(b));
        grid.setRowData(r, kStartMark);
        for (int i = 1; i <= rowsPerBlock; ++i) {
            r = grid.rows();
            grid.setRows(r + 1);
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

// The purchase report as the program prints it, over blocks of item rows
// under a yellow heading.
inline void buildPurchaseReport(PreviewWindow& w, int blocks, int rowsPerBlock,
                                const ReportFields& fields = {QStringLiteral("2000/12/01"),
                                                              QStringLiteral("2000/12/12")}) {
    GridTable grid;
    fillResultGrid(grid, blocks, rowsPerBlock);
    ::buildPurchaseReport(w, grid, fields, QStringLiteral("123,456.00"));
}

inline const engine::TextRun* findRun(const std::vector<engine::TextRun>& runs, const QString& text) {
    for (const engine::TextRun& r : runs)
        if (r.text == text) return &r;
    return nullptr;
}

// What pdftotext reads, one entry per page.
inline QStringList pdfPages(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000)) return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

} // namespace report_test
