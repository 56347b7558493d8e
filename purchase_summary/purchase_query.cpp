#include "purchase_summary/purchase_query.h"

#include "app/globals.h"
#include "app/logs.h"
#include "business/lookups.h"
#include "dates/dates.h"
#include "db/connect.h"
#include "db/literals.h"
#include "db/records.h"
#include "db/summary.h"
#include "platform/core/decimal.h"
#include "platform/core/dialogs.h"
#include "platform/core/failure.h"
#include "platform/core/text.h"
#include "platform/database/database.h"
#include "platform/document/grid_table.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>

#include <cmath>
#include <optional>
#include <utility>

namespace {

// The sums as the statements read them: PostgreSQL's numeric sums are exact
// as they are; SQLite keeps the amounts as doubles and would add them as
// doubles, so there each line is first made an integer of ten-thousandths
// (the four places the columns hold) and those integers are summed, as the
// monthly summary sums them. A line of 9e14 or more, beyond what a total
// holds, stays a double (of ten-thousandths up to 1e300, which would overflow
// to infinity, and as it is beyond), and one that is no number at all as it
// is: the reading below takes their sums the way it took the doubles' sums.
const QString kLineUnits =
    QStringLiteral("Case When abs(%1) < 900000000000000 Then Cast(round(%1 * 10000) As integer) "
                   "When abs(%1) < 1e300 Then %1 * 10000.0 Else %1 End");

bool sumsInUnits() {
    return threadCnn()->dialect().driver() == sql::Dialect::Driver::SQLite;
}

// A line's quantity or amount as it is summed.
QString lineValue(const QString& column) {
    return sumsInUnits() ? kLineUnits.arg(column) : column;
}

// sum keeps the letter case the statement has always had.
QString sumOf(const QString& sum, const QString& column) {
    return sum + QLatin1Char('(') + lineValue(column) + QLatin1Char(')');
}

QString suppSelect() {
    return QStringLiteral("Select SuppNO , ") + sumOf(QStringLiteral("Sum"), QStringLiteral("InQty")) +
           QStringLiteral(" as TQty , ") + sumOf(QStringLiteral("Sum"), QStringLiteral("InAmt")) +
           QStringLiteral(" as TAmt From Sin ");
}
const QString kSuppGroup = QStringLiteral(" Group by SuppNO") + QStringLiteral(" Order by SuppNo ");
QString itemSelect() {
    return QStringLiteral("Select STKNo , ") + sumOf(QStringLiteral("Sum"), QStringLiteral("InQty")) +
           QStringLiteral(" as SumInQty , ") + sumOf(QStringLiteral("sum"), QStringLiteral("InAmt")) +
           QStringLiteral(" as SumInAmt from Sin ");
}
const QString kItemSupp = QStringLiteral(" And Suppno =");
const QString kItemGroup = QStringLiteral(" Group by STKNo ") + QStringLiteral(" Order by STKNo");
const QString kStartOfDay = QStringLiteral(" 00:00:00");
// The item totals of all suppliers from a source of lines.
QString allItemsFrom(const QString& source) {
    return QStringLiteral("Select SuppNo , STKNo , Sum(InQty) as SumInQty , sum(InAmt) as SumInAmt from ") +
           source;
}
QString allItemsSelect() {
    return QStringLiteral("Select SuppNo , STKNo , ") +
           sumOf(QStringLiteral("Sum"), QStringLiteral("InQty")) + QStringLiteral(" as SumInQty , ") +
           sumOf(QStringLiteral("sum"), QStringLiteral("InAmt")) + QStringLiteral(" as SumInAmt from Sin ");
}
const QString kAllItemsGroup = QStringLiteral(" Group by SuppNo , STKNo  Order by SuppNo , STKNo");
// The item totals of all suppliers in one pass over the lines, with the names
// the lookups would give joined in.
const QString kNamedItemsSelect =
    QStringLiteral("Select a.SuppNo , a.STKNo , a.SumInQty , a.SumInAmt , p.SuppName , k.STKNo_S , "
                   "k.STKName , k.STKDscp , k.Unit From (");
const QString kNamedItemsGroup =
    QStringLiteral(" Group by SuppNo , STKNo ) a Left Join Supp p On p.SuppNo = a.SuppNo "
                   "Left Join STK k On k.STKNo = a.STKNo Order by a.SuppNo , a.STKNo");
// PostgreSQL sums the period's lines in a hash table sized by work_mem; under
// the server's default (4MB) a busy year's table of suppliers and items goes
// to disk in batches and is read back. The summary statement gets the room
// for it, and the session's own setting comes back right after it, so that
// nothing else the connection runs is changed.
const QString kSummaryWorkMem = QStringLiteral("32MB");
const QString kReadWorkMem = QStringLiteral("Select current_setting('work_mem')");
const QString kSetWorkMem = QStringLiteral("Select set_config('work_mem', %1, false)");
constexpr int kResultCols = ColAmt + 1;
const QString kSuppCount = QStringLiteral("Select Count(*) From Supp ");
const QString kDetailSelect =
    QStringLiteral("Select SInDate , SinNo , DeptNo , STKNo , InQty , InPrice , InAmt from Sin ");
// Codes compared character for character, NULL apart from the empty text,
// as the statements of the result group them.
const QString kDetailItem = QStringLiteral(" And STKNo = ");
const QString kDetailItemNull = QStringLiteral(" And STKNo Is Null");
const QString kDetailSupp = QStringLiteral(" And SuppNo = ");
const QString kDetailSuppNull = QStringLiteral(" And SuppNo Is Null");
const QString kDetailOrder = QStringLiteral(" Order by SInDate , SinNo , ItemNo , RNo");
enum NamedItemCol { NSuppNo, NStkNo, NQty, NAmt, NSuppName, NSuppStkNo, NStkName, NStkDscp, NUnit };

bool filled(const QString& field) {
    return !field.trimmed().isEmpty();
}

// The start of the day after a storage date, the end date's exclusive bound
// (empty for an empty date: the literal is then NULL and matches nothing).
QString dayAfter(const QString& storageDate) {
    const QDate d = QDate::fromString(storageDate, QStringLiteral("yyyy/MM/dd"));
    if (!d.isValid()) return {};
    return d.addDays(1).toString(QStringLiteral("yyyy/MM/dd")) + kStartOfDay;
}

// A code the lookups and the per-supplier statement, which quote it trimmed,
// find under exactly its own text.
bool plainCode(const QString& code) {
    return !code.isEmpty() && code == code.trimmed();
}

struct ItemInfo {
    QString name, dscp, suppStkNo, unit;
};

struct ItemTotal {
    QString stkNo, amountText, qtyText;
    bool stkNull = false;
    ItemInfo info;
    bool named = false; // info came with the totals
    // the texts read as Decimal4 while the supplier was summed, so that the
    // grid does not read them again
    bool read = false;
    Decimal4 amount, qty;
};

struct SupplierTotal {
    QString suppNo;
    bool suppNull = false;
    QString amountText; // read once its items are in the grid, which name a bad line first
    double qty = 0;
};

} // namespace

// Texts, numbers and lists alone: a growing list moves them as bytes.
Q_DECLARE_TYPEINFO(ItemInfo, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(ItemTotal, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(SupplierTotal, Q_RELOCATABLE_TYPE);

namespace {

// Single lookups, once per code and run: nothing writes the master tables
// while the query runs. The lookups report their own failures.
class Names {
public:
    ItemInfo item(const QString& stkNo) {
        // the lookup quotes the code trimmed
        const QString key = stkNo.trimmed();
        if (auto it = looked_.constFind(key); it != looked_.constEnd()) return *it;
        ItemInfo info;
        QString price;
        if (!GetSTKDscp(stkNo, info.name, info.dscp, info.suppStkNo, &info.unit, &price)) return {};
        looked_.insert(key, info);
        return info;
    }

    QString supplier(const QString& suppNo) {
        QString name;
        return GetSuppName(suppNo, name) ? name : QString();
    }

private:
    QHash<QString, ItemInfo> looked_;
};

// The summary statement's work_mem, from construction to restore().
class SummaryMemory {
public:
    SummaryMemory() {
        if (threadCnn()->dialect().driver() != sql::Dialect::Driver::PostgreSQL) return;
        saved_ = threadCnn()->execute(kReadWorkMem)->text(0);
        threadCnn()->execute(kSetWorkMem.arg(QuotStr(kSummaryWorkMem)));
    }
    SummaryMemory(const SummaryMemory&) = delete;
    SummaryMemory& operator=(const SummaryMemory&) = delete;
    // Left by a failure: that failure is the one reported, and a connection
    // that is gone takes the setting with it.
    ~SummaryMemory() {
        try {
            if (!threadCnn()->isBroken()) restore();
        } catch (...) {
        }
    }
    void restore() {
        if (saved_.isNull()) return;
        const QString saved = std::exchange(saved_, QString());
        threadCnn()->execute(kSetWorkMem.arg(QuotStr(saved)));
    }

private:
    QString saved_;
};

// A sum as a statement gives it, as the decimal text of its value: on SQLite
// an integer of ten-thousandths, read digit by digit, or a double of them when
// a line was beyond what a total holds (no number at all stays as it is).
QString sumText(const QString& text) {
    if (!sumsInUnits() || text.isEmpty()) return text;
    const bool negative = text.startsWith(QLatin1Char('-'));
    QString digits = negative ? text.mid(1) : text;
    const bool integer = !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (integer) {
        if (digits.size() < 5) digits = QString(5 - digits.size(), QLatin1Char('0')) + digits;
        digits.insert(digits.size() - 4, QLatin1Char('.'));
        return negative ? QLatin1Char('-') + digits : digits;
    }
    bool ok = false;
    const double units = text.toDouble(&ok);
    if (!ok || !std::isfinite(units)) return text;
    return QString::number(units / 10000, 'f', QLocale::FloatingPointShortest);
}

bool comparesCodesExactly() {
    const sql::Dialect::Driver d = threadCnn()->dialect().driver();
    return d == sql::Dialect::Driver::SQLite || d == sql::Dialect::Driver::PostgreSQL;
}

// Items of one supplier as the per-supplier statement gives them.
QList<ItemTotal> readSupplierItems(const QString& w, const QString& suppNo) {
    gvSQL = itemSelect() + w + kItemSupp + QuotStr(suppNo) + kItemGroup;
    QList<ItemTotal> items;
    auto rs = threadCnn()->execute(gvSQL);
    for (; !rs->eof(); rs->moveNext()) {
        ItemTotal& item = items.emplace_back();
        const sql::Field stk = rs->field(QStringLiteral("STKNo"));
        item.stkNo = stk.text();
        item.stkNull = stk.isNull();
        item.amountText = sumText(rs->text(QStringLiteral("SumInAmt")));
        item.qtyText = sumText(rs->text(QStringLiteral("SumInQty")));
    }
    return items;
}

// The supplier totals in one statement; their items follow one statement per
// supplier, which reads right however the database compares codes.
QList<SupplierTotal> readPerSupplier(const QString& w) {
    gvSQL = suppSelect() + w + kSuppGroup;
    QList<SupplierTotal> suppliers;
    auto rs = threadCnn()->execute(gvSQL);
    for (; !rs->eof(); rs->moveNext()) {
        SupplierTotal s;
        const sql::Field supp = rs->field(QStringLiteral("SuppNo"));
        s.suppNo = supp.text();
        s.suppNull = supp.isNull();
        s.amountText = sumText(rs->text(QStringLiteral("TAmt")));
        s.qty = text::Val(sumText(rs->text(QStringLiteral("TQty"))));
        suppliers.append(s);
    }
    return suppliers;
}

// amount and quantity: the item's texts as Decimal4
QString unitPrice(Decimal4 amount, Decimal4 quantity, const QString& amountText, double qty) {
    if (qty == 0) return QStringLiteral("0");
    if (!quantity.isZero()) return FormatNumber(amount.quotientFloorCents(quantity), gvAmtFmt);
    // a quantity too small for four places
    return FormatNumber(std::floor(text::Val(amountText) * 100 / qty) / 100, gvAmtFmt);
}

// Where a number of the query went wrong: the supplier and, when known, the item.
QString placeOf(const QString& suppNo, const QString& stkNo) {
    QString place = QStringLiteral("廠商 %1").arg(suppNo.trimmed());
    if (!stkNo.isNull()) place += QStringLiteral(" 料號 %1").arg(stkNo.trimmed());
    return place;
}

// Runs a step of the totals; an amount beyond what Decimal4 holds (a float8
// column, sums near 1e308) fails naming where it is, as an amount that is no
// number does, instead of with a bare "Overflow".
template <class Step>
auto naming(const QString& what, const QString& text, const QString& suppNo, const QString& stkNo,
            Step step) {
    try {
        return step();
    } catch (const Failure& f) {
        if (f.number() != FailNo::Overflow) throw;
        throw Failure(FailNo::Overflow,
                      QStringLiteral("%1超出範圍 (%2)：").arg(what, text.trimmed()) + placeOf(suppNo, stkNo));
    }
}
const QString kAmountWord = QStringLiteral("進貨金額");
const QString kQtyWord = QStringLiteral("進貨數量");

Decimal4 readNumber(const QString& what, const QString& text, const QString& suppNo, const QString& stkNo) {
    return naming(what, text, suppNo, stkNo, [&] { return Decimal4::fromText(text); });
}

// The amount of an item line. Servers keep amounts that are no number at all
// (PostgreSQL's numeric 'NaN', SQLite's 9e999 read as infinity); a total built
// on one would be wrong, so such a line is a failure naming where it is. Every
// supplier total that is no number has such a line.
Decimal4 lineAmount(const ItemTotal& line, const QString& suppNo) {
    const QString& text = line.amountText;
    if (text.contains(QLatin1String("nan"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("inf"), Qt::CaseInsensitive))
        throw Failure(FailNo::TypeMismatch,
                      QStringLiteral("進貨金額不是有效的數字 (%1)：").arg(text.trimmed()) +
                          placeOf(suppNo, line.stkNo));
    return line.read ? line.amount : readNumber(kAmountWord, text, suppNo, line.stkNo);
}

// A text put into a row made earlier.
void setCell(GridRow& row, int col, const QString& text) {
    if (row.cells.size() <= col) row.cells.resize(col + 1);
    row.cells[col] = text;
}

// One item row, whole in one step; its names from the totals or looked up.
void appendItemRow(GridRows& g, Names& names, const QString& suppNo, const ItemTotal& line) {
    const Decimal4 amount = lineAmount(line, suppNo);
    const double qty = text::Val(line.qtyText);
    const Decimal4 quantity = line.read ? line.qty : readNumber(kQtyWord, line.qtyText, suppNo, line.stkNo);
    const ItemInfo& item = line.named ? line.info : names.item(line.stkNo);
    QStringList cells(kResultCols);
    cells[ColSuppStkNo] = item.suppStkNo;
    cells[ColStkNo] = line.stkNo;
    cells[ColStkName] = item.name + item.dscp;
    cells[ColUnit] = item.unit;
    cells[ColPrice] = unitPrice(amount, quantity, line.amountText, qty);
    cells[ColQty] = plainNumber(qty);
    cells[ColAmt] = FormatNumber(amount, gvAmtFmt);
    g.push_back({std::move(cells), {}, RowItem | (line.stkNull ? kNullCodeRow : 0)});
}

void appendSupplierRow(GridRows& g, const QString& suppNo, bool suppNull, const QString& suppName) {
    g.push_back({{suppNo, suppName}, kStartMark, RowSupplier | (suppNull ? kNullCodeRow : 0)});
}

void appendTotalRow(GridRows& g, bool suppNull, double qty, Decimal4 amount) {
    QStringList cells(kResultCols);
    cells[ColStkNo] = kTotalLabel;
    cells[ColQty] = plainNumber(qty);
    cells[ColAmt] = FormatNumber(amount, gvAmtFmt);
    g.push_back({std::move(cells), {}, RowTotal | (suppNull ? kNullCodeRow : 0)});
}

// Counts the suppliers as they are read, for whoever watches the query, and
// stops the query between suppliers once the connection has been cancelled:
// the last statement may have ended just before the cancel came.
struct Progress {
    const QueryProgress& tell;
    int read = 0;
    int of = 0;
    void next() {
        if (threadCnn()->cancelRequested()) throw Failure(FailNo::Cancelled, sql::Connection::kCancelled);
        ++read;
        if (tell) tell(read, std::max(read, of));
    }
};

// The supplier totals in one statement and the items of each in one
// statement more; the grand total, or nothing when no supplier is found.
std::optional<Decimal4> fillPerSupplier(const QString& w, GridRows& g, Names& names, QueryPlan* used,
                                        Progress& progress) {
    const QList<SupplierTotal> suppliers = readPerSupplier(w);
    if (suppliers.isEmpty()) return std::nullopt;
    if (used) *used = QueryPlan::PerSupplier;
    progress.of = int(suppliers.size());
    Decimal4 grandTotal;
    for (const SupplierTotal& s : suppliers) {
        progress.next();
        const QString suppName = names.supplier(s.suppNo);
        const QList<ItemTotal> items = readSupplierItems(w, s.suppNo);
        if (items.isEmpty()) continue;
        appendSupplierRow(g, s.suppNo, s.suppNull, suppName);
        for (const ItemTotal& line : items)
            appendItemRow(g, names, s.suppNo, line);
        const Decimal4 amount = readNumber(kAmountWord, s.amountText, s.suppNo, QString());
        appendTotalRow(g, s.suppNull, s.qty, amount);
        grandTotal =
            naming(kAmountWord, s.amountText, s.suppNo, QString(), [&] { return grandTotal + amount; });
    }
    return grandTotal;
}

// One pass over the lines for the item totals of every supplier, the names
// joined in where the database allows (else looked up one by one), each row
// going to the grid as it is read; the grand total, or nothing when no line
// is found.
//
// A supplier's totals are the exact sum of its item totals in Decimal4. The
// amount and quantity columns hold four decimal places, so every item total
// read to four places is exact, and so is their sum: the very number the
// database's own per-supplier sum gives when read to four places (exactly on
// PostgreSQL; within far less than half the fourth place for SQLite's floating
// sums at any amount a business has).
//
// items is the statement of the item totals before its grouping, read from
// the lines of the period (w) or from the months of the summary and the lines
// at the period's edges; reading is what *used then says.
std::optional<Decimal4> fillInOnePass(const QString& w, const QString& items, QueryPlan reading, GridRows& g,
                                      Names& names, QueryPlan* used, Progress& progress) {
    std::shared_ptr<sql::Recordset> rs;
    bool joined = true;
    SummaryMemory memory;
    try {
        gvSQL = kNamedItemsSelect + items + kNamedItemsGroup;
        rs = threadCnn()->execute(gvSQL);
    } catch (...) {
        // a lost connection is the query's own failure: reported once, never
        // hidden by a second statement on a connection opened anew
        if (threadCnn()->isBroken()) throw;
        // master tables that cannot be joined: their lookups report why
        joined = false;
        gvSQL = items + kAllItemsGroup;
        rs = threadCnn()->execute(gvSQL);
    }
    // PostgreSQL hands the result over whole: the lookups below run under the
    // session's own setting
    memory.restore();
    Decimal4 grandTotal;
    bool any = false;
    // the supplier being read
    QString suppNo;
    bool suppNull = false;
    bool plain = false;     // found under its own text: its items are these lines
    bool shown = false;     // has rows in the grid (one without items has none)
    bool suppNamed = false; // its heading row holds the joined name
    size_t headRow = 0;
    Decimal4 amount, qty;
    // its last item
    QString stkNo;
    bool stkNull = false, anyItem = false, itemNamed = false;
    size_t itemRow = 0;
    auto closeSupplier = [&] {
        if (!any || !shown) return;
        appendTotalRow(g, suppNull, qty.toDouble(), amount);
        grandTotal =
            naming(kAmountWord, amount.toPlainText(), suppNo, QString(), [&] { return grandTotal + amount; });
    };
    for (; !rs->eof(); rs->moveNext()) {
        const sql::Field supp = rs->field(NSuppNo);
        const sql::Field stk = rs->field(NStkNo);
        QString rowSupp = supp.text();
        QString rowStk = stk.text();
        if (!any || rowSupp != suppNo || suppNull != supp.isNull()) {
            closeSupplier();
            progress.next();
            if (!any && used) *used = reading;
            any = true;
            suppNo = std::move(rowSupp);
            suppNull = supp.isNull();
            amount = qty = {};
            anyItem = false;
            plain = plainCode(suppNo);
            suppNamed = joined && plain;
            headRow = g.size();
            if (plain) {
                appendSupplierRow(g, suppNo, suppNull,
                                  suppNamed ? rs->text(NSuppName) : names.supplier(suppNo));
                shown = true;
            } else {
                // A code the statements would not find under its own text
                // takes its items from the per-supplier statement, as on any
                // database; its totals are still the sums of its lines here.
                const QString suppName = names.supplier(suppNo);
                const QList<ItemTotal> items = readSupplierItems(w, suppNo);
                shown = !items.isEmpty();
                if (shown) {
                    appendSupplierRow(g, suppNo, suppNull, suppName);
                    for (const ItemTotal& line : items)
                        appendItemRow(g, names, suppNo, line);
                }
            }
        } else if (anyItem && rowStk == stkNo && stkNull == stk.isNull()) {
            // a code held twice in a master table: its lookup decides
            if (plain && suppNamed) {
                setCell(g[headRow], ColSuppName, names.supplier(suppNo));
                suppNamed = false;
            }
            if (plain && itemNamed) {
                const ItemInfo& item = names.item(stkNo);
                setCell(g[itemRow], ColSuppStkNo, item.suppStkNo);
                setCell(g[itemRow], ColStkName, item.name + item.dscp);
                setCell(g[itemRow], ColUnit, item.unit);
                itemNamed = false;
            }
            continue;
        }
        stkNo = std::move(rowStk);
        stkNull = stk.isNull();
        anyItem = true;
        ItemTotal item;
        item.stkNo = stkNo;
        item.stkNull = stkNull;
        item.amountText = sumText(rs->text(NAmt));
        item.qtyText = sumText(rs->text(NQty));
        item.amount = lineAmount(item, suppNo);
        item.qty = readNumber(kQtyWord, item.qtyText, suppNo, stkNo);
        item.read = true;
        amount = naming(kAmountWord, item.amountText, suppNo, stkNo, [&] { return amount + item.amount; });
        qty = naming(kQtyWord, item.qtyText, suppNo, stkNo, [&] { return qty + item.qty; });
        if (!plain) continue;
        item.named = joined && plainCode(item.stkNo);
        if (item.named)
            item.info = {rs->text(NStkName), rs->text(NStkDscp), rs->text(NSuppStkNo), rs->text(NUnit)};
        itemNamed = item.named;
        itemRow = g.size();
        appendItemRow(g, names, suppNo, item);
    }
    closeSupplier();
    if (!any) return std::nullopt;
    return grandTotal;
}

} // namespace

void prepareResultGrid(GridTable& fgList) {
    fgList.setCols(9);
    fgList.setFixedCols(0);
    fgList.setRows(1);
    fgList.setFormatString(kResultHeader);
    fgList.setRows(1);
    fgList.autoSize(0, fgList.cols() - 1);
}

namespace {
QString supplierTerms(const PurchaseCriteria& c) {
    QString w;
    if (filled(c.suppNo1)) w += QStringLiteral("   and SuppNo  >= ") + QuotText(c.suppNo1);
    if (filled(c.suppNo2)) w += QStringLiteral("   and  SuppNo    <= ") + QuotText(c.suppNo2);
    return w;
}

// The store and supplier terms of the condition, for the lines and for the
// monthly summary alike: it keeps the codes as the lines hold them.
QString rangeTerms(const PurchaseCriteria& c) {
    QString w;
    if (filled(c.glcom1)) w += QStringLiteral("   and DeptNo  >= ") + QuotText(c.glcom1);
    if (filled(c.glcom2)) w += QStringLiteral("   and DeptNo   <= ") + QuotText(c.glcom2);
    return w + supplierTerms(c);
}

const QString kStorageDate = QStringLiteral("yyyy/MM/dd");
const QString kMonthText = QStringLiteral("yyyy/MM");
const QString kEdgeLines = QStringLiteral("Select SuppNo , STKNo , %1 as InQty , %2 as InAmt from Sin ");
const QString kSummaryMonths =
    QStringLiteral("Select SuppNo , STKNo , SumQty as InQty , SumAmt as InAmt from ") + kSummaryTable +
    QStringLiteral(" Where SumMonth >= %1 And SumMonth <= %2");
const QString kUnionAll = QStringLiteral(" Union All ");

// The whole months of a period: the first day of the first and the first day
// after the last.
struct WholeMonths {
    QDate start, end; // the period's own days
    QDate first, afterLast;
};

// Only for a period whose dates are given and valid, in years of four digits
// as the summary's month texts have them (the day after its end too).
std::optional<WholeMonths> wholeMonths(const PurchaseCriteria& c) {
    if (!filled(c.dateB) || !filled(c.dateE)) return std::nullopt;
    WholeMonths m;
    m.start = QDate::fromString(DBDateSave(c.dateB), kStorageDate);
    m.end = QDate::fromString(DBDateSave(c.dateE), kStorageDate);
    if (!m.start.isValid() || !m.end.isValid() || m.start.year() < 1000 || m.end.year() > 9998)
        return std::nullopt;
    const QDate startMonth(m.start.year(), m.start.month(), 1);
    m.first = m.start == startMonth ? startMonth : startMonth.addMonths(1);
    const QDate endMonth(m.end.year(), m.end.month(), 1);
    m.afterLast = m.end.addDays(1) == endMonth.addMonths(1) ? endMonth.addMonths(1) : endMonth;
    if (m.first >= m.afterLast) return std::nullopt;
    return m;
}

QString edgeLines(const PurchaseCriteria& c, QDate from, QDate before) {
    return kEdgeLines.arg(lineValue(QStringLiteral("InQty")), lineValue(QStringLiteral("InAmt"))) +
           QStringLiteral(" Where 1 = 1   and SInDate >= ") + QuotDate(from.toString(kStorageDate)) +
           QStringLiteral("   and SInDate < ") + QuotDate(before.toString(kStorageDate)) + rangeTerms(c);
}

// The item totals of the period from the summary's whole months and the lines
// of the part months at its edges, under the same store and supplier terms.
QString summaryItems(const PurchaseCriteria& c, const WholeMonths& m) {
    QStringList parts;
    if (m.start < m.first) parts << edgeLines(c, m.start, m.first);
    parts << kSummaryMonths.arg(QuotStr(m.first.toString(kMonthText)),
                                QuotStr(m.afterLast.addMonths(-1).toString(kMonthText))) +
                 rangeTerms(c);
    if (m.afterLast <= m.end) parts << edgeLines(c, m.afterLast, m.end.addDays(1));
    return allItemsFrom(QLatin1Char('(') + parts.join(kUnionAll) + QStringLiteral(") u "));
}
} // namespace

QString queryPathText(const QueryPath& path) {
    if (path.usedSummary())
        return QStringLiteral("月彙總表：%1 至 %2 整月讀自月彙總表，期間首尾逐筆加總")
            .arg(path.firstMonth, path.lastMonth);
    if (!path.summaryUnused.isEmpty())
        return QStringLiteral("未使用月彙總表（%1）：逐筆加總").arg(path.summaryUnused);
    return {};
}

QString supplierRange(const PurchaseCriteria& c) {
    return QStringLiteral(" Where 1 = 1") + supplierTerms(c);
}

QString purchaseCondition(const PurchaseCriteria& c) {
    const QString start = DBDateSave(c.dateB);
    const QString end = DBDateSave(c.dateE);
    QString w = QStringLiteral(" Where 1 = 1");
    if (filled(c.dateB)) w += QStringLiteral("   and SInDate >= ") + QuotDate(start);
    if (filled(c.dateE)) w += QStringLiteral("   and SInDate < ") + QuotDate(dayAfter(end));
    return w + rangeTerms(c);
}

QString runPurchaseQuery(const PurchaseCriteria& c, GridRows& rows, QueryPlan plan, QueryPlan* used,
                         const QueryProgress& progress, QueryPath* path) {
    rows.clear();
    if (path) *path = {};
    if (!periodGiven(c)) return {};
    const QString w = purchaseCondition(c);
    const bool mayUseSummary =
        (plan == QueryPlan::Auto || plan == QueryPlan::Summary) && comparesCodesExactly();
    const bool onePass = plan == QueryPlan::Combined || mayUseSummary;
    QString items = allItemsSelect() + w;
    QueryPlan reading = QueryPlan::Combined;
    QueryPath found;
    if (mayUseSummary) {
        if (const std::optional<WholeMonths> months = wholeMonths(c)) {
            const MonthlySummaryState state = monthlySummaryState(*threadCnn());
            if (state.usable) {
                items = summaryItems(c, *months);
                reading = QueryPlan::Summary;
                found.firstMonth = months->first.toString(kMonthText);
                found.lastMonth = months->afterLast.addMonths(-1).toString(kMonthText);
            } else {
                found.summaryUnused = state.reason;
            }
        }
    }
    Progress counter{progress};
    // how many suppliers there may be, for the one who watches: those of the
    // range in the supplier table (the one pass learns of each as it comes)
    if (progress && onePass) {
        gvSQL = kSuppCount + supplierRange(c);
        counter.of = threadCnn()->execute(gvSQL)->text(0).toInt();
        progress(0, counter.of);
    }
    Names names;
    QueryPlan ran = QueryPlan::Auto;
    const std::optional<Decimal4> grandTotal =
        onePass ? fillInOnePass(w, items, reading, rows, names, &ran, counter)
                : fillPerSupplier(w, rows, names, &ran, counter);
    if (ran != QueryPlan::Auto) {
        if (used) *used = ran;
        found.plan = ran;
        if (path) *path = found;
    }
    if (!grandTotal) return {};
    return FormatNumber(*grandTotal, gvAmtFmt);
}

QString runPurchaseQuery(const PurchaseCriteria& c, GridTable& fgList, QueryPlan plan, QueryPlan* used,
                         const QueryProgress& progress, QueryPath* path) {
    fgList.setRows(1);
    GridRows rows;
    try {
        QString total = runPurchaseQuery(c, rows, plan, used, progress, path);
        fgList.appendRows(std::move(rows));
        return total;
    } catch (...) {
        // what was read before the failure, as a grid filled row by row holds it
        fgList.appendRows(std::move(rows));
        throw;
    }
}

QString queryData(const PurchaseCriteria& c, GridTable& fgList, QueryPlan plan, QueryPlan* used,
                  bool* failed) {
    dlg::BusyPointer busy;
    const bool redraw = fgList.redraw();
    fgList.setRedraw(false);
    QString result;
    if (failed) *failed = false;
    try {
        fgList.setRows(1);
        if (!periodGiven(c)) {
            gvPrompt = kMsgNoPeriod;
            dlg::MsgBox(gvPrompt, dlg::Icon::Error);
            fgList.setRedraw(redraw);
            return {};
        }
        result = runPurchaseQuery(c, fgList, plan, used);
        if (!result.isNull()) fgList.autoSize(0, fgList.cols() - 1);
    } catch (...) {
        // rows read before the failure would stand next to no total, or be
        // printed as if they were all there is
        fgList.setRows(1);
        WriteErr(QStringLiteral("fmMTL630_QryData"));
        result.clear();
        if (failed) *failed = true;
    }
    fgList.setRedraw(redraw);
    return result;
}

std::optional<DetailRow> detailRowOf(const GridTable& g, int row) {
    if (row < g.fixedRows() || row >= g.rows()) return std::nullopt;
    const int kind = g.rowKind(row);
    const ResultRowKind what = resultRowKind(kind);
    if (what != RowSupplier && what != RowItem && what != RowTotal) return std::nullopt;
    // the supplier's own row begins its block
    int start = row;
    while (start > g.fixedRows() && resultRowKind(g.rowKind(start)) != RowSupplier)
        --start;
    if (resultRowKind(g.rowKind(start)) != RowSupplier) return std::nullopt;
    DetailRow d;
    d.suppNo = g.textMatrix(start, ColSuppNo);
    d.suppNull = (g.rowKind(start) & kNullCodeRow) != 0;
    if (what == RowItem) {
        d.stkNo = g.textMatrix(row, ColStkNo);
        d.stkNull = (kind & kNullCodeRow) != 0;
    }
    return d;
}

void prepareDetailGrid(GridTable& detail) {
    detail.setCols(7);
    detail.setFixedCols(0);
    detail.setRows(1);
    detail.setFormatString(kDetailHeader);
    detail.setRows(1);
}

QString purchaseDetail(const PurchaseCriteria& c, const DetailRow& row, GridRows& rows,
                       const DetailProgress& progress) {
    rows.clear();
    QString sqlText = kDetailSelect + purchaseCondition(c);
    if (row.stkNo) {
        // as the item statement finds the supplier's lines (NULL quotes as '')
        sqlText += kItemSupp + QuotStr(row.suppNo);
        sqlText += row.stkNull ? kDetailItemNull : kDetailItem + quotExact(*row.stkNo);
    } else {
        // as the supplier statement groups them
        sqlText += row.suppNull ? kDetailSuppNull : kDetailSupp + quotExact(row.suppNo);
    }
    sqlText += kDetailOrder;
    Decimal4 sum;
    auto rs = executeRead(sqlText);
    for (; !rs->eof(); rs->moveNext()) {
        // the statement may have ended just before a cancel came: the lines
        // are not turned into rows for nobody
        if (rows.size() % kDetailProgressStep == 0) {
            if (progress && !rows.empty()) progress(int(rows.size()));
            if (threadCnn()->cancelRequested()) throw Failure(FailNo::Cancelled, sql::Connection::kCancelled);
        }
        const QString amountText = rs->text(QStringLiteral("InAmt"));
        const QString lineItem = rs->text(QStringLiteral("STKNo"));
        const Decimal4 amount = readNumber(kAmountWord, amountText, row.suppNo, lineItem);
        sum += amount;
        QStringList cells(7);
        cells[DetDate] = DBDateDisp(rs->value(QStringLiteral("SInDate")));
        cells[DetSlipNo] = rs->text(QStringLiteral("SinNo"));
        cells[DetStore] = rs->text(QStringLiteral("DeptNo"));
        cells[DetStkNo] = lineItem;
        cells[DetQty] = plainNumber(text::Val(rs->text(QStringLiteral("InQty"))));
        cells[DetPrice] = FormatNumber(Decimal4::fromText(rs->text(QStringLiteral("InPrice"))), gvAmtFmt);
        cells[DetAmt] = FormatNumber(amount, gvAmtFmt);
        rows.push_back({std::move(cells), {}, 0});
    }
    if (progress) progress(int(rows.size()));
    return FormatNumber(sum, gvAmtFmt);
}

QString purchaseDetail(const PurchaseCriteria& c, const DetailRow& row, GridTable& detail) {
    const bool redraw = detail.redraw();
    detail.setRedraw(false);
    prepareDetailGrid(detail);
    GridRows rows;
    QString sum;
    try {
        sum = purchaseDetail(c, row, rows);
        detail.appendRows(std::move(rows));
        detail.autoSize(0, detail.cols() - 1);
    } catch (...) {
        // what was read before the failure, as a grid filled row by row holds it
        detail.appendRows(std::move(rows));
        detail.setRedraw(redraw);
        throw;
    }
    detail.setRedraw(redraw);
    return sum;
}
