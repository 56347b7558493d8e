#include "report/windows/preview_window.h"

#include "app/logs.h"
#include "app/windows/form_positions.h"
#include "platform/core/dialogs.h"
#include "platform/core/failure.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "platform/document/fonts.h"
#include "platform/document/twips.h"
#include "platform/printing/report_dialogs.h"
#include "platform/widgets/windows.h"
#include "ui/xlsx.h"
#include "util/bytes.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QTextEdit>

namespace {

// As the user left the window last time, maximised before that; a place
// stored on a screen that is gone gives way to the middle of the screen.
void restorePlace(QWidget& window) {
    if (restoreFormPlace(program::id(), window)) return;
    if (window.testAttribute(Qt::WA_Moved))
        windows::center(&window);
    else
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void savePlace(QWidget& window) {
    if (!window.isVisible()) return;
    try {
        SaveFormPos(program::id(), window);
    } catch (...) {
        // a store that cannot be written only costs the next opening its place
    }
}

const QString kCsvFilter = QStringLiteral("csv檔案 (*.csv);;所有檔案 (*)");
const QString kPdfFilter = QStringLiteral("PDF檔案 (*.pdf);;所有檔案 (*)");
const QString kXlsxFilter = QStringLiteral("Excel檔案 (*.xlsx);;所有檔案 (*)");
const QString kFitPage = QStringLiteral("整頁");
const QString kFitWidth = QStringLiteral("頁寬");
const QString kZoomSection = QStringLiteral("Preview");
const QString kZoomKey = QStringLiteral("Zoom");
const QString kFolderKey = QStringLiteral("SaveFolder");
const QString kStatusName = QStringLiteral("狀態列");
// What a user at the keyboard can do when no printer answers; the error log
// keeps which printer and why.
const QString kNoPrinterText =
    QStringLiteral("無法連線到任何印表機，報表沒有印出。請按「存PDF」(Alt+D) 把報表存成 PDF 檔，"
                   "再從可以列印的電腦印出，或請系統管理人員檢查印表機。");

// Thrown out of a save whose progress window was cancelled.
struct SaveStopped {};

QString textOf(const QWidget* box) {
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(box)) return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(box)) return rich->toPlainText();
    if (auto* line = qobject_cast<const QLineEdit*>(box)) return line->text();
    throw Failure(FailNo::TypeMismatch, QStringLiteral("不是文字方塊"));
}

} // namespace

PreviewWindow::PreviewWindow(std::unique_ptr<ReportDocument> document, QWidget* parent)
    : QDialog(parent), vsp(document->vsp), fgList(document->fgList), fvHeader(document->fvHeader),
      filePeriod(document->filePeriod), gvCustApp(document->gvCustApp),
      gvReportHeader(document->gvReportHeader), document_(std::move(document)) {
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
    txtPage = new QLineEdit(vsFrame);
    txtPage->setAccessibleName(QStringLiteral("頁次"));
    txtPage->setAlignment(Qt::AlignCenter);
    // Ctrl+Home and Ctrl+End turn the pages here too, not the cursor
    txtPage->installEventFilter(this);
    cmdNext = picture(QStyle::SP_MediaSeekForward, QStringLiteral("下一頁"));
    cmdLast = picture(QStyle::SP_MediaSkipForward, QStringLiteral("最後一頁"));
    // On Linux assistive tools read a combo box's current text as its name
    // and its label for what it is: the caption stands beside it.
    lblZoom = new QLabel(QStringLiteral("顯示比例"), vsFrame);
    lblZoom->setFont(fonts::font(QStringLiteral("Times New Roman"), 11.25));
    lblZoom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cboZoom = new QComboBox(vsFrame);
    cboZoom->setAccessibleName(lblZoom->text());
    lblZoom->setBuddy(cboZoom);
    cboZoom->addItem(kFitPage);
    cboZoom->addItem(kFitWidth);
    for (int percent : engine::ReportView::zoomSteps())
        cboZoom->addItem(QStringLiteral("%1%").arg(percent), percent);
    // The access key stands before the caption, as on 列印; assistive tools
    // read the caption as the name and the key as its shortcut.
    auto keyed = [&](const QString& key, const QString& caption) {
        QPushButton* b = button(QLatin1Char('&') + key + QLatin1Char(' ') + caption);
        b->setAccessibleName(caption);
        return b;
    };
    cmdSaveDoc = keyed(QStringLiteral("S"), QStringLiteral("存檔"));
    cmdSaveXlsx = keyed(QStringLiteral("E"), QStringLiteral("存Excel"));
    cmdPrintPage = button(QStringLiteral("列印本頁"));
    cmdPrint = keyed(QStringLiteral("P"), QStringLiteral("列印"));
    cmdSavePdf = keyed(QStringLiteral("D"), QStringLiteral("存PDF"));
    cmdExit = keyed(QStringLiteral("X"), QStringLiteral("離開"));
    cmdExit->setFont(fonts::font(QStringLiteral("細明體"), 12));
    for (QPushButton* b : {cmdFirst, cmdPrevious, cmdNext, cmdLast}) {
        b->setAccessibleName(b->toolTip());
        b->setFocusPolicy(Qt::StrongFocus);
    }

    strip_ = {{cmdSetupPrinter, 90, 1335, 465}, {cmdFirst, 300, 570, 420},    {cmdPrevious, 0, 570, 420},
              {txtPage, 60, 1200, 420},         {cmdNext, 60, 570, 420},      {cmdLast, 0, 570, 420},
              {lblZoom, 90, 900, 420},          {cboZoom, 60, 1200, 420},     {cmdSaveDoc, 300, 960, 465},
              {cmdSaveXlsx, 0, 1320, 465},      {cmdPrintPage, 0, 1140, 465}, {cmdPrint, 0, 1140, 465},
              {cmdSavePdf, 30, 1200, 465},      {cmdExit, 30, 1110, 450}};
    cmdSaveDoc->hide();
    cmdSaveXlsx->hide();

    elaMin = new QFrame(this);
    elaMin->setFrameShape(QFrame::Panel);
    elaMin->setFrameShadow(QFrame::Sunken);
    view = new engine::ReportView(elaMin);
    view->setAccessibleName(QStringLiteral("報表預覽"));
    view->setReport(vsp);

    lblStatus = new QLabel(this);
    lblStatus->setAccessibleName(kStatusName);
    QPalette white = lblStatus->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    lblStatus->setPalette(white);
    cmdOpenSaved = button(QStringLiteral("開啟"));
    cmdOpenSaved->setParent(this);
    cmdOpenSaved->setAccessibleName(QStringLiteral("開啟存的檔案"));
    cmdOpenSaved->hide();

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
    connect(cmdOpenSaved, &QPushButton::clicked, this, [this] { cmdOpenSaved_Click(); });
    connect(txtPage, &QLineEdit::returnPressed, this, [this] { txtPage_ReturnPressed(); });
    connect(cboZoom, &QComboBox::activated, this, [this](int index) { cboZoom_Activated(index); });
    connect(view, &engine::ReportView::shown, this, [this] { showPageAndZoom(); });
    connect(view, &engine::ReportView::zoomChosen, this, [this] { saveZoom(); });
    document_->onResetPage = [this](bool linesSaveable) {
        // a report of its own, not the earlier one coming back after a cancel
        if (!vsp->isCancelling()) layoutCancelled_ = false;
        cmdSaveDoc->setVisible(linesSaveable);
        cmdSaveXlsx->setVisible(linesSaveable);
        resizeEvent(nullptr);
    };
    vsp->onLaidOut = [this](int pagesDone) { vsp_LaidOut(pagesDone); };

    auto key = [this](const QKeySequence& sequence, auto&& action) {
        auto* shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { view->zoomIn(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { view->zoomIn(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { view->zoomOut(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { view->zoomTo(engine::ZoomMode::Percentage, 100); });
    key(QKeySequence(Qt::Key_PageDown), [this] { view->pageDown(); });
    key(QKeySequence(Qt::Key_PageUp), [this] { view->pageUp(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { cmdFirst_Click(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_End), [this] { cmdLast_Click(); });
    showPageAndZoom();

    setWindowTitle(QStringLiteral("報表預覽畫面"));
    // Narrower, the strip would wrap into more rows than leave room for the page.
    setMinimumSize(twips::toPxX(5000), twips::toPxY(6000));
    const QSize screen = twips::screenSizeTwips();
    resize(twips::toPxX(std::min(11355, screen.width())), twips::toPxY(std::min(8460, screen.height())));
}

PreviewWindow::~PreviewWindow() {
    // the page area goes with the window's children, after the document and
    // after the strip it reports to
    view->disconnect(this);
    view->setReport(nullptr);
}

void PreviewWindow::setStripWidth(QWidget* w, int width) {
    for (StripItem& item : strip_)
        if (item.widget == w) item.width = width;
}

int PreviewWindow::layoutStrip(int width) {
    constexpr int kRow = 510, kTop = 90;
    int x = 0, y = kTop;
    for (const StripItem& item : strip_) {
        if (item.widget->isHidden()) continue;
        int left = x + item.gap;
        if (x > 0 && twips::toPxX(left + item.width + 90) > width) {
            y += kRow;
            left = 90;
        }
        item.widget->setGeometry(twips::toPx(left, y, item.width, item.height));
        x = left + item.width;
    }
    return twips::toPxY(y + kRow);
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
    if (event) QDialog::resizeEvent(event);
    const int strip = layoutStrip(width());
    const int status = twips::toPxY(420);
    vsFrame->setGeometry(0, 0, width(), strip);
    const int bottom = std::max(strip, height() - status);
    elaMin->setGeometry(0, strip, width(), bottom - strip);
    view->setGeometry(twips::toPxX(60), twips::toPxY(30), std::max(0, elaMin->width() - twips::toPxX(120)),
                      std::max(0, elaMin->height() - twips::toPxY(90)));
    const int open = twips::toPxX(900);
    cmdOpenSaved->setGeometry(width() - open - twips::toPxX(60), bottom + twips::toPxY(30), open,
                              status - twips::toPxY(60));
    lblStatus->setGeometry(twips::toPxX(90), bottom, std::max(0, cmdOpenSaved->x() - twips::toPxX(180)),
                           status);
}

// Whatever zoom the report set, the page opens at the one the user chose last.
void PreviewWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) restoreZoom();
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == vsFrame && event->type() == QEvent::MouseButtonPress) {
        vsFrame_Click();
        return true;
    }
    // The page box would take these keys for its cursor: refusing them as
    // its own leaves them to the window's first and last page keys.
    if (watched == txtPage && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::ControlModifier &&
            (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
            event->ignore();
            return true;
        }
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
        restorePlace(*this);
        show();
    } catch (...) {
        WriteErr(QStringLiteral("PrintTXT"));
    }
}

void PreviewWindow::showModal() {
    // dropped while it was laid out: the user has already left the window
    if (layoutCancelled_) {
        layoutCancelled_ = false;
        return;
    }
    if (!isVisible()) restorePlace(*this);
    exec();
}

void PreviewWindow::vsp_LaidOut(int pagesDone) {
    if (!vsp->isDocOpen()) {
        if (layingOut_) setLayingOut(false);
        return;
    }
    if (vsp->isCancelling()) return;
    pagesDone_ = pagesDone;
    if (!layingOut_) {
        // a window already open keeps showing what it shows until the end
        if (isVisible() || pagesDone < kShowWhileLayingOutFrom) return;
        setLayingOut(true);
        restorePlace(*this);
        show();
    }
    setStatus(QStringLiteral("排版中：已排好 %1 頁（Esc 取消）").arg(pagesDone));
    showPageAndZoom();
    // the user reads, pages and zooms between two pages of the layout
    QCoreApplication::processEvents();
}

void PreviewWindow::setLayingOut(bool on) {
    layingOut_ = on;
    // test drivers wait for a window that is not busy
    setProperty("busy", on);
    // what needs the whole document waits for its end
    for (QPushButton* b : {cmdSaveDoc, cmdSaveXlsx, cmdSavePdf, cmdPrint, cmdPrintPage, cmdSetupPrinter})
        b->setEnabled(!on);
    if (on)
        cmdOpenSaved->hide();
    else
        setStatus({});
    showPageAndZoom();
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
        if (vsp->previewPage() >= readyPages()) return;
        vsp->setPreviewPage(vsp->previewPage() + 1);
    } catch (...) {
        WriteErrAsk(QStringLiteral("cmdNext_Click"));
    }
}

void PreviewWindow::cmdLast_Click() {
    try {
        vsp->setPreviewPage(readyPages());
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
        if (!toldNoPrinter(QStringLiteral("cmdPrint_Click"))) WriteErrAsk(QStringLiteral("cmdPrint_Click"));
    }
    cmdPrint->setEnabled(true);
    dlg::setNormalPointer();
}

// No printer to reach is nothing a failure box with its code could help with:
// the user is told what to do instead, the error log alone keeps the record.
bool PreviewWindow::toldNoPrinter(const QString& what) {
    const Failure failure = Failure::current();
    if (failure.number() != engine::kNoPrinter) return false;
    WriteErrQuiet(what, failure);
    dlg::Beep();
    dlg::MsgBox(kNoPrinterText, dlg::Icon::Warning, dlg::Buttons::Ok);
    return true;
}

void PreviewWindow::cmdPrintPage_Click() {
    try {
        if (vsp->pageCount() == 0) return;
        printer.printDoc(*vsp, vsp->previewPage(), vsp->previewPage());
    } catch (...) {
        if (!toldNoPrinter(QStringLiteral("cmdPrintPage_Click")))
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
        if (!toldNoPrinter(QStringLiteral("cmdSetupPrinter_Click")))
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
        const QString path = askSaveFile(kCsvFilter, QStringLiteral(".csv"));
        if (path.isEmpty()) return;
        if (!writeWithProgress(
                QStringLiteral("存檔中：已寫 %1 / %2 行"),
                [&](const engine::WriteProgress& progress) { document_->writeLineStore(path, progress); }))
            return;
        saved(path);
    } catch (...) {
        WriteErr(label(QStringLiteral("cmdSaveDoc_Click")));
    }
}

void PreviewWindow::cmdSaveXlsx_Click() {
    try {
        const QString path = askSaveFile(kXlsxFilter, QStringLiteral(".xlsx"));
        if (path.isEmpty()) return;
        const QString title = fvHeader.isEmpty() ? defaultFileName() : fvHeader;
        QList<XlsxSheet> sheets;
        // the data to sort and filter first, the printed layout after it
        if (!document_->flatTable.isEmpty())
            sheets << XlsxSheet{QStringLiteral("資料"), document_->flatTable, 1, document_->flatTextColumns,
                                true};
        sheets << XlsxSheet{title, lineStoreRows(), 1, document_->lineStoreTextColumns, false};
        if (!writeWithProgress(
                QStringLiteral("存Excel中：已寫 %1 / %2 列"),
                [&](const engine::WriteProgress& progress) { writeXlsxBook(path, sheets, progress); }))
            return;
        saved(path);
    } catch (...) {
        WriteErr(label(QStringLiteral("cmdSaveXlsx_Click")));
    }
}

void PreviewWindow::cmdSavePdf_Click() {
    try {
        if (vsp->pageCount() == 0) return;
        const QString path = askSaveFile(kPdfFilter, QStringLiteral(".pdf"));
        if (path.isEmpty()) return;
        if (!writeWithProgress(QStringLiteral("存PDF中：已寫 %1 / %2 頁"),
                               [&](const engine::WriteProgress& progress) {
                                   engine::writePdf(vsp->pages(), path, 1, 0, progress);
                               }))
            return;
        saved(path);
    } catch (...) {
        WriteErr(label(QStringLiteral("cmdSavePdf_Click")));
    }
}

QString PreviewWindow::askSaveFile(const QString& filter, const QString& extension) {
    // A folder that is not there would leave the dialog in the working
    // folder, which is the program's: the documents folder where there is
    // one, else home.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QDir(documents).exists()) documents = QDir::homePath();
    QString folder = store::GetSetting(program::id(), kZoomSection, kFolderKey, documents);
    if (!QDir(folder).exists()) folder = documents;
    QString path = engine::askSavePath(this, filter, QDir(folder).filePath(defaultFileName() + extension));
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty() && !QFileInfo::exists(path)) path += extension;
    return path;
}

bool PreviewWindow::writeWithProgress(const QString& what,
                                      const std::function<void(const engine::WriteProgress&)>& write) {
    QProgressDialog progress(what.arg(0).arg(0), QStringLiteral("取消"), 0, 0, this);
    progress.setWindowTitle(windowTitle());
    progress.setAccessibleName(QStringLiteral("存檔進度"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(saveProgressAfterMs);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    try {
        write([&](int done, int total) {
            progress.setMaximum(std::max(total, 1));
            progress.setLabelText(what.arg(done).arg(total));
            progress.setValue(done);
            // told again with the same count: the window does not look at
            // the user for an unchanged value
            if (progress.isVisible()) QCoreApplication::processEvents();
            if (progress.wasCanceled()) throw SaveStopped{};
        });
    } catch (const SaveStopped&) {
        cmdOpenSaved->hide();
        setStatus(QStringLiteral("已取消存檔，檔案未寫入"));
        return false;
    }
    return true;
}

// A screen reader reads the message as the status line's name (its purpose as
// the description) and is told when it changes; an empty line keeps its name.
void PreviewWindow::setStatus(const QString& text) {
    lblStatus->setText(text);
    lblStatus->setAccessibleDescription(kStatusName);
    const QString name = text.isEmpty() ? kStatusName : text;
    if (lblStatus->accessibleName() == name) return;
    lblStatus->setAccessibleName(name);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(lblStatus, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void PreviewWindow::saved(const QString& path) {
    savedPath_ = QFileInfo(path).absoluteFilePath();
    try {
        store::SaveSetting(program::id(), kZoomSection, kFolderKey, QFileInfo(savedPath_).absolutePath());
    } catch (...) {
        // the file is saved; only the folder is not remembered
    }
    setStatus(QStringLiteral("已存至 %1").arg(QDir::toNativeSeparators(savedPath_)));
    cmdOpenSaved->show();
}

void PreviewWindow::cmdOpenSaved_Click() {
    try {
        if (OpenDocument(savedPath_) <= 32)
            throw Failure(FailNo::FileNotFound, QStringLiteral("無法開啟 %1").arg(savedPath_));
    } catch (...) {
        WriteErr(label(QStringLiteral("cmdOpenSaved_Click")));
    }
}

void PreviewWindow::cmdExit_Click() {
    // Leaving while a report is laid out drops it: the document becomes the
    // earlier one again once the report procedure reaches its end.
    if (layingOut_) {
        layoutCancelled_ = true;
        document_->cancelReport();
        setLayingOut(false);
    }
    savePlace(*this);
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
        saveZoom();
    } catch (...) {
        // a click that cannot change the zoom leaves the page as it was
    }
}

void PreviewWindow::txtPage_ReturnPressed() {
    bool number = false;
    const int page = txtPage->text().section(QLatin1Char('/'), 0, 0).trimmed().toInt(&number);
    if (number) vsp->setPreviewPage(std::clamp(page, 1, std::max(1, readyPages())));
    showPageAndZoom();
    txtPage->selectAll();
}

void PreviewWindow::cboZoom_Activated(int index) {
    const QString choice = cboZoom->itemText(index);
    if (choice == kFitPage)
        view->zoomTo(engine::ZoomMode::Fit, vsp->zoom());
    else if (choice == kFitWidth)
        view->zoomTo(engine::ZoomMode::FitWidth, vsp->zoom());
    else
        view->zoomTo(engine::ZoomMode::Percentage, cboZoom->itemData(index).toInt());
}

void PreviewWindow::showPageAndZoom() {
    txtPage->setText(QStringLiteral("%1 / %2").arg(readyPages() ? vsp->previewPage() : 0).arg(readyPages()));
    switch (vsp->mode()) {
    case engine::ZoomMode::Fit:
        cboZoom->setCurrentIndex(0);
        break;
    case engine::ZoomMode::FitWidth:
        cboZoom->setCurrentIndex(1);
        break;
    case engine::ZoomMode::Percentage: {
        const int at = cboZoom->findData(vsp->zoom());
        if (at >= 0)
            cboZoom->setCurrentIndex(at);
        else
            cboZoom->setEditText(QStringLiteral("%1%").arg(vsp->zoom()));
        break;
    }
    }
}

// Kept as "fit", "width" or the percentage, per user.
void PreviewWindow::saveZoom() const {
    QString value = QString::number(vsp->zoom());
    if (vsp->mode() == engine::ZoomMode::Fit) value = QStringLiteral("fit");
    if (vsp->mode() == engine::ZoomMode::FitWidth) value = QStringLiteral("width");
    try {
        store::SaveSetting(program::id(), kZoomSection, kZoomKey, value);
    } catch (...) {
        // a store that cannot be written costs only the remembered zoom
    }
}

void PreviewWindow::restoreZoom() {
    const QString value = store::GetSetting(program::id(), kZoomSection, kZoomKey);
    bool number = false;
    const int percent = value.toInt(&number);
    if (value == QLatin1String("fit")) {
        vsp->setZoomMode(engine::ZoomMode::Fit);
    } else if (value == QLatin1String("width")) {
        vsp->setZoomMode(engine::ZoomMode::FitWidth);
    } else if (number) {
        vsp->setZoom(std::clamp(percent, 25, 400));
        vsp->setZoomMode(engine::ZoomMode::Percentage);
    }
}
