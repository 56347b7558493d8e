/*
 * Report preview with one shared window, made on first use, that stamps an overlay on every page
 * once the document ends. The overlay has a company line centred near the top, the title and time,
 * and a right-aligned 頁次:page/total line just under the bottom margin. Errors while loading or
 * stamping are logged with WriteErr, not passed on.
 */
#include "report/frmPrint.h"

#include "app/globals.h"
#include "app/logs.h"
#include "platform/widgets/windows.h"

frmPrint::frmPrint(QWidget* parent) : PreviewWindow(QStringLiteral("frmPrintSign"), parent) {
    Form_Load();
}

frmPrint& frmPrint::instance() {
    static LoadedOnFirstUse<frmPrint> window;
    return window.get();
}

void frmPrint::Form_Load() {
    try {
        setWindowTitle(QStringLiteral("報表預覽畫面"));
        setEngineDefaults();
    } catch (...) {
        WriteErr(label(QStringLiteral("Form_Load")));
    }
}

void frmPrint::vsp_EndDoc() {
    try {
        readCustApp();
        const bool lantern = gvCustApp == QLatin1String("LANTERN4");
        for (int p = 1; p <= vsp->pageCount(); ++p) {
            vsp->startOverlay(p);

            vsp->setFontName(QStringLiteral("標楷體"));
            vsp->setFontSize(12);
            vsp->setFontBold(false);
            vsp->setCurrentY(400);
            vsp->setTextAlign(engine::Align::Center);
            QString stored;
            const bool has = readParam(QStringLiteral("ReportHeader"), stored);
            QString company;
            // The company line comes from gvCustName only when the customer app is not LANTERN4
            // and no ReportHeader parameter is stored. LANTERN4 takes the stored text as it is,
            // any other app upper-cases it, and gvReportHeader keeps what was printed.
            if (!lantern && !has) {
                gvReportHeader.clear();
                company = gvCustName;
            } else if (lantern) {
                gvReportHeader = stored;
                company = gvReportHeader;
            } else {
                gvReportHeader = stored.toUpper();
                company = gvReportHeader;
            }
            vsp->text(company);

            printTitleAndTime();

            vsp->setCurrentX(vsp->marginLeft());
            vsp->setCurrentY(vsp->pageHeight() - vsp->marginBottom() + 150);
            vsp->setFontSize(8);
            vsp->setTextAlign(engine::Align::Right);
            vsp->text(QStringLiteral("頁次:%1/%2").arg(p).arg(vsp->pageCount()));

            vsp->endOverlay();
        }
    } catch (...) {
        WriteErr(label(QStringLiteral("vsp_EndDoc")));
    }
}
