#include "purchase_summary/purchase_query.h"

#include "app/globals.h"
#include "app/logs.h"
#include "business/lookups.h"
#include "dates/dates.h"
#include "db/literals.h"
#include "platform/database.h"
#include "platform/decimal.h"
#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/grid.h"
#include "platform/text.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <cmath>

namespace {

const QString kSuppSelect =
    QStringLiteral("Select SuppNO , Sum(InQty) as TQty , Sum(InAmt) as TAmt From Sin ");
const QString kSuppGroup = QStringLiteral(" Group by SuppNO") + QStringLiteral(" Order by SuppNo ");
const QString kItemSelect =
    QStringLiteral("Select STKNo , Sum(InQty) as SumInQty , sum(InAmt) as SumInAmt from Sin ");
const QString kItemSupp = QStringLiteral(" And Suppno =");
const QString kItemGroup = QStringLiteral(" Group by STKNo ") + QStringLiteral(" Order by STKNo");
const QString kStartOfDay = QStringLiteral(" 00:00:00");
const QString kAllItemsSelect =
    QStringLiteral("Select SuppNo , STKNo , Sum(InQty) as SumInQty , sum(InAmt) as SumInAmt from Sin ");
const QString kAllItemsGroup = QStringLiteral(" Group by SuppNo , STKNo  Order by SuppNo , STKNo");
// The item totals of all suppliers in one pass over the lines, with the names
// the lookups would give joined in.
const QString kNamedItemsSelect =
    QStringLiteral("Select a.SuppNo , a.STKNo , a.SumInQty , a.SumInAmt , p.SuppName , k.STKNo_S , "
                   "k.STKName , k.STKDscp , k.Unit From (") +
    kAllItemsSelect;
const QString kNamedItemsGroup =
    QStringLiteral(" Group by SuppNo , STKNo ) a Left Join Supp p On p.SuppNo = a.SuppNo "
                   "Left Join STK k On k.STKNo = a.STKNo Order by a.SuppNo , a.STKNo");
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
    ItemInfo info;
    bool named = false; // info came with the totals
};

struct SupplierTotal {
    QString suppNo;
    Decimal4 amount;
    double qty = 0;
    QString name;
    bool named = false; // name came with the totals
    QList<ItemTotal> items;
};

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

bool comparesCodesExactly() {
    const QString provider = gCnn->provider();
    return provider.startsWith(QLatin1String("SQLite")) || provider.startsWith(QLatin1String("PostgreSQL"));
}

// Items of one supplier as the per-supplier statement gives them.
QList<ItemTotal> readSupplierItems(const QString& w, const QString& suppNo) {
    gvSQL = kItemSelect + w + kItemSupp + QuotStr(suppNo) + kItemGroup;
    QList<ItemTotal> items;
    auto rs = gCnn->execute(gvSQL);
    for (; !rs->eof(); rs->moveNext())
        items.append({rs->text(QStringLiteral("STKNo")),
                      rs->text(QStringLiteral("SumInAmt")),
                      rs->text(QStringLiteral("SumInQty")),
                      {}});
    return items;
}

// The supplier totals in one statement; their items follow one statement per
// supplier, which reads right however the database compares codes.
QList<SupplierTotal> readPerSupplier(const QString& w) {
    gvSQL = kSuppSelect + w + kSuppGroup;
    QList<SupplierTotal> suppliers;
    auto rs = gCnn->execute(gvSQL);
    for (; !rs->eof(); rs->moveNext()) {
        SupplierTotal s;
        s.suppNo = rs->text(QStringLiteral("SuppNo"));
        s.amount = Decimal4::fromText(rs->text(QStringLiteral("TAmt")));
        s.qty = text::Val(rs->text(QStringLiteral("TQty")));
        suppliers.append(s);
    }
    return suppliers;
}

// One pass over the lines for the item totals of every supplier, the names
// joined in where the database allows (else looked up one by one).
//
// A supplier's totals are the exact sum of its item totals in Decimal4. The
// amount and quantity columns hold four decimal places, so every item total
// read to four places is exact, and so is their sum: the very number the
// database's own per-supplier sum gives when read to four places (exactly on
// PostgreSQL; within far less than half the fourth place for SQLite's floating
// sums at any amount a business has).
QList<SupplierTotal> readInOnePass(const QString& w) {
    std::shared_ptr<sql::Recordset> rs;
    bool joined = true;
    try {
        gvSQL = kNamedItemsSelect + w + kNamedItemsGroup;
        rs = gCnn->execute(gvSQL);
    } catch (...) {
        // a lost connection is the query's own failure: reported once, never
        // hidden by a second statement on a connection opened anew
        if (gCnn->isBroken()) throw;
        // master tables that cannot be joined: their lookups report why
        joined = false;
        gvSQL = kAllItemsSelect + w + kAllItemsGroup;
        rs = gCnn->execute(gvSQL);
    }
    QList<SupplierTotal> suppliers;
    Decimal4 qty;
    bool lastSuppNull = false, lastStkNull = false;
    auto closeSupplier = [&] {
        if (!suppliers.isEmpty()) suppliers.last().qty = qty.toDouble();
        qty = {};
    };
    for (; !rs->eof(); rs->moveNext()) {
        const sql::Field supp = rs->field(NSuppNo);
        const sql::Field stk = rs->field(NStkNo);
        const QString suppNo = supp.text();
        if (suppliers.isEmpty() || suppliers.last().suppNo != suppNo || lastSuppNull != supp.isNull()) {
            closeSupplier();
            SupplierTotal s;
            s.suppNo = suppNo;
            s.named = joined && plainCode(suppNo);
            if (s.named) s.name = rs->text(NSuppName);
            suppliers.append(std::move(s));
            lastSuppNull = supp.isNull();
        } else if (const QList<ItemTotal>& items = suppliers.last().items;
                   !items.isEmpty() && items.last().stkNo == stk.text() && lastStkNull == stk.isNull()) {
            // a code held twice in a master table: its lookup decides
            suppliers.last().named = false;
            suppliers.last().items.last().named = false;
            continue;
        }
        lastStkNull = stk.isNull();
        SupplierTotal& s = suppliers.last();
        ItemTotal item{stk.text(), rs->text(NAmt), rs->text(NQty), {}};
        item.named = joined && plainCode(item.stkNo);
        if (item.named)
            item.info = {rs->text(NStkName), rs->text(NStkDscp), rs->text(NSuppStkNo), rs->text(NUnit)};
        s.amount += Decimal4::fromText(item.amountText);
        qty += Decimal4::fromText(item.qtyText);
        s.items.append(std::move(item));
    }
    closeSupplier();
    return suppliers;
}

QString unitPrice(const QString& amountText, const QString& qtyText, double qty) {
    if (qty == 0) return QStringLiteral("0");
    const Decimal4 amount = Decimal4::fromText(amountText);
    const Decimal4 quantity = Decimal4::fromText(qtyText);
    if (!quantity.isZero()) return FormatNumber(amount.quotientFloorCents(quantity), gvAmtFmt);
    // a quantity too small for four places
    return FormatNumber(std::floor(text::Val(amountText) * 100 / qty) / 100, gvAmtFmt);
}

// The amount of an item line. Servers keep amounts that are no number at all
// (PostgreSQL's numeric 'NaN', SQLite's 9e999 read as infinity); a total built
// on one would be wrong, so such a line is a failure naming where it is. Every
// supplier total that is no number has such a line.
Decimal4 lineAmount(const QString& text, const QString& suppNo, const QString& stkNo) {
    const QString t = text.trimmed().toLower();
    if (t.contains(QLatin1String("nan")) || t.contains(QLatin1String("inf")))
        throw Failure(FailNo::TypeMismatch, QStringLiteral("進貨金額不是有效的數字 (%1)：廠商 %2 料號 %3")
                                                .arg(text.trimmed(), suppNo.trimmed(), stkNo.trimmed()));
    return Decimal4::fromText(text);
}

int addRow(Grid& g) {
    const int r = g.rows();
    g.setRows(r + 1);
    return r;
}

} // namespace

void prepareResultGrid(Grid& fgList) {
    fgList.setCols(9);
    fgList.setFixedCols(0);
    fgList.setRows(1);
    fgList.setFormatString(kResultHeader);
    fgList.setRows(1);
    fgList.autoSize(0, fgList.cols() - 1);
}

QString purchaseCondition(const PurchaseCriteria& c) {
    const QString start = DBDateSave(c.dateB);
    const QString end = DBDateSave(c.dateE);
    QString w = QStringLiteral(" Where 1 = 1");
    if (filled(c.dateB)) w += QStringLiteral("   and SInDate >= ") + QuotDate(start);
    if (filled(c.dateE)) w += QStringLiteral("   and SInDate < ") + QuotDate(dayAfter(end));
    if (filled(c.glcom1)) w += QStringLiteral("   and DeptNo  >= ") + QuotText(c.glcom1);
    if (filled(c.glcom2)) w += QStringLiteral("   and DeptNo   <= ") + QuotText(c.glcom2);
    if (filled(c.suppNo1)) w += QStringLiteral("   and SuppNo  >= ") + QuotText(c.suppNo1);
    if (filled(c.suppNo2)) w += QStringLiteral("   and  SuppNo    <= ") + QuotText(c.suppNo2);
    return w;
}

QString QryData(const PurchaseCriteria& c, Grid& fgList, QueryPlan plan, QueryPlan* used) {
    dlg::BusyPointer busy;
    const bool redraw = fgList.redraw();
    fgList.setRedraw(false);
    QString result;
    try {
        fgList.setRows(1);
        if (!periodGiven(c)) {
            gvPrompt = kMsgNoPeriod;
            dlg::MsgBox(gvPrompt, dlg::Icon::Error);
            fgList.setRedraw(redraw);
            return {};
        }
        const QString w = purchaseCondition(c);
        const bool onePass =
            plan == QueryPlan::Combined || (plan == QueryPlan::Auto && comparesCodesExactly());
        QList<SupplierTotal> suppliers = onePass ? readInOnePass(w) : readPerSupplier(w);
        if (suppliers.isEmpty()) {
            fgList.setRedraw(redraw);
            return {};
        }
        if (used) *used = onePass ? QueryPlan::Combined : QueryPlan::PerSupplier;

        Names names;
        Decimal4 grandTotal;
        for (SupplierTotal& s : suppliers) {
            const QString suppName = s.named ? s.name : names.supplier(s.suppNo);
            // A code the statements would not find under its own text takes
            // its items from the per-supplier statement, as on any database.
            if (!onePass || !plainCode(s.suppNo)) s.items = readSupplierItems(w, s.suppNo);
            const QList<ItemTotal>& items = s.items;
            if (items.isEmpty()) continue;

            int r = addRow(fgList);
            fgList.setTextMatrix(r, ColSuppNo, s.suppNo);
            fgList.setTextMatrix(r, ColSuppName, suppName);
            fgList.setRowData(r, kStartMark);
            for (const ItemTotal& line : items) {
                const Decimal4 amount = lineAmount(line.amountText, s.suppNo, line.stkNo);
                const double qty = text::Val(line.qtyText);
                const ItemInfo& item = line.named ? line.info : names.item(line.stkNo);
                r = addRow(fgList);
                fgList.setTextMatrix(r, ColSuppStkNo, item.suppStkNo);
                fgList.setTextMatrix(r, ColStkNo, line.stkNo);
                fgList.setTextMatrix(r, ColStkName, item.name + item.dscp);
                fgList.setTextMatrix(r, ColUnit, item.unit);
                fgList.setTextMatrix(r, ColPrice, unitPrice(line.amountText, line.qtyText, qty));
                fgList.setTextMatrix(r, ColQty, plainNumber(qty));
                fgList.setTextMatrix(r, ColAmt, FormatNumber(amount, gvAmtFmt));
            }
            r = addRow(fgList);
            fgList.setTextMatrix(r, ColStkNo, kTotalLabel);
            fgList.setTextMatrix(r, ColQty, plainNumber(s.qty));
            fgList.setTextMatrix(r, ColAmt, FormatNumber(s.amount, gvAmtFmt));
            grandTotal += s.amount;
        }
        result = FormatNumber(grandTotal, gvAmtFmt);
        fgList.autoSize(0, fgList.cols() - 1);
    } catch (...) {
        WriteErr(QStringLiteral("fmMTL630_QryData"));
        result.clear();
    }
    fgList.setRedraw(redraw);
    return result;
}
