#pragma once

#include "platform/document/grid_table.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The criteria of the query window as the user typed them.
struct PurchaseCriteria {
    QString dateB, dateE;     // purchase dates, display form
    QString glcom1, glcom2;   // store/department numbers
    QString suppNo1, suppNo2; // supplier numbers
};

inline const QString kResultHeader =
    QStringLiteral("廠商代號|廠        商|廠商料號|物料編號|物    料    名   稱|單位|單  價|數 量|金 額");
inline const QString kStartMark = QStringLiteral("START");
inline const QString kTotalLabel = QStringLiteral("合計");
inline const QString kMsgNoPeriod = QStringLiteral("進貨期間一定要輸入");
inline const QString kMsgNoData = QStringLiteral("此條件下無資料");

enum ResultCol {
    ColSuppNo,
    ColSuppName,
    ColSuppStkNo,
    ColStkNo,
    ColStkName,
    ColUnit,
    ColPrice,
    ColQty,
    ColAmt
};

// The result's columns that hold codes and names: text in a spreadsheet
// whatever they read as (an item numbered -5 or 12345 is no number).
inline const QList<bool> kResultTextColumns{true, true, true, true, true, true, false, false, false};

// Whether both period fields hold a text; QryData refuses to run otherwise
// (a text of blanks counts as given).
inline bool periodGiven(const PurchaseCriteria& c) {
    return !c.dateB.isEmpty() && !c.dateE.isEmpty();
}

// Prepares the result grid: 9 columns, no fixed column, the header row alone.
void prepareResultGrid(GridTable& fgList);

// The condition of both statements, " Where 1 = 1" and one term per filled
// field. The end date covers its whole day: the bound is "before the next day
// 00:00:00", so that times with fractions of a second count too.
QString purchaseCondition(const PurchaseCriteria& criteria);

// How the totals are read. PerSupplier runs the supplier statement and one
// statement per supplier. Combined reads the item totals of all suppliers in
// one pass over the lines with the names joined in and sums the supplier
// totals from them; a supplier whose code carries blanks or is empty still
// gets its items from its own statement. That gives the same grid where the
// database compares codes exactly (SQLite, PostgreSQL); Auto picks Combined there.
// Summary is Combined reading the whole months of the period from the monthly
// summary the database keeps (db/summary.h) and the lines only for the part
// months at its edges; Auto (and Summary) take it when the summary is usable
// and the period holds a whole month, Combined never does.
enum class QueryPlan { Auto, PerSupplier, Combined, Summary };

// Which way the totals were read, for the status line and the headless report.
struct QueryPath {
    QueryPlan plan = QueryPlan::Auto; // the reading that ran
    // the whole months read from the summary ("YYYY/MM"), when it was used
    QString firstMonth, lastMonth;
    // why a summary that is there was not used
    QString summaryUnused;
    bool usedSummary() const { return plan == QueryPlan::Summary; }
};

// The path in a line: the months read from the summary, or why the summary was
// not used; empty when there is no summary to speak of.
QString queryPathText(const QueryPath& path);

// The suppliers a query has read so far, and of how many there may be (those
// of the criteria's range in the supplier table, or all of the plan's once it
// knows them; never fewer than read).
using QueryProgress = std::function<void(int read, int of)>;

// The supplier terms of the criteria alone, " Where 1 = 1" and a term per
// filled supplier field.
QString supplierRange(const PurchaseCriteria& criteria);

// The query queryData and the window's QryData run, without reporting or
// measuring: fills fgList (cut to its header first, its columns as
// prepareResultGrid made them) and returns the grand total formatted for
// txtTotalAmt, or a null text when no period is given or nothing is found. Runs on threadCnn(). Once that
// connection is cancelled the query stops at the statement running or before the next supplier, with
// FailNo::Cancelled. Throws Failure; the grid may then hold part of a result.
// *path, when given, tells which way the totals were read.
QString runPurchaseQuery(const PurchaseCriteria& criteria, GridTable& fgList,
                         QueryPlan plan = QueryPlan::Auto, QueryPlan* used = nullptr,
                         const QueryProgress& progress = {}, QueryPath* path = nullptr);
// The same query filling plain rows (emptied first), the rows below the header
// of a grid that prepareResultGrid made: what a worker thread fills, with no
// table's model to notify from there. On a failure they hold what was read.
QString runPurchaseQuery(const PurchaseCriteria& criteria, GridRows& rows, QueryPlan plan = QueryPlan::Auto,
                         QueryPlan* used = nullptr, const QueryProgress& progress = {},
                         QueryPath* path = nullptr);

// Totals the purchase-slip lines per supplier and item into fgList (cut to its
// header first) and returns the grand total formatted for txtTotalAmt, or a
// null text when the total is not to be shown: no period given (the message box
// has been shown), nothing found, or a failure (reported under
// "fmMTL630_QryData"; the grid is cut back to its header, so that no partial
// result can be shown or printed).
// *used, when given, tells which reading ran; *failed whether a failure was
// reported.
QString queryData(const PurchaseCriteria& criteria, GridTable& fgList, QueryPlan plan = QueryPlan::Auto,
                  QueryPlan* used = nullptr, bool* failed = nullptr);

inline const QString kDetailHeader = QStringLiteral("進貨日期|進貨單號|門市|物料編號|數量|單價|金額");
inline const QString kDetailTitle = QStringLiteral("進貨明細");
enum DetailCol { DetDate, DetSlipNo, DetStore, DetStkNo, DetQty, DetPrice, DetAmt };
// The detail's columns that hold codes: text in a spreadsheet whatever they read as.
inline const QList<bool> kDetailTextColumns{false, true, true, true, false, false, false};

// What a row of the result is (GridTable::rowKind). The detail and the flat
// table know a total row by it, never by its text (an item may be numbered
// 合計), and a NULL code apart from an empty one, which show alike.
enum ResultRowKind { RowSupplier = 1, RowItem = 2, RowTotal = 3 };
// Added to the kind when the code the row stands for is NULL: the supplier's
// on its own row and on its total row, the item's on an item row.
inline constexpr int kNullCodeRow = 0x100;
inline ResultRowKind resultRowKind(int kind) {
    return ResultRowKind(kind & ~kNullCodeRow);
}

// The lines a row of the result sums, as the query compares codes: a
// supplier's own row and its total row the lines grouped under the
// supplier's code, character for character; an item row those of the item's
// code, character for character, found under the supplier as the item
// statement finds them (by its code without blanks around it, the empty
// text for NULL). A NULL code is never the empty one.
struct DetailRow {
    QString suppNo;
    bool suppNull = false;
    std::optional<QString> stkNo; // an item row's code; none for the whole supplier
    bool stkNull = false;
};

// The lines behind row `row` of a result grid, or nothing for the heading
// and for a row the query did not make.
std::optional<DetailRow> detailRowOf(const GridTable& fgList, int row);

// The purchase-slip lines of a row of the result, for the same criteria, in
// date and slip order. The detail grid gets them under kDetailHeader; the
// return is the sum of their amounts formatted as the result's amounts are,
// so that it equals the row's. Runs on threadCnn(), and once more on the
// reopened connection when the shared connection was found lost (a server
// restart since its last statement). Throws Failure.
QString purchaseDetail(const PurchaseCriteria& criteria, const DetailRow& row, GridTable& detail);
// Prepares a detail grid: 7 columns, no fixed column, the header row alone.
void prepareDetailGrid(GridTable& detail);
// Lines turned into rows so far.
using DetailProgress = std::function<void(int lines)>;
inline constexpr std::size_t kDetailProgressStep = 1000;
// The same lines as plain rows (emptied first), the rows below the header of
// a grid prepareDetailGrid made: what a worker thread fills, with no table's
// model to notify from there. progress, when given, hears every
// kDetailProgressStep lines and once at the end. Once threadCnn() is
// cancelled it stops, at the statement or before the next step of lines, with
// FailNo::Cancelled. On a failure the rows hold what was read.
QString purchaseDetail(const PurchaseCriteria& criteria, const DetailRow& row, GridRows& rows,
                       const DetailProgress& progress = {});
