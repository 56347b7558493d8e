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

// Lays out the purchase summary of an already filled result grid in the
// report document and its line store, up to and including the end of
// the document. Throws Failure; the caller reports it.
void buildPurchaseReport(ReportDocument& document, const GridTable& fgList, const ReportFields& fields,
                         const QString& totalAmt);

// A table cell's value as it may stand between the table separators: a "|" or ";" in
// a name would otherwise split the cell or end the row, so it becomes its
// full-width form, which Big5 also holds.
QString reportCell(const QString& text);

// The headings of the report's flat table, one column per result column.
inline const QStringList kFlatHeadings{
    QStringLiteral("廠商代號"), QStringLiteral("廠商名稱"), QStringLiteral("廠商料號"),
    QStringLiteral("物料代號"), QStringLiteral("物料名稱"), QStringLiteral("單位"),
    QStringLiteral("單價"),     QStringLiteral("進貨數量"), QStringLiteral("金額")};
inline const QString kGrandTotalLabel = QStringLiteral("總計");

// The result grid as a flat table: the supplier on every item row and on
// its 合計 row, the grand total last.
QList<QStringList> purchaseFlatTable(const GridTable& fgList, const QString& totalAmt);
