#include "report/frmPrintSign.h"

#include "app/globals.h"
#include "app/logs.h"
#include "util/files.h"

#include <QPainter>
#include <QPushButton>

frmPrintSign::frmPrintSign(QWidget* parent) : PreviewWindow(QStringLiteral("frmPrintSignSIGNSign"), parent) {
    Place(cmdSaveDoc, 5070, 90, 960, 465);
    Place(cmdPrintPage, 6030, 90, 1140, 465);
    Place(cmdPrint, 7170, 90, 1140, 465);
    Place(cmdSavePdf, 8340, 90, 780, 465);
    cmdSaveDoc->show();
    Form_Load();
}

frmPrintSign& frmPrintSign::Instance() {
    static frmPrintSign* window = new frmPrintSign;
    return *window;
}

QString frmPrintSign::DefaultSignLine() {
    return QStringLiteral("部門主管:") + QString(29, QLatin1Char(' ')) + QStringLiteral("單位主管:") +
           QString(27, QLatin1Char(' ')) + QStringLiteral("製表人:");
}

QImage frmPrintSign::BuiltInLogo() {
    // 480 x 480 twips at the usual 96 dots per inch.
    QImage logo(32, 32, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    logo.setDotsPerMeterX(3780);
    logo.setDotsPerMeterY(3780);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 0, 128));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, 30, 30));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 9, 14, 14));
    return logo;
}

QSizeF frmPrintSign::LogoSize() const {
    const double dpiX = imgLogo.dotsPerMeterX() > 0 ? imgLogo.dotsPerMeterX() * 0.0254 : 96.0;
    const double dpiY = imgLogo.dotsPerMeterY() > 0 ? imgLogo.dotsPerMeterY() * 0.0254 : 96.0;
    return QSizeF(qRound(imgLogo.width() * 1440.0 / dpiX), qRound(imgLogo.height() * 1440.0 / dpiY));
}

void frmPrintSign::Form_Load() {
    try {
        setWindowTitle(QStringLiteral("報表預覽畫面"));
        QString remark;
        fvSignLine1 = ReadParam(QStringLiteral("SlipRemark"), remark) ? remark.toUpper() : DefaultSignLine();
        imgLogo = BuiltInLogo();
        if (IsFile(gvLogoFile)) {
            QImage picture;
            if (picture.load(gvLogoFile)) imgLogo = picture;
        }
        SetEngineDefaults();
    } catch (...) {
        WriteErr(Label(QStringLiteral("Form_Load")));
    }
}

void frmPrintSign::vsp_EndDoc() {
    try {
        ReadCustApp();
        const bool lastPageOnly = gvCustApp == QStringLiteral("松濤");
        const QSizeF logo = LogoSize();
        for (int p = 1; p <= vsp->PageCount(); ++p) {
            vsp->StartOverlay(p);

            vsp->DrawPicture(imgLogo, 800, 500, 800 + logo.width(), 500 + logo.height());

            PrintTitleAndTime();

            if (!lastPageOnly || p == vsp->PageCount()) {
                vsp->SetCurrentX(vsp->MarginLeft());
                vsp->SetCurrentY(vsp->PageHeight() - vsp->MarginBottom() + 300);
                vsp->SetFontBold(true);
                vsp->SetFontSize(10);
                vsp->SetTextAlign(engine::Align::Left);
                vsp->Paragraph(fvSignLine1);
                if (!fvSignLine2.isEmpty()) vsp->Paragraph(fvSignLine2);
            }

            vsp->SetFontSize(8);
            vsp->SetCurrentY(vsp->PageHeight() - vsp->MarginBottom() + 900);
            vsp->SetTextAlign(engine::Align::Right);
            vsp->Paragraph(QStringLiteral("頁次:%1/%2").arg(p).arg(vsp->PageCount()));

            vsp->EndOverlay();
        }
    } catch (...) {
        WriteErr(Label(QStringLiteral("vsp_EndDoc")));
    }
}
