/*
 * Holds a report document without a window: an engine and a GridTable line store, with the same
 * reset, line-adding and CSV steps as the preview window. ResetPage sets the previous report's
 * state and lines aside when no document is open. The engine's end-of-document hook drops that
 * saved copy and calls the subclass's vsp_EndDoc, and its cancel hook brings the copy back through
 * restoreEarlier. After every reset or restore, onResetPage (when set) learns whether the lines
 * may be saved. PrintDocument and SignedDocument draw per-page headers and footers over the
 * finished pages.
 */
#include "report/report_document.h"

#include "app/globals.h"
#include "app/logs.h"
#include "dates/dates.h"
#include "db/params.h"
#include "platform/core/failure.h"
#include "platform/core/program.h"
#include "platform/document/grid_table.h"
#include "report/csv.h"
#include "ui/export.h"
#include "util/files.h"

#include <QPainter>

namespace {

const QString kKai = QStringLiteral("標楷體");

} // namespace

ReportDocument::ReportDocument(const QString& labelPrefix)
    : vsp(new engine::ReportEngine), fgList(new GridTable), engine_(vsp), lines_(fgList),
      labelPrefix_(labelPrefix), earlierLines_(std::make_unique<GridTable>()) {
    fgList->setFixedRows(0);
    fgList->setFixedCols(0);
    fgList->setCols(100);
    fgList->setRows(0);
    earlierLines_->setFixedRows(0);
    earlierLines_->setFixedCols(0);
    earlierLines_->setRows(0);
    // Once a document is complete the saved earlier state is no longer needed, so it is dropped
    // before the subclass draws its overlays.
    vsp->onEndDoc = [this] {
        earlier_.reset();
        earlierLines_->setRows(0);
        vsp_EndDoc();
    };
    vsp->onCancelled = [this] { restoreEarlier(); };
}

// Moves the saved state out and resets earlier_ before restoring, so a second call returns at
// once. The swap gives fgList back the earlier lines, and the side store, which now holds the
// cancelled lines, is emptied.
void ReportDocument::restoreEarlier() {
    if (!earlier_) return;
    Earlier e = std::move(*earlier_);
    earlier_.reset();
    fgList->swapContents(*earlierLines_);
    earlierLines_->setRows(0);
    fvHeader = e.fvHeader;
    filePeriod = e.filePeriod;
    flatTable = e.flatTable;
    flatTextColumns = e.flatTextColumns;
    lineStoreTextColumns = e.lineStoreTextColumns;
    linesSaveable_ = e.linesSaveable;
    vsp->setPreviewPage(e.previewPage);
    if (onResetPage) onResetPage(linesSaveable_);
}

ReportDocument::~ReportDocument() = default;

void ReportDocument::setEngineDefaults() {
    vsp->setPreviewPage(1);
    vsp->setTableSep(QStringLiteral("#;"));
    vsp->setTableBorder(true);
    vsp->setMarginTop(1200);
    vsp->setMarginBottom(1000);
    vsp->setFontName(kKai);
    vsp->setFontSize(10);
    vsp->setZoom(80);
    vsp->setZoomMode(engine::ZoomMode::Fit);
}

bool ReportDocument::readParam(const QString& name, QString& value) {
    value.clear();
    return getParamValue(name, value);
}

void ReportDocument::readCustApp() {
    QString value;
    gvCustApp = readParam(QStringLiteral("CUSTAPP"), value) ? value.toUpper() : QString();
}

QList<QStringList> ReportDocument::lineStoreRows() const {
    QList<QStringList> rows;
    rows.reserve(fgList->rows());
    for (int r = 0; r < fgList->rows(); ++r)
        rows << lineStoreRow(r);
    return rows;
}

// One row with every column, read cell by cell; lineStoreRows and the CSV writer's callback both
// use it.
QStringList ReportDocument::lineStoreRow(int row) const {
    QStringList cells;
    cells.reserve(fgList->cols());
    for (int c = 0; c < fgList->cols(); ++c)
        cells << fgList->textMatrix(row, c);
    return cells;
}

void ReportDocument::printTitleAndTime() {
    vsp->setFontName(kKai);
    vsp->setFontSize(15);
    vsp->setFontBold(true);
    vsp->setTextAlign(engine::Align::Center);
    vsp->setCurrentY(700);
    vsp->setCurrentX(vsp->marginLeft());
    vsp->text(fvHeader);

    vsp->setCurrentY(vsp->marginTop() - 300);
    vsp->setFontSize(8);
    vsp->setTextAlign(engine::Align::Right);
    vsp->text(printTimeText());
}

QString ReportDocument::printTimeText() {
    return QStringLiteral("列印時間: ") + dateTimeDisp(program::Now());
}

// Adds _filePeriod when a period is set: the header "Sales" with the period "Q1" gives "Sales_Q1".
// Without a header, the program id followed by 報表輸出 is used.
QString ReportDocument::defaultFileName() const {
    const QString title = fvHeader.isEmpty() ? program::id() + QStringLiteral("報表輸出") : fvHeader;
    return filePeriod.isEmpty() ? title : title + QLatin1Char('_') + filePeriod;
}

void ReportDocument::ResetPage(std::optional<int> pvFGCols) {
    try {
        // a report reset again before it ended keeps the first one's earlier document
        if (!earlier_ && !vsp->isDocOpen()) {
            // The preview page, the names, the flat tables and the saveable flag are kept so that
            // a cancelled report can restore them.
            earlier_ = Earlier{vsp->previewPage(),   fvHeader,      filePeriod, flatTable, flatTextColumns,
                               lineStoreTextColumns, linesSaveable_};
            // the lines aside as they are; the store is emptied below
            fgList->swapContents(*earlierLines_);
        }
        setEngineDefaults();
        filePeriod.clear();
        flatTable.clear();
        flatTextColumns.clear();
        lineStoreTextColumns.clear();
        vsp->setFontBold(false);
        vsp->setTextAlign(engine::Align::Left);
        const int cols = pvFGCols.value_or(100);
        if (cols < 0) throw Failure(380, QStringLiteral("欄數不正確: %1").arg(cols));
        fgList->setCols(cols);
        // True only when the caller passed a column count; the listener is told before the rows
        // are cleared.
        linesSaveable_ = pvFGCols.has_value();
        if (onResetPage) onResetPage(linesSaveable_);
        fgList->setRows(0);
    } catch (...) {
        WriteErrQuiet(label(QStringLiteral("ResetPage")));
    }
}

void ReportDocument::AddFGLine(const QString& pvLine) {
    // While the engine cancels, new lines are ignored so the store does not grow with a report
    // that is about to be dropped.
    if (vsp->isCancelling()) return;
    try {
        const QString seps = vsp->tableSep();
        QString line = pvLine;
        // With the default separators, "A#B;" loses the ';' and becomes the row A, B.
        if (!line.isEmpty() && line.back() == seps[1]) line.chop(1);
        // the row whole in one step: a report adds one per printed line
        fgList->appendRow(line.split(seps[0]));
    } catch (...) {
        WriteErr(label(QStringLiteral("AddFGLine")));
    }
}

void ReportDocument::addFGText(const QString& text) {
    if (vsp->isCancelling()) return;
    try {
        fgList->appendRow({text});
    } catch (...) {
        WriteErr(label(QStringLiteral("AddFGLine")));
    }
}

void ReportDocument::writeLineStore(const QString& path, const engine::WriteProgress& progress) const {
    tellUnencodable(writeLineStoreFile(path, progress));
}

// Rows reach the CSV writer one at a time through the callback instead of through a full
// lineStoreRows copy; the writer's result goes back to writeLineStore.
QString ReportDocument::writeLineStoreFile(const QString& path, const engine::WriteProgress& progress) const {
    return writeCsvFile(
        path, fgList->rows(), [this](int r) { return lineStoreRow(r); }, progress);
}

void ReportDocument::SaveCSV(const QString& pvPath, const std::optional<QString>& pvFileName) {
    try {
        if (!IsDir(pvPath)) return;
        const QString name = pvFileName.value_or(fvHeader);
        if (name.isEmpty()) return;
        writeLineStore(PathAddSep(pvPath) + name + QStringLiteral(".CSV"));
    } catch (...) {
        WriteErr(label(QStringLiteral("SaveCSV")));
    }
}

// frmPrint's document ---------------------------------------------------------

PrintDocument::PrintDocument() : ReportDocument(QStringLiteral("frmPrintSign")) {
    setEngineDefaults();
}

// Stamps an overlay on every page from 1 to pageCount: the company line at 400 twips, the title
// and print time, and 頁次:p/n 150 twips below the bottom-margin line.
void PrintDocument::vsp_EndDoc() {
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
            // The company line is gvCustName when the CUSTAPP value is not LANTERN4 and no
            // ReportHeader is stored. With LANTERN4 it is the stored header as is, even if empty;
            // otherwise it is the stored header upper-cased. The parameter is read again for each
            // page.
            const bool has = readParam(QStringLiteral("ReportHeader"), stored);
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

// frmPrintSign's document -----------------------------------------------------

SignedDocument::SignedDocument() : ReportDocument(QStringLiteral("frmPrintSignSIGNSign")) {
    setEngineDefaults();
}

QString SignedDocument::defaultSignLine() {
    return QStringLiteral("部門主管:") + QString(29, QLatin1Char(' ')) + QStringLiteral("單位主管:") +
           QString(27, QLatin1Char(' ')) + QStringLiteral("製表人:");
}

QImage SignedDocument::builtInLogo() {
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

// Gives the picture's size in twips from its pixel size and dot density, using 96 dpi when the
// density is unset. For the built-in logo: 3780 × 0.0254 = 96.012 dpi, and 32 × 1440 / 96.012 ≈
// 479.9, which rounds to 480.
QSizeF SignedDocument::logoSize() const {
    const double dpiX = imgLogo.dotsPerMeterX() > 0 ? imgLogo.dotsPerMeterX() * 0.0254 : 96.0;
    const double dpiY = imgLogo.dotsPerMeterY() > 0 ? imgLogo.dotsPerMeterY() * 0.0254 : 96.0;
    return QSizeF(qRound(imgLogo.width() * 1440.0 / dpiX), qRound(imgLogo.height() * 1440.0 / dpiY));
}

// The first signature line comes from SlipRemark, upper-cased, or else the default text. The logo
// comes from gvLogoFile when that file exists and loads as an image, and otherwise is the built-in
// one.
void SignedDocument::load() {
    QString remark;
    fvSignLine1 = readParam(QStringLiteral("SlipRemark"), remark) ? remark.toUpper() : defaultSignLine();
    imgLogo = builtInLogo();
    if (IsFile(gvLogoFile)) {
        QImage picture;
        if (picture.load(gvLogoFile)) imgLogo = picture;
    }
    setEngineDefaults();
}

void SignedDocument::vsp_EndDoc() {
    try {
        readCustApp();
        // With this CUSTAPP value the signature lines go on the last page only; with any other
        // value they go on every page.
        const bool lastPageOnly = gvCustApp == QStringLiteral("松濤");
        const QSizeF logo = logoSize();
        for (int p = 1; p <= vsp->pageCount(); ++p) {
            vsp->startOverlay(p);

            vsp->drawPicture(imgLogo, 800, 500, 800 + logo.width(), 500 + logo.height());

            printTitleAndTime();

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
