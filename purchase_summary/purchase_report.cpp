/*
 * Turns a filled result grid into the printed purchase summary, its line store and its flat table,
 * and writes the detail grid out as CSV or a spreadsheet. buildPurchaseReport walks the grid once:
 * a row whose row data is kStartMark opens a supplier block with its heading lines and table
 * heading, and every other row becomes one table row. The parts argument switches page drawing and
 * the line store apart, each call guarded by its own flag. purchaseFlatTable reads rows by their
 * kind, never their text, and carries each supplier down to its item and total rows.
 */
#include "purchase_summary/purchase_report.h"

#include "platform/document/grid_table.h"
#include "platform/document/report_engine.h"
#include "purchase_summary/purchase_query.h"
#include "report/csv.h"
#include "report/report_document.h"
#include "ui/xlsx.h"

#include <QRegularExpression>

namespace {

// A text of blanks alone counts as not filled, so a range typed as blanks prints no supplier line.
bool filled(const QString& s) {
    return !s.trimmed().isEmpty();
}

} // namespace

// Example: "A|B;C" becomes "A｜B；C", which stays one cell instead of splitting at the bar and
// ending the row at the semicolon.
QString reportCell(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('|'), QChar(0xFF5C));
    s.replace(QLatin1Char(';'), QChar(0xFF1B));
    return s;
}

void buildPurchaseReport(ReportDocument& w, const GridTable& fgList, const ReportFields& f,
                         const QString& totalAmt, ReportParts parts) {
    auto& vsp = *w.vsp;
    // PagesAndLines sets both flags; Pages turns off the line store and Lines turns off the
    // drawing.
    const bool pages = parts != ReportParts::Lines;
    const bool lines = parts != ReportParts::Pages;
    w.ResetPage(kReportLineStoreCols);
    w.fvHeader = kReportTitle;
    // Keeps only the digits, so a display date such as YYYY/MM/DD gives YYYYMMDD, and the file
    // period joins the two with a dash.
    const auto digits = [](QString date) { return date.remove(QRegularExpression(QStringLiteral("\\D"))); };
    w.filePeriod = digits(f.dateB) + QLatin1Char('-') + digits(f.dateE);
    if (pages) vsp.startDoc();
    const auto paragraph = [&](const QString& text) {
        if (pages) vsp.paragraph(text);
    };
    const auto addLine = [&](const QString& line) {
        if (lines) w.AddFGLine(line);
    };
    const auto addText = [&](const QString& text) {
        if (lines) w.addFGText(text);
    };

    const QString period = QStringLiteral("列印期間：") + f.dateB + QStringLiteral(" 至 ") + f.dateE;
    paragraph(period);
    addLine(period);

    if (filled(f.suppNo1) || filled(f.suppNo2))
        paragraph(QStringLiteral("廠商 ：") + f.suppNo1 + QStringLiteral(" - ") + f.suppNo2);

    // Set before the first table: "|" parts the cells and ";" ends a row, the two characters
    // reportCell keeps out of cell texts.
    vsp.setTableSep(QStringLiteral("|;"));
    const bool storeRange = filled(f.glcom1) || filled(f.glcom2);
    // The heading lines are paragraphs: names stand in them as stored, and
    // the line store keeps each whole, whatever separators it holds.
    const QString storeLine = QStringLiteral("店別部門 ：") + f.glcom1 + QLatin1Char(' ') + f.glcomName1 +
                              QStringLiteral(" - ") + f.glcom2 + QLatin1Char(' ') + f.glcomName2;

    // Row 0 is the grid's header, so the walk starts at row 1.
    for (int r = 1; r < fgList.rows(); ++r) {
        if (fgList.rowData(r).toString() == kStartMark) {
            if (pages) {
                vsp.setTextAlign(engine::Align::Left);
                // Moves down 300 units before each supplier block, leaving a gap after the
                // previous table.
                vsp.setCurrentY(vsp.currentY() + 300);
            }
            // The store line repeats above every supplier block, and only when a store range was
            // given.
            if (storeRange) {
                paragraph(storeLine);
                addText(storeLine);
            }
            const QString heading = QStringLiteral("進貨廠商：") + fgList.textMatrix(r, ColSuppNo) +
                                    QStringLiteral(" - ") + fgList.textMatrix(r, ColSuppName);
            paragraph(heading);
            addText(heading);
            if (pages) {
                vsp.setTextAlign(engine::Align::Center);
                vsp.addTable(kReportFormat, QString(), kReportHeadings, QColor(),
                             engine::colorFromNumber(engine::kYellow));
            }
            addLine(kReportHeadings);
        } else {
            QStringList cells;
            // Seven columns from the supplier's item code to the amount, matching the seven of
            // kReportFormat; the supplier code and name already stand in the block's heading.
            for (int c = ColSuppStkNo; c <= ColAmt; ++c)
                cells << reportCell(fgList.textMatrix(r, c));
            const QString body = cells.join(QLatin1Char('|')) + QLatin1Char(';');
            if (pages) {
                vsp.setTextAlign(engine::Align::Center);
                vsp.addTable(kReportFormat, kReportHeadings, body, engine::colorFromNumber(engine::kYellow),
                             QColor(), true);
            }
            addLine(body);
        }
    }

    if (pages) {
        vsp.setCurrentY(vsp.currentY() + 500);
        vsp.setTextAlign(engine::Align::Center);
    }
    paragraph(QStringLiteral("進貨總金額：") + totalAmt);
    // before the end: a report cancelled at its end gets the earlier
    // document's flat table back
    if (lines) {
        // Built from the grid's row kinds rather than its start marks.
        w.flatTable = purchaseFlatTable(fgList, totalAmt);
        w.flatTextColumns = kFlatTextColumns;
        w.lineStoreTextColumns = kLineStoreTextColumns;
    }
    if (pages) vsp.endDoc();
}

// A supplier row makes no flat row of its own: its code and name are held and stamped onto every
// following item and total row until the next supplier row. Example: supplier, item, item, total
// gives three flat rows, each opening with that supplier.
QList<QStringList> purchaseFlatTable(const GridTable& fgList, const QString& totalAmt) {
    QList<QStringList> rows{kFlatHeadings};
    QString suppNo, suppName;
    for (int r = 1; r < fgList.rows(); ++r) {
        const ResultRowKind kind = resultRowKind(fgList.rowKind(r));
        if (kind == RowSupplier) {
            suppNo = fgList.textMatrix(r, ColSuppNo);
            suppName = fgList.textMatrix(r, ColSuppName);
            continue;
        }
        const bool total = kind == RowTotal;
        QStringList row{total ? kFlatTotalKind : kFlatItemKind, suppNo, suppName};
        for (int c = ColSuppStkNo; c <= ColAmt; ++c)
            row << (total && c == ColStkNo ? QString() : fgList.textMatrix(r, c));
        rows << row;
    }
    // The grand row holds only its label in the kind column and the total in the amount column;
    // every other cell is empty.
    QStringList grand(kFlatHeadings.size());
    grand[kFlatKindCol] = kGrandTotalLabel;
    grand[flatCol(ColAmt)] = totalAmt;
    rows << grand;
    return rows;
}

QString writeDetailCsvFile(const GridTable& detail, const QString& path) {
    QList<QStringList> rows;
    rows.reserve(detail.rows());
    // Starts at row 0, so the header row is written as the first line.
    for (int r = 0; r < detail.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < detail.cols(); ++c)
            cells << detail.textMatrix(r, c);
        rows << cells;
    }
    return writeCsvFile(path, rows);
}

void writeDetailXlsxFile(const GridTable& detail, const QString& path) {
    writeGridXlsxFile(detail, path, kDetailTitle, kDetailTextColumns);
}
