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
const QString kAllItemNames = QStringLiteral("Select STKNo , STKNo_S , STKName , STKDscp , Unit From STK ");
const QString kAllSuppNames = QStringLiteral("Select SuppNo , SuppName From Supp ");
// Below this many codes single lookups cost less than reading a whole table.
constexpr qsizetype kBulkLookupFrom = 64;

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

struct ItemInfo {
    QString name, dscp, suppStkNo, unit;
};

struct SupplierTotal {
    QString suppNo;
    Decimal4 amount;
    double qty = 0;
};

struct ItemTotal {
    QString stkNo, amountText, qtyText;
};

// The names the lookups give, read once per run: nothing writes the master
// tables while the query runs. With many codes the whole table is read in one
// statement; a code found twice there, or a table that cannot be read that
// way, goes through the single lookup, which also reports its failures.
class Names {
public:
    void preloadItems(qsizetype codes) {
        if (codes < kBulkLookupFrom) return;
        try {
            auto rs = gCnn->execute(kAllItemNames);
            for (; !rs->eof(); rs->moveNext()) {
                if (rs->field(QStringLiteral("STKNo")).isNull()) continue;
                const QString key = rs->text(QStringLiteral("STKNo"));
                if (items_.contains(key)) {
                    doubtfulItems_.insert(key);
                    continue;
                }
                items_.insert(key, {rs->text(QStringLiteral("STKName")), rs->text(QStringLiteral("STKDscp")),
                                    rs->text(QStringLiteral("STKNo_S")), rs->text(QStringLiteral("Unit"))});
            }
            itemsComplete_ = true;
        } catch (...) {
            items_.clear();
        }
    }

    void preloadSuppliers(qsizetype codes) {
        if (codes < kBulkLookupFrom) return;
        try {
            auto rs = gCnn->execute(kAllSuppNames);
            for (; !rs->eof(); rs->moveNext()) {
                if (rs->field(QStringLiteral("SuppNo")).isNull()) continue;
                const QString key = rs->text(QStringLiteral("SuppNo"));
                if (suppliers_.contains(key))
                    doubtfulSuppliers_.insert(key);
                else
                    suppliers_.insert(key, rs->text(QStringLiteral("SuppName")));
            }
            suppliersComplete_ = true;
        } catch (...) {
            suppliers_.clear();
        }
    }

    ItemInfo item(const QString& stkNo) {
        // the lookup quotes the code trimmed
        const QString key = stkNo.trimmed();
        if (itemsComplete_ && !doubtfulItems_.contains(key)) return items_.value(key);
        if (auto it = looked_.constFind(key); it != looked_.constEnd()) return *it;
        ItemInfo info;
        QString price;
        if (!GetSTKDscp(stkNo, info.name, info.dscp, info.suppStkNo, &info.unit, &price)) return {};
        looked_.insert(key, info);
        return info;
    }

    QString supplier(const QString& suppNo) {
        const QString key = suppNo.trimmed();
        if (suppliersComplete_ && !doubtfulSuppliers_.contains(key)) return suppliers_.value(key);
        QString name;
        return GetSuppName(suppNo, name) ? name : QString();
    }

private:
    QHash<QString, ItemInfo> items_, looked_;
    QHash<QString, QString> suppliers_;
    QSet<QString> doubtfulItems_, doubtfulSuppliers_;
    bool itemsComplete_ = false, suppliersComplete_ = false;
};

bool comparesCodesExactly() {
    const QString provider = gCnn->provider();
    return provider.startsWith(QLatin1String("SQLite")) || provider.startsWith(QLatin1String("PostgreSQL"));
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

void PrepareResultGrid(Grid& fgList) {
    fgList.setCols(9);
    fgList.setFixedCols(0);
    fgList.setRows(1);
    fgList.setFormatString(kResultHeader);
    fgList.setRows(1);
    fgList.autoSize(0, fgList.cols() - 1);
}

QString PurchaseCondition(const PurchaseCriteria& c) {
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
        if (!PeriodGiven(c)) {
            gvPrompt = kMsgNoPeriod;
            dlg::MsgBox(gvPrompt, dlg::Icon::Error);
            fgList.setRedraw(redraw);
            return {};
        }
        const QString w = PurchaseCondition(c);
        gvSQL = kSuppSelect + w + kSuppGroup;
        QList<SupplierTotal> suppliers;
        {
            auto rs = gCnn->execute(gvSQL);
            for (; !rs->eof(); rs->moveNext())
                suppliers.append({rs->text(QStringLiteral("SuppNo")),
                                  Decimal4::fromText(rs->text(QStringLiteral("TAmt"))),
                                  text::Val(rs->text(QStringLiteral("TQty")))});
        }
        if (suppliers.isEmpty()) {
            fgList.setRedraw(redraw);
            return {};
        }

        bool combined = plan == QueryPlan::Combined || (plan == QueryPlan::Auto && comparesCodesExactly());
        for (const SupplierTotal& s : suppliers)
            combined = combined && !s.suppNo.isEmpty() && s.suppNo == s.suppNo.trimmed();
        if (used) *used = combined ? QueryPlan::Combined : QueryPlan::PerSupplier;

        QHash<QString, QList<ItemTotal>> itemsOf;
        qsizetype itemCount = 0;
        if (combined) {
            gvSQL = kAllItemsSelect + w + kAllItemsGroup;
            auto rs = gCnn->execute(gvSQL);
            for (; !rs->eof(); rs->moveNext()) {
                itemsOf[rs->text(QStringLiteral("SuppNo"))].append({rs->text(QStringLiteral("STKNo")),
                                                                    rs->text(QStringLiteral("SumInAmt")),
                                                                    rs->text(QStringLiteral("SumInQty"))});
                ++itemCount;
            }
        }

        Names names;
        if (combined) {
            names.preloadSuppliers(suppliers.size());
            names.preloadItems(itemCount);
        }
        Decimal4 grandTotal;
        for (const SupplierTotal& s : suppliers) {
            const QString suppName = names.supplier(s.suppNo);
            QList<ItemTotal> items;
            if (combined) {
                items = itemsOf.value(s.suppNo);
            } else {
                gvSQL = kItemSelect + w + kItemSupp + QuotStr(s.suppNo) + kItemGroup;
                auto rs = gCnn->execute(gvSQL);
                for (; !rs->eof(); rs->moveNext())
                    items.append({rs->text(QStringLiteral("STKNo")), rs->text(QStringLiteral("SumInAmt")),
                                  rs->text(QStringLiteral("SumInQty"))});
            }
            if (items.isEmpty()) continue;

            int r = addRow(fgList);
            fgList.setTextMatrix(r, ColSuppNo, s.suppNo);
            fgList.setTextMatrix(r, ColSuppName, suppName);
            fgList.setRowData(r, kStartMark);
            for (const ItemTotal& line : items) {
                const Decimal4 amount = lineAmount(line.amountText, s.suppNo, line.stkNo);
                const double qty = text::Val(line.qtyText);
                const ItemInfo item = names.item(line.stkNo);
                r = addRow(fgList);
                fgList.setTextMatrix(r, ColSuppStkNo, item.suppStkNo);
                fgList.setTextMatrix(r, ColStkNo, line.stkNo);
                fgList.setTextMatrix(r, ColStkName, item.name + item.dscp);
                fgList.setTextMatrix(r, ColUnit, item.unit);
                fgList.setTextMatrix(r, ColPrice, unitPrice(line.amountText, line.qtyText, qty));
                fgList.setTextMatrix(r, ColQty, PlainNumber(qty));
                fgList.setTextMatrix(r, ColAmt, FormatNumber(amount, gvAmtFmt));
            }
            r = addRow(fgList);
            fgList.setTextMatrix(r, ColStkNo, kTotalLabel);
            fgList.setTextMatrix(r, ColQty, PlainNumber(s.qty));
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
