/*
 * Report preview with save, print-page, print and save-PDF buttons that, once the document ends,
 * stamps each page with a logo, the title and time, sign lines and a page number. Form_Load must
 * run before vsp_EndDoc, because it sets the first sign line and the logo picture that the overlay
 * draws. logoSize turns that picture's pixels into twips.
 */
#include "report/frmPrintSign.h"

#include "app/globals.h"
#include "app/logs.h"
#include "platform/widgets/windows.h"
#include "util/files.h"

#include <QPainter>
#include <QPushButton>

frmPrintSign::frmPrintSign(QWidget* parent) : PreviewWindow(QStringLiteral("frmPrintSignSIGNSign"), parent) {
    place(cmdSaveDoc, 5070, 90, 960, 465);
    place(cmdPrintPage, 6030, 90, 1140, 465);
    place(cmdPrint, 7170, 90, 1140, 465);
    place(cmdSavePdf, 8340, 90, 780, 465);
    cmdSaveDoc->show();
    Form_Load();
}

frmPrintSign& frmPrintSign::instance() {
    static LoadedOnFirstUse<frmPrintSign> window;
    return window.get();
}

QString frmPrintSign::defaultSignLine() {
    return QStringLiteral("部門主管:") + QString(29, QLatin1Char(' ')) + QStringLiteral("單位主管:") +
           QString(27, QLatin1Char(' ')) + QStringLiteral("製表人:");
}

QImage frmPrintSign::builtInLogo() {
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

QSizeF frmPrintSign::logoSize() const {
    const double dpiX = imgLogo.dotsPerMeterX() > 0 ? imgLogo.dotsPerMeterX() * 0.0254 : 96.0;
    const double dpiY = imgLogo.dotsPerMeterY() > 0 ? imgLogo.dotsPerMeterY() * 0.0254 : 96.0;
    // Pixels become twips at 1440 per inch, using the image's own resolution, or 96 dpi when it
    // has none. The built-in 32-pixel logo at 3780 dots per metre (about 96.01 dpi) gives 32 *
    // 1440 / 96.01, which rounds to 480.
    return QSizeF(qRound(imgLogo.width() * 1440.0 / dpiX), qRound(imgLogo.height() * 1440.0 / dpiY));
}

void frmPrintSign::Form_Load() {
    try {
        setWindowTitle(QStringLiteral("報表預覽畫面"));
        QString remark;
        // A stored SlipRemark is printed in upper case; without one, the three signature labels
        // are spread apart by fixed runs of spaces.
        fvSignLine1 = readParam(QStringLiteral("SlipRemark"), remark) ? remark.toUpper() : defaultSignLine();
        imgLogo = builtInLogo();
        if (IsFile(gvLogoFile)) {
            QImage picture;
            // A logo file that exists but fails to load leaves the built-in logo in place.
            if (picture.load(gvLogoFile)) imgLogo = picture;
        }
        setEngineDefaults();
    } catch (...) {
        WriteErr(label(QStringLiteral("Form_Load")));
    }
}

void frmPrintSign::vsp_EndDoc() {
    try {
        readCustApp();
        const bool lastPageOnly = gvCustApp == QStringLiteral("松濤");
        const QSizeF logo = logoSize();
        for (int p = 1; p <= vsp->pageCount(); ++p) {
            vsp->startOverlay(p);

            vsp->drawPicture(imgLogo, 800, 500, 800 + logo.width(), 500 + logo.height());

            printTitleAndTime();

            // For the 松濤 customer app the sign lines go on the last page only; a second line
            // follows only when it is non-empty.
            if (!lastPageOnly || p == vsp->pageCount()) {
                vsp->setCurrentX(vsp->marginLeft());
                vsp->setCurrentY(vsp->pageHeight() - vsp->marginBottom() + 300);
                vsp->setFontBold(true);
                vsp->setFontSize(10);
                vsp->setTextAlign(engine::Align::Left);
                vsp->paragraph(fvSignLine1);
                if (!fvSignLine2.isEmpty()) vsp->paragraph(fvSignLine2);
            }

            vsp->setFontSize(8);
            vsp->setCurrentY(vsp->pageHeight() - vsp->marginBottom() + 900);
            vsp->setTextAlign(engine::Align::Right);
            vsp->paragraph(QStringLiteral("頁次:%1/%2").arg(p).arg(vsp->pageCount()));

            vsp->endOverlay();
        }
    } catch (...) {
        WriteErr(label(QStringLiteral("vsp_EndDoc")));
    }
}
