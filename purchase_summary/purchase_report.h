#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class GridTable;
class ReportDocument;

// The texts of the query window the printed report repeats.
struct ReportFields {
    QString dateB, dateE;
    QString glcom1, glcomName1, glcom2, glcomName2;
    QString suppNo1, suppNo2;
};

inline const QString kReportTitle = QStringLiteral("廠商進貨總表");
inline const QString kReportFormat = QStringLiteral("<1000~|<1200~|<3100~|^800~|>1200|>1200|>1500;");
inline const QString kReportHeadings =
    QStringLiteral("廠商料號|物料代號|物   料   名   稱|單  位|單    價|進貨數量|金  額;");
inline constexpr int kReportLineStoreCols = 15;

// What of the report a run needs: the preview shows the pages and saves the
// lines; a run that only writes the PDF needs no line store, one that only
// writes the CSV no pages. Each part is the same whichever others are made.
enum class ReportParts { PagesAndLines, Pages, Lines };

// Lays out the purchase summary of an already filled result grid in the
// report document and its line store, up to and including the end of
// the document. Throws Failure; the caller reports it.
void buildPurchaseReport(ReportDocument& document, const GridTable& fgList, const ReportFields& fields,
                         const QString& totalAmt, ReportParts parts = ReportParts::PagesAndLines);

// A table cell's value as it may stand between the table separators: a "|" or ";" in
// a name would otherwise split the cell or end the row, so it becomes its
// full-width form, which Big5 also holds.
QString reportCell(const QString& text);

// The headings of the report's flat table: the row's kind, then one column
// per result column.
inline const QStringList kFlatHeadings{QStringLiteral("列別"),     QStringLiteral("廠商代號"),
                                       QStringLiteral("廠商名稱"), QStringLiteral("廠商料號"),
                                       QStringLiteral("物料代號"), QStringLiteral("物料名稱"),
                                       QStringLiteral("單位"),     QStringLiteral("單價"),
                                       QStringLiteral("進貨數量"), QStringLiteral("金額")};
// The flat table's column of each result column.
inline constexpr int kFlatKindCol = 0;
inline constexpr int flatCol(int resultCol) {
    return resultCol + 1;
}
// What the kind column says: an item's row, a supplier's total, the grand
// total. The total rows hold no item code, so that filtering the kind column
// finds them and an item numbered 合計 stays an item.
inline const QString kFlatItemKind = QStringLiteral("品項");
inline const QString kFlatTotalKind = QStringLiteral("合計");
inline const QString kGrandTotalLabel = QStringLiteral("總計");
// Codes and names stay text in a spreadsheet whatever they read as.
inline const QList<bool> kFlatTextColumns{true, true, true, true, true, true, true, false, false, false};
// The line store's table columns that hold codes and names (廠商料號,
// 物料代號, 名稱, 單位), and the heading lines in the first.
inline const QList<bool> kLineStoreTextColumns{true, true, true, true};

// The result grid as a flat table: the supplier on every item row and on
// its total row, the grand total last; each row's kind from the grid's.
QList<QStringList> purchaseFlatTable(const GridTable& fgList, const QString& totalAmt);

// The detail's lines (kDetailHeader first) as the report windows save CSV,
// so that an amount such as 1,234.00 stays one field, replacing an existing
// file only when the new one is complete. Returns the characters Big5 lacks
// (written as "?"), each once. Throws Failure.
QString writeDetailCsvFile(const GridTable& detail, const QString& path);
// The detail's lines as a spreadsheet, codes as text. Throws Failure.
void writeDetailXlsxFile(const GridTable& detail, const QString& path);
