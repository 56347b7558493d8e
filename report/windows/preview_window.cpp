#include "report/windows/preview_window.h"

#include "app/logs.h"
#include "platform/core/dialogs.h"
#include "platform/core/failure.h"
#include "platform/document/fonts.h"
#include "platform/document/twips.h"
#include "platform/printing/report_dialogs.h"
#include "ui/xlsx.h"

#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>

namespace {

const QString kCsvFilter = QStringLiteral("csv檔案 (*.csv);;所有檔案 (*)");
const QString kPdfFilter = QStringLiteral("PDF檔案 (*.pdf);;所有檔案 (*)");
const QString kXlsxFilter = QStringLiteral("Excel檔案 (*.xlsx);;所有檔案 (*)");

QString textOf(const QWidget* box) {
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(box)) return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(box)) return rich->toPlainText();
    if (auto* line = qobject_cast<const QLineEdit*>(box)) return line->text();
    throw Failure(FailNo::TypeMismatch, QStringLiteral("不是文字方塊"));
}

} // namespace

PreviewWindow::PreviewWindow(std::unique_ptr<ReportDocument> document, QWidget* parent)
    : QDialog(parent), vsp(document->vsp), fgList(document->fgList), fvHeader(document->fvHeader),
      gvCustApp(document->gvCustApp), gvReportHeader(document->gvReportHeader),
      document_(std::move(document)) {
    // Resizable and maximisable: the page area grows with the window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    setModal(true);
    setAutoFillBackground(true);
    QPalette navy = palette();
    navy.setColor(QPalette::Window, QColor(0, 0, 128));
    setPalette(navy);

    vsFrame = new QFrame(this);
    vsFrame->setFrameShape(QFrame::Panel);
    vsFrame->setFrameShadow(QFrame::Raised);
    vsFrame->setAutoFillBackground(true);
    vsFrame->installEventFilter(this);

    auto button = [&](const QString& caption) {
        auto* b = new QPushButton(caption, vsFrame);
        b->setFont(fonts::font(QStringLiteral("Times New Roman"), 11.25));
        QPalette grey = b->palette();
        grey.setColor(QPalette::Button, QColor(192, 192, 192));
        b->setPalette(grey);
        b->setAutoDefault(false);
        return b;
    };
    auto picture = [&](QStyle::StandardPixmap icon, const QString& tip) {
        QPushButton* b = button(QString());
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(tip);
        return b;
    };
    cmdSetupPrinter = button(QStringLiteral("指定印表機"));
    cmdFirst = picture(QStyle::SP_MediaSkipBackward, QStringLiteral("第一頁"));
    cmdPrevious = picture(QStyle::SP_MediaSeekBackward, QStringLiteral("上一頁"));
    cmdNext = picture(QStyle::SP_MediaSeekForward, QStringLiteral("下一頁"));
    cmdLast = picture(QStyle::SP_MediaSkipForward, QStringLiteral("最後一頁"));
    cmdSaveDoc = button(QStringLiteral("存檔"));
    cmdSaveXlsx = button(QStringLiteral("存Excel"));
    cmdPrintPage = button(QStringLiteral("列印本頁"));
    cmdPrint = button(QStringLiteral("&P 列印"));
    cmdSavePdf = button(QStringLiteral("存PDF"));
    cmdExit = button(QStringLiteral("離開"));
    cmdExit->setFont(fonts::font(QStringLiteral("細明體"), 12));

    place(cmdSetupPrinter, 90, 90, 1335, 465);
    place(cmdFirst, 1950, 90, 570, 420);
    place(cmdPrevious, 2520, 90, 570, 420);
    place(cmdNext, 3180, 90, 570, 420);
    place(cmdLast, 3750, 90, 570, 420);
    place(cmdSaveDoc, 4890, 90, 810, 465);
    // 存Excel sits beside 存檔; the buttons after it move right by its width.
    place(cmdSaveXlsx, 5700, 90, 1020, 465);
    place(cmdPrintPage, 6720, 90, 1140, 465);
    place(cmdPrint, 7860, 90, 1140, 465);
    place(cmdSavePdf, 9030, 90, 1110, 465);
    place(cmdExit, 10170, 90, 1110, 450);
    cmdSaveDoc->hide();
    cmdSaveXlsx->hide();

    elaMin = new QFrame(this);
    elaMin->setFrameShape(QFrame::Panel);
    elaMin->setFrameShadow(QFrame::Sunken);
    view = new engine::ReportView(elaMin);
    view->setAccessibleName(QStringLiteral("報表預覽"));
    view->setReport(vsp);

    connect(cmdSetupPrinter, &QPushButton::clicked, this, [this] { cmdSetupPrinter_Click(); });
    connect(cmdFirst, &QPushButton::clicked, this, [this] { cmdFirst_Click(); });
    connect(cmdPrevious, &QPushButton::clicked, this, [this] { cmdPrevious_Click(); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { cmdNext_Click(); });
    connect(cmdLast, &QPushButton::clicked, this, [this] { cmdLast_Click(); });
    connect(cmdSaveDoc, &QPushButton::clicked, this, [this] { cmdSaveDoc_Click(); });
    connect(cmdSaveXlsx, &QPushButton::clicked, this, [this] { cmdSaveXlsx_Click(); });
    connect(cmdPrintPage, &QPushButton::clicked, this, [this] { cmdPrintPage_Click(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(cmdSavePdf, &QPushButton::clicked, this, [this] { cmdSavePdf_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    document_->onResetPage = [this](bool linesSaveable) {
        cmdSaveDoc->setVisible(linesSaveable);
        cmdSaveXlsx->setVisible(linesSaveable);
    };

    setWindowTitle(QStringLiteral("報表預覽畫面"));
    const QSize screen = twips::screenSizeTwips();
    resize(twips::toPxX(std::min(11355, screen.width())), twips::toPxY(std::min(8460, screen.height())));
}

PreviewWindow::~PreviewWindow() {
    // the page area goes with the window's children, after the document
    view->setReport(nullptr);
}

void PreviewWindow::place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twips::toPx(left, top, width, height));
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int strip = twips::toPxY(600);
    vsFrame->setGeometry(0, 0, width(), strip);
    elaMin->setGeometry(0, strip, width(), std::max(0, height() - strip));
    view->setGeometry(twips::toPxX(60), twips::toPxY(30), std::max(0, elaMin->width() - twips::toPxX(120)),
                      std::max(0, elaMin->height() - twips::toPxY(90)));
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == vsFrame && event->type() == QEvent::MouseButtonPress) {
        vsFrame_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PreviewWindow::PrintTXT(const QWidget* pTxtCtrl, const QString& pvPaperType) {
    try {
        if (!pTxtCtrl) throw Failure(424, QStringLiteral("需要物件"));
        const QString text = textOf(pTxtCtrl);
        vsp->setOrientation(pvPaperType == QLatin1String("Landscape") ? engine::Orientation::Landscape
                                                                      : engine::Orientation::Portrait);
        vsp->setZoom(45);
        vsp->setMarginLeft(1200);
        vsp->setMarginRight(1200);
        vsp->setFontSize(9);
        vsp->startDoc();
        vsp->text(text);
        vsp->endDoc();
        setWindowState(windowState() | Qt::WindowMaximized);
        show();
    } catch (...) {
        WriteErr(QStringLiteral("PrintTXT"));
    }
}

void PreviewWindow::showModal() {
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

void PreviewWindow::cmdFirst_Click() {
    try {
        vsp->setPreviewPage(1);
    } catch (...) {
        WriteErrAsk(QStringLiteral("cmdFirst_Click"));
    }
}

void PreviewWindow::cmdPrevious_Click() {
    try {
        if (vsp->previewPage() == 1) return;
        vsp->setPreviewPage(vsp->previewPage() - 1);
    } catch (...) {
        WriteErrAsk(QStringLiteral("cmdPrevious_Click"));
    }
}

void PreviewWindow::cmdNext_Click() {
    try {
        if (vsp->previewPage() >= vsp->pageCount()) return;
        vsp->setPreviewPage(vsp->previewPage() + 1);
    } catch (...) {
        WriteErrAsk(QStringLiteral("cmdNext_Click"));
    }
}

void PreviewWindow::cmdLast_Click() {
    try {
        vsp->setPreviewPage(vsp->pageCount());
    } catch (...) {
        WriteErrAsk(QStringLiteral("cmdLast_Click"));
    }
}

void PreviewWindow::cmdPrint_Click() {
    // The button and the pointer come back whatever the answer to a failure.
    cmdPrint->setEnabled(false);
    dlg::setBusyPointer();
    try {
        printer.printDoc(*vsp);
    } catch (...) {
        WriteErrAsk(QStringLiteral("cmdPrint_Click"));
    }
    cmdPrint->setEnabled(true);
    dlg::setNormalPointer();
}

void PreviewWindow::cmdPrintPage_Click() {
    try {
        if (vsp->pageCount() == 0) return;
        printer.printDoc(*vsp, vsp->previewPage(), vsp->previewPage());
    } catch (...) {
        WriteErr(QStringLiteral("cmdPrintPage_Click"));
    }
}

void PreviewWindow::cmdSetupPrinter_Click() {
    try {
        if (vsp->pageCount() == 0) return;
        const std::optional<engine::PageRange> range =
            engine::askPrintRange(this, printer.printer(), vsp->pageCount());
        if (!range) return;
        printer.printDoc(*vsp, range->first, range->last);
    } catch (...) {
        WriteErr(QStringLiteral("cmdSetupPrinter_Click"));
    }
}

void PreviewWindow::cmdSetupPage_Click() {
    try {
        if (engine::askPageSetup(this, printer.printer())) printer.takePrinterPage(*vsp);
    } catch (...) {
        WriteErrAsk(QStringLiteral("cmdSetupPage_Click"));
    }
}

void PreviewWindow::cmdSaveDoc_Click() {
    try {
        const QString path = engine::askSavePath(this, kCsvFilter, defaultFileName());
        if (path.isEmpty()) return;
        document_->writeLineStore(path);
    } catch (...) {
        WriteErr(label(QStringLiteral("cmdSaveDoc_Click")));
    }
}

void PreviewWindow::cmdSaveXlsx_Click() {
    try {
        const QString path =
            engine::askSavePath(this, kXlsxFilter, defaultFileName() + QStringLiteral(".xlsx"));
        if (path.isEmpty()) return;
        writeXlsxFile(path, lineStoreRows(), 1, defaultFileName());
    } catch (...) {
        WriteErr(label(QStringLiteral("cmdSaveXlsx_Click")));
    }
}

void PreviewWindow::cmdSavePdf_Click() {
    try {
        if (vsp->pageCount() == 0) return;
        const QString path =
            engine::askSavePath(this, kPdfFilter, defaultFileName() + QStringLiteral(".pdf"));
        if (path.isEmpty()) return;
        engine::writePdf(vsp->pages(), path);
    } catch (...) {
        WriteErr(label(QStringLiteral("cmdSavePdf_Click")));
    }
}

void PreviewWindow::cmdExit_Click() {
    hide();
}

void PreviewWindow::reject() {
    cmdExit_Click();
}

// A single click on the strip toggles; the fit mode shows the whole page.
void PreviewWindow::vsFrame_Click() {
    try {
        vsp->setZoomMode(vsp->mode() == engine::ZoomMode::Percentage ? engine::ZoomMode::Fit
                                                                     : engine::ZoomMode::Percentage);
    } catch (...) {
        // a click that cannot change the zoom leaves the page as it was
    }
}
