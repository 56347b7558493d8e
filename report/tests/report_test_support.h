#pragma once

// Helpers shared by the report tests: a report built the way the purchase
// summary builds one, and the text of a written PDF.

#include "report/preview_window.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace report_test {

inline const QString kFormat = QStringLiteral("<1000~|<1200~|<3100~|^800~|>1200|>1200|>1500;");
inline const QString kHeadings =
    QString::fromUtf8("廠商料號|物料代號|物   料   名   稱|單  位|單    價|進貨數量|金  額;");

inline int PageCount(const PreviewWindow& w) {
    return w.vsp->PageCount();
}

// Blocks of item rows under a yellow heading, as the purchase report prints them.
inline void BuildPurchaseReport(PreviewWindow& w, int blocks, int rowsPerBlock) {
    w.ResetPage(15);
    w.fvHeader = QString::fromUtf8("廠商進貨總表");
    engine::ReportView& vsp = *w.vsp;
    vsp.StartDoc();
    const QString period = QString::fromUtf8("列印期間：2000/12/01 至 2000/12/12");
    vsp.Paragraph(period);
    w.AddFGLine(period);
    vsp.SetTableSep(QStringLiteral("|;"));
    for (int b = 1; b <= blocks; ++b) {
        vsp.SetTextAlign(engine::Align::Left);
        vsp.SetCurrentY(vsp.CurrentY() + 300);
        const QString supplier =
            QString::fromUtf8("進貨廠商：S%1 - 供應商%2").arg(b, 3, 10, QLatin1Char('0')).arg(b);
        vsp.Paragraph(supplier);
        w.AddFGLine(supplier);
        vsp.SetTextAlign(engine::Align::Center);
        vsp.AddTable(kFormat, {}, kHeadings, {}, engine::ColorFromNumber(engine::kYellow));
        w.AddFGLine(kHeadings);
        for (int r = 1; r <= rowsPerBlock; ++r) {
            const QString row = QString::fromUtf8("V%1-%2|S%2|品名%2|個|1,234.00|%2|5,678.00;").arg(b).arg(r);
            vsp.AddTable(kFormat, kHeadings, row, engine::ColorFromNumber(engine::kYellow), {}, true);
            w.AddFGLine(row);
        }
    }
    vsp.SetCurrentY(vsp.CurrentY() + 500);
    vsp.SetTextAlign(engine::Align::Center);
    vsp.Paragraph(QString::fromUtf8("進貨總金額：123,456.00"));
    vsp.EndDoc();
}

inline const engine::TextRun* FindRun(const std::vector<engine::TextRun>& runs, const QString& text) {
    for (const engine::TextRun& r : runs)
        if (r.text == text) return &r;
    return nullptr;
}

// What pdftotext reads, one entry per page.
inline QStringList PdfPages(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000)) return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

} // namespace report_test
