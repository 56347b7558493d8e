#pragma once

// Helpers shared by the report tests: a report of several pages built by the
// preview window's own operations, and the text of a written PDF.

#include "report/windows/preview_window.h"

#include "app/globals.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "testing/pdf_text.h"
#include "testing/temp_install.h"

#include <QDateTime>

#include <QColor>
#include <QString>
#include <QStringList>

namespace report_test {

using testing_support::pdfPages;

inline const QString kTitle = QString::fromUtf8("測試報表");
inline const QString kFormat = QStringLiteral("<1000~|<1200~|<3100~|^800~|>1200|>1200|>1500;");
inline const QString kHeadings =
    QString::fromUtf8("廠商料號|物料代號|物   料   名   稱|單  位|單    價|進貨數量|金  額;");

// What every preview test starts from: the logs in the installation, the
// customer and program named, the clock at 2024/05/17 14:03:09, and no zoom,
// save folder or window place remembered from an earlier test.
inline void startFromCleanPreviewState(const testing_support::TempInstall& install) {
    resetGlobals();
    gvErrFile = install.log() + "/MTL630.ERR";
    gvLogFile = install.log() + "/MTL630.LOG";
    gvCustName = QStringLiteral("測試公司");
    program::setId(QStringLiteral("MTL630"));
    program::setNowForTesting(QDateTime(QDate(2024, 5, 17), QTime(14, 3, 9)));
    for (const char* key : {"Zoom", "SaveFolder"})
        store::DeleteSetting(QStringLiteral("MTL630"), QStringLiteral("Preview"), QString::fromLatin1(key));
    // nor a place the windows were left at
    for (const char* window : {"frmPrint", "frmPrintSign"})
        for (const char* key : {"Left", "Top", "Width", "Height", "WindowState"})
            store::DeleteSetting(QStringLiteral("MTL630"), QString::fromLatin1(window),
                                 QString::fromLatin1(key));
}

inline int pageCount(const PreviewWindow& w) {
    return w.vsp->pageCount();
}

// Blocks of item rows, each under a heading line and a yellow table heading,
// between an opening and a closing line: a report of the shape the program's
// reports have, with kTitle on every page. Built through a preview window or
// a report document without any window.
template <class Report> void buildReport(Report& w, int blocks, int rowsPerBlock) {
    engine::ReportEngine& vsp = *w.vsp;
    w.ResetPage(15);
    w.fvHeader = kTitle;
    vsp.startDoc();
    const QString opening = QString::fromUtf8("列印期間：2000/12/01 至 2000/12/12");
    vsp.paragraph(opening);
    w.AddFGLine(opening);
    vsp.setTableSep(QStringLiteral("|;"));
    const QColor yellow = engine::colorFromNumber(engine::kYellow);
    for (int b = 1; b <= blocks; ++b) {
        vsp.setTextAlign(engine::Align::Left);
        vsp.setCurrentY(vsp.currentY() + 300);
        const QString heading = QString::fromUtf8("區塊：B%1").arg(b, 3, 10, QLatin1Char('0'));
        vsp.paragraph(heading);
        w.addFGText(heading);
        vsp.setTextAlign(engine::Align::Center);
        vsp.addTable(kFormat, QString(), kHeadings, QColor(), yellow);
        w.AddFGLine(kHeadings);
        for (int i = 1; i <= rowsPerBlock; ++i) {
            const QString body =
                QString::fromUtf8("V%1-%2|S%2|品名%2|個|1,234.00|%2|5,678.00;").arg(b).arg(i);
            vsp.addTable(kFormat, kHeadings, body, yellow, QColor(), true);
            w.AddFGLine(body);
        }
    }
    vsp.setCurrentY(vsp.currentY() + 500);
    vsp.setTextAlign(engine::Align::Center);
    vsp.paragraph(QString::fromUtf8("合計：123,456.00"));
    vsp.endDoc();
}

inline const engine::TextRun* findRun(const std::vector<engine::TextRun>& runs, const QString& text) {
    for (const engine::TextRun& r : runs)
        if (r.text == text) return &r;
    return nullptr;
}

} // namespace report_test
