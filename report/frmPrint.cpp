#include "report/frmPrint.h"

#include "app/globals.h"
#include "app/logs.h"

frmPrint::frmPrint(QWidget* parent) : PreviewWindow(QStringLiteral("frmPrintSign"), parent) {
    Form_Load();
}

frmPrint& frmPrint::Instance() {
    static frmPrint* window = new frmPrint;
    return *window;
}

void frmPrint::Form_Load() {
    try {
        setWindowTitle(QStringLiteral("報表預覽畫面"));
        SetEngineDefaults();
    } catch (...) {
        WriteErr(Label(QStringLiteral("Form_Load")));
    }
}

void frmPrint::vsp_EndDoc() {
    try {
        ReadCustApp();
        const bool lantern = gvCustApp == QLatin1String("LANTERN4");
        for (int p = 1; p <= vsp->PageCount(); ++p) {
            vsp->StartOverlay(p);

            vsp->SetFontName(QStringLiteral("標楷體"));
            vsp->SetFontSize(12);
            vsp->SetFontBold(false);
            vsp->SetCurrentY(400);
            vsp->SetTextAlign(engine::Align::Center);
            QString stored;
            const bool has = ReadParam(QStringLiteral("ReportHeader"), stored);
            QString company;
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
            vsp->Text(company);

            PrintTitleAndTime();

            vsp->SetCurrentX(vsp->MarginLeft());
            vsp->SetCurrentY(vsp->PageHeight() - vsp->MarginBottom() + 150);
            vsp->SetFontSize(8);
            vsp->SetTextAlign(engine::Align::Right);
            vsp->Text(QStringLiteral("頁次:%1/%2").arg(p).arg(vsp->PageCount()));

            vsp->EndOverlay();
        }
    } catch (...) {
        WriteErr(Label(QStringLiteral("vsp_EndDoc")));
    }
}
