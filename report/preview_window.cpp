/*
 * The modal preview dialog owns a report engine shown through a ReportView, a row of buttons
 * placed in twips, and a hidden Grid that serves as the line store. A report procedure first calls
 * ResetPage, then feeds the engine and adds rows with AddFGLine or AddFGText. The engine's
 * end-of-document hook calls the subclass's vsp_EndDoc, which draws the page headers and footers.
 * The buttons page through the document, print it, save it as PDF, and save the line store as CSV
 * or xlsx. Each handler catches its own failures and records them under a label.
 */
#include "report/preview_window.h"

#include "app/logs.h"
#include "db/params.h"
#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/fonts.h"
#include "platform/grid.h"
#include "platform/program.h"
#include "platform/report_dialogs.h"
#include "platform/twips.h"
#include "report/csv.h"
#include "ui/export.h"
#include "ui/xlsx.h"
#include "util/files.h"

#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>

namespace {

const QString kKai = QStringLiteral("標楷體");
const QString kCsvFilter = QStringLiteral("csv檔案 (*.csv);;所有檔案 (*)");
const QString kPdfFilter = QStringLiteral("PDF檔案 (*.pdf);;所有檔案 (*)");
const QString kXlsxFilter = QStringLiteral("Excel檔案 (*.xlsx);;所有檔案 (*)");

// Reads the text from whichever of the three text widgets PrintTXT was given; any other widget
// type throws, and PrintTXT's catch records that.
QString TextOf(const QWidget* box) {
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(box)) return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(box)) return rich->toPlainText();
    if (auto* line = qobject_cast<const QLineEdit*>(box)) return line->text();
    throw Failure(FailNo::TypeMismatch, QStringLiteral("不是文字方塊"));
}

} // namespace

// Sizes and positions are given in twips and turned into pixels by the twips helpers; resizeEvent
// later lays out the strip and the page area.
PreviewWindow::PreviewWindow(const QString& labelPrefix, QWidget* parent)
    : QDialog(parent), labelPrefix_(labelPrefix) {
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
    // The filter turns a mouse press on the strip into vsFrame_Click.
    vsFrame->installEventFilter(this);

    // Every strip button gets the same font and grey face; autoDefault is off so that Enter in the
    // dialog does not press one of them.
    auto button = [&](const QString& caption) {
        auto* b = new QPushButton(caption, vsFrame);
        b->setFont(fonts::Font(QStringLiteral("Times New Roman"), 11.25));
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
    cmdExit->setFont(fonts::Font(QStringLiteral("細明體"), 12));

    // The arguments are left, top, width and height in twips, in one row 90 twips from the top.
    Place(cmdSetupPrinter, 90, 90, 1335, 465);
    Place(cmdFirst, 1950, 90, 570, 420);
    Place(cmdPrevious, 2520, 90, 570, 420);
    Place(cmdNext, 3180, 90, 570, 420);
    Place(cmdLast, 3750, 90, 570, 420);
    Place(cmdSaveDoc, 4890, 90, 810, 465);
    // 存Excel sits beside 存檔; the buttons after it move right by its width.
    Place(cmdSaveXlsx, 5700, 90, 1020, 465);
    Place(cmdPrintPage, 6720, 90, 1140, 465);
    Place(cmdPrint, 7860, 90, 1140, 465);
    Place(cmdSavePdf, 9030, 90, 1110, 465);
    Place(cmdExit, 10170, 90, 1110, 450);
    // ResetPage shows these two only when the report passes a column count.
    cmdSaveDoc->hide();
    cmdSaveXlsx->hide();

    elaMin = new QFrame(this);
    elaMin->setFrameShape(QFrame::Panel);
    elaMin->setFrameShadow(QFrame::Sunken);
    // The line store has no fixed rows or columns, 100 columns and no rows, and is never shown;
    // the CSV and xlsx saves read it through LineStoreRows.
    fgList = new Grid(elaMin);
    fgList->setFixedRows(0);
    fgList->setFixedCols(0);
    fgList->setCols(100);
    fgList->setRows(0);
    fgList->setGeometry(twips::ToPx(270, 120, 3945, 4545));
    fgList->hide();
    // document_ owns the engine, and vsp is a plain pointer to it for the reports and the
    // handlers.
    document_ = std::make_unique<engine::ReportEngine>();
    vsp = document_.get();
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
    // The engine's end-of-document hook goes to the subclass's drawing of page headers and
    // footers.
    vsp->onEndDoc = [this] { vsp_EndDoc(); };

    setWindowTitle(QStringLiteral("報表預覽畫面"));
    const QSize screen = twips::ScreenSizeTwips();
    // The starting size is 11355 by 8460 twips, clamped to the screen's size in twips.
    resize(twips::ToPxX(std::min(11355, screen.width())), twips::ToPxY(std::min(8460, screen.height())));
}

// The view is a child widget, so it is destroyed after document_ has freed the engine; detaching
// it here keeps it from pointing at a freed engine meanwhile.
PreviewWindow::~PreviewWindow() {
    // the page area goes with the window's children, after the document
    view->setReport(nullptr);
}

void PreviewWindow::Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twips::ToPx(left, top, width, height));
}

// The strip takes the top 600 twips across the full width and elaMin takes the rest. The view is
// inset 60 twips at the sides, 30 at the top and 60 at the bottom, which is where the 120 and 90
// come from. max(0, …) keeps a tiny window from giving negative sizes.
void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int strip = twips::ToPxY(600);
    vsFrame->setGeometry(0, 0, width(), strip);
    elaMin->setGeometry(0, strip, width(), std::max(0, height() - strip));
    view->setGeometry(twips::ToPxX(60), twips::ToPxY(30), std::max(0, elaMin->width() - twips::ToPxX(120)),
                      std::max(0, elaMin->height() - twips::ToPxY(90)));
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only mouse presses on the strip are consumed; every other event goes on to the base filter.
    if (watched == vsFrame && event->type() == QEvent::MouseButtonPress) {
        vsFrame_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PreviewWindow::SetEngineDefaults() {
    vsp->SetPreviewPage(1);
    // The first character is the cell separator and the second the row separator, as AddFGLine
    // reads them.
    vsp->SetTableSep(QStringLiteral("#;"));
    vsp->SetTableBorder(true);
    vsp->SetMarginTop(1200);
    vsp->SetMarginBottom(1000);
    vsp->SetFontName(kKai);
    vsp->SetFontSize(10);
    vsp->SetZoom(80);
    vsp->SetZoomMode(engine::ZoomMode::Fit);
}

// value is cleared first so a failed lookup never leaves the caller's old text in it.
bool PreviewWindow::ReadParam(const QString& name, QString& value) {
    value.clear();
    return getParamValue(name, value);
}

void PreviewWindow::ReadCustApp() {
    QString value;
    gvCustApp = ReadParam(QStringLiteral("CUSTAPP"), value) ? value.toUpper() : QString();
}

// Every row comes back with all fgList->cols() cells, so the CSV and xlsx output is rectangular.
QList<QStringList> PreviewWindow::LineStoreRows() const {
    QList<QStringList> rows;
    rows.reserve(fgList->rows());
    for (int r = 0; r < fgList->rows(); ++r) {
        QStringList cells;
        cells.reserve(fgList->cols());
        for (int c = 0; c < fgList->cols(); ++c)
            cells << fgList->textMatrix(r, c);
        rows << cells;
    }
    return rows;
}

// Writes the title centred at 700 twips in 15-point bold, then the print time right-aligned at 8
// points, 300 twips above the top margin (900 with the default 1200). Bold is still on when this
// returns.
void PreviewWindow::PrintTitleAndTime() {
    vsp->SetFontName(kKai);
    vsp->SetFontSize(15);
    vsp->SetFontBold(true);
    vsp->SetTextAlign(engine::Align::Center);
    vsp->SetCurrentY(700);
    vsp->SetCurrentX(vsp->MarginLeft());
    vsp->Text(fvHeader);

    vsp->SetCurrentY(vsp->MarginTop() - 300);
    vsp->SetFontSize(8);
    vsp->SetTextAlign(engine::Align::Right);
    vsp->Text(PrintTimeText());
}

QString PreviewWindow::PrintTimeText() {
    return QStringLiteral("列印時間: ") + QLocale::system().toString(program::Now(), QLocale::ShortFormat);
}

QString PreviewWindow::DefaultFileName() const {
    return fvHeader.isEmpty() ? program::Id() + QStringLiteral("報表輸出") : fvHeader;
}

// Sets the engine defaults and plain left-aligned text, then empties the line store and gives it
// pvFGCols columns (100 when omitted). A negative count throws before the grid is touched, and the
// failure is recorded quietly.
void PreviewWindow::ResetPage(std::optional<int> pvFGCols) {
    try {
        SetEngineDefaults();
        vsp->SetFontBold(false);
        vsp->SetTextAlign(engine::Align::Left);
        const int cols = pvFGCols.value_or(100);
        if (cols < 0) throw Failure(380, QStringLiteral("欄數不正確: %1").arg(cols));
        fgList->setCols(cols);
        cmdSaveDoc->setVisible(pvFGCols.has_value());
        cmdSaveXlsx->setVisible(pvFGCols.has_value());
        fgList->setRows(0);
    } catch (...) {
        WriteErrQuiet(Label(QStringLiteral("ResetPage")));
    }
}

// Drops one trailing row separator, splits at the cell separator and fills a new row; cells past
// the column count are dropped. With the defaults, "A#B#C;" becomes the cells A, B and C.
void PreviewWindow::AddFGLine(const QString& pvLine) {
    try {
        const QString seps = vsp->TableSep();
        QString line = pvLine;
        if (!line.isEmpty() && line.back() == seps[1]) line.chop(1);
        const QStringList cells = line.split(seps[0]);
        const int row = fgList->rows();
        fgList->setRows(row + 1);
        for (int c = 0; c < cells.size() && c < fgList->cols(); ++c)
            fgList->setTextMatrix(row, c, cells[c]);
    } catch (...) {
        WriteErr(Label(QStringLiteral("AddFGLine")));
    }
}

// The whole text goes into column 0 of a new row; with zero columns the row is added but stays
// empty.
void PreviewWindow::AddFGText(const QString& text) {
    try {
        const int row = fgList->rows();
        fgList->setRows(row + 1);
        if (fgList->cols() > 0) fgList->setTextMatrix(row, 0, text);
    } catch (...) {
        WriteErr(Label(QStringLiteral("AddFGLine")));
    }
}

// Lays out the widget's text as one document at 45 percent zoom, with 1200-twip side margins and
// 9-point type, then shows the window maximised without blocking. Any pvPaperType other than
// exactly "Landscape", including the empty default, gives portrait.
void PreviewWindow::PrintTXT(const QWidget* pTxtCtrl, const QString& pvPaperType) {
    try {
        if (!pTxtCtrl) throw Failure(424, QStringLiteral("需要物件"));
        const QString text = TextOf(pTxtCtrl);
        vsp->SetOrientation(pvPaperType == QLatin1String("Landscape") ? engine::Orientation::Landscape
                                                                      : engine::Orientation::Portrait);
        vsp->SetZoom(45);
        vsp->SetMarginLeft(1200);
        vsp->SetMarginRight(1200);
        vsp->SetFontSize(9);
        vsp->StartDoc();
        vsp->Text(text);
        vsp->EndDoc();
        setWindowState(windowState() | Qt::WindowMaximized);
        show();
    } catch (...) {
        WriteErr(QStringLiteral("PrintTXT"));
    }
}

void PreviewWindow::WriteLineStore(const QString& path) {
    TellUnencodable(WriteCsvFile(path, LineStoreRows()));
}

// Writes pvPath/name.CSV without a dialog, where name is pvFileName or else fvHeader. It returns
// silently when pvPath is not a directory or the name is empty.
void PreviewWindow::SaveCSV(const QString& pvPath, const std::optional<QString>& pvFileName) {
    try {
        if (!IsDir(pvPath)) return;
        const QString name = pvFileName.value_or(fvHeader);
        if (name.isEmpty()) return;
        WriteLineStore(PathAddSep(pvPath) + name + QStringLiteral(".CSV"));
    } catch (...) {
        WriteErr(Label(QStringLiteral("SaveCSV")));
    }
}

// Unlike the show() in PrintTXT, exec() blocks the caller.
void PreviewWindow::ShowModal() {
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

void PreviewWindow::cmdFirst_Click() {
    try {
        vsp->SetPreviewPage(1);
    } catch (...) {
        WriteErrAsk(QStringLiteral("cmdFirst_Click"));
    }
}

void PreviewWindow::cmdPrevious_Click() {
    try {
        if (vsp->PreviewPage() == 1) return;
        vsp->SetPreviewPage(vsp->PreviewPage() - 1);
    } catch (...) {
        WriteErrAsk(QStringLiteral("cmdPrevious_Click"));
    }
}

void PreviewWindow::cmdNext_Click() {
    try {
        // >= also stops paging forward in an empty document, where PageCount is 0.
        if (vsp->PreviewPage() >= vsp->PageCount()) return;
        vsp->SetPreviewPage(vsp->PreviewPage() + 1);
    } catch (...) {
        WriteErrAsk(QStringLiteral("cmdNext_Click"));
    }
}

void PreviewWindow::cmdLast_Click() {
    try {
        vsp->SetPreviewPage(vsp->PageCount());
    } catch (...) {
        WriteErrAsk(QStringLiteral("cmdLast_Click"));
    }
}

void PreviewWindow::cmdPrint_Click() {
    // The button and the pointer come back whatever the answer to a failure.
    cmdPrint->setEnabled(false);
    dlg::SetBusyPointer();
    try {
        vsp->PrintDoc();
    } catch (...) {
        WriteErrAsk(QStringLiteral("cmdPrint_Click"));
    }
    cmdPrint->setEnabled(true);
    dlg::SetNormalPointer();
}

void PreviewWindow::cmdPrintPage_Click() {
    try {
        // An empty document prints nothing; otherwise only the page on show is printed, as a
        // one-page range.
        if (vsp->PageCount() == 0) return;
        vsp->PrintDoc(vsp->PreviewPage(), vsp->PreviewPage());
    } catch (...) {
        WriteErr(QStringLiteral("cmdPrintPage_Click"));
    }
}

// Asks for a page range on the engine's printer and prints it; an empty document or a cancelled
// dialog prints nothing.
void PreviewWindow::cmdSetupPrinter_Click() {
    try {
        if (vsp->PageCount() == 0) return;
        const std::optional<engine::PageRange> range =
            engine::AskPrintRange(this, vsp->Printer(), vsp->PageCount());
        if (!range) return;
        vsp->PrintDoc(range->first, range->last);
    } catch (...) {
        WriteErr(QStringLiteral("cmdSetupPrinter_Click"));
    }
}

void PreviewWindow::cmdSetupPage_Click() {
    try {
        // The engine takes the printer's page settings only when the setup dialog is accepted.
        if (engine::AskPageSetup(this, vsp->Printer())) vsp->TakePrinterPage();
    } catch (...) {
        WriteErrAsk(QStringLiteral("cmdSetupPage_Click"));
    }
}

void PreviewWindow::cmdSaveDoc_Click() {
    try {
        const QString path = engine::AskSavePath(this, kCsvFilter, DefaultFileName());
        if (path.isEmpty()) return;
        WriteLineStore(path);
    } catch (...) {
        WriteErr(Label(QStringLiteral("cmdSaveDoc_Click")));
    }
}

void PreviewWindow::cmdSaveXlsx_Click() {
    try {
        const QString path =
            engine::AskSavePath(this, kXlsxFilter, DefaultFileName() + QStringLiteral(".xlsx"));
        if (path.isEmpty()) return;
        WriteXlsxFile(path, LineStoreRows(), 1, DefaultFileName());
    } catch (...) {
        WriteErr(Label(QStringLiteral("cmdSaveXlsx_Click")));
    }
}

void PreviewWindow::cmdSavePdf_Click() {
    try {
        // With no pages the save dialog is never shown.
        if (vsp->PageCount() == 0) return;
        const QString path =
            engine::AskSavePath(this, kPdfFilter, DefaultFileName() + QStringLiteral(".pdf"));
        if (path.isEmpty()) return;
        engine::WritePdf(vsp->Pages(), path);
    } catch (...) {
        WriteErr(Label(QStringLiteral("cmdSavePdf_Click")));
    }
}

void PreviewWindow::cmdExit_Click() {
    // Hides the window rather than destroying it, so the window, its engine and the line store
    // stay alive.
    hide();
}

void PreviewWindow::reject() {
    // Escape and the title-bar close both reach reject, so they only hide the window too.
    cmdExit_Click();
}

// A single click on the strip toggles; the fit mode shows the whole page.
void PreviewWindow::vsFrame_Click() {
    // A failure while switching the zoom mode is ignored without a message.
    try {
        vsp->SetZoomMode(vsp->Mode() == engine::ZoomMode::Percentage ? engine::ZoomMode::Fit
                                                                     : engine::ZoomMode::Percentage);
    } catch (...) {
    }
}
