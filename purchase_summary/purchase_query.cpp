#include "purchase_summary/purchase_query.h"

#include "app/globals.h"
#include "app/logs.h"
#include "business/lookups.h"
#include "dates/dates.h"
#include "db/literals.h"
#include "platform/database.h"
#include "platform/decimal.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/text.h"

#include <QHash>

#include <cmath>

namespace {

const QString kSuppSelect =
    QStringLiteral("Select SuppNO , Sum(InQty) as TQty , Sum(InAmt) as TAmt From Sin ");
const QString kSuppGroup = QStringLiteral(" Group by SuppNO") + QStringLiteral(" Order by SuppNo ");
const QString kItemSelect =
    QStringLiteral("Select STKNo , Sum(InQty) as SumInQty , sum(InAmt) as SumInAmt from Sin ");
const QString kItemSupp = QStringLiteral(" And Suppno =");
const QString kItemGroup = QStringLiteral(" Group by STKNo ") + QStringLiteral(" Order by STKNo");
const QString kEndOfDay = QStringLiteral(" 23:59:59");

bool filled(const QString& field) {
    return !field.trimmed().isEmpty();
}

struct ItemInfo {
    QString name, dscp, suppStkNo, unit;
};

// Item lookups repeat across suppliers; nothing writes STK while the query
// runs, so one lookup per item and run gives the same texts.
class ItemNames {
public:
    ItemInfo get(const QString& stkNo) {
        if (auto it = cache_.constFind(stkNo); it != cache_.constEnd()) return *it;
        ItemInfo info;
        QString price;
        if (!GetSTKDscp(stkNo, info.name, info.dscp, info.suppStkNo, &info.unit, &price)) return {};
        cache_.insert(stkNo, info);
        return info;
    }

private:
    QHash<QString, ItemInfo> cache_;
};

QString unitPrice(const QString& amountText, const QString& qtyText, double qty) {
    if (qty == 0) return QStringLiteral("0");
    const Decimal4 amount = Decimal4::fromText(amountText);
    const Decimal4 quantity = Decimal4::fromText(qtyText);
    if (!quantity.isZero()) return FormatNumber(amount.quotientFloorCents(quantity), gvAmtFmt);
    // a quantity too small for four places
    return FormatNumber(std::floor(text::Val(amountText) * 100 / qty) / 100, gvAmtFmt);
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
    if (filled(c.dateE))
        w += QStringLiteral("   and SInDate <= ") + QuotDate(end.isEmpty() ? QString() : end + kEndOfDay);
    if (filled(c.glcom1)) w += QStringLiteral("   and DeptNo  >= ") + QuotText(c.glcom1);
    if (filled(c.glcom2)) w += QStringLiteral("   and DeptNo   <= ") + QuotText(c.glcom2);
    if (filled(c.suppNo1)) w += QStringLiteral("   and SuppNo  >= ") + QuotText(c.suppNo1);
    if (filled(c.suppNo2)) w += QStringLiteral("   and  SuppNo    <= ") + QuotText(c.suppNo2);
    return w;
}

QString QryData(const PurchaseCriteria& c, Grid& fgList) {
    dlg::BusyPointer busy;
    const bool redraw = fgList.redraw();
    fgList.setRedraw(false);
    QString result;
    try {
        fgList.setRows(1);
        if (c.dateB.isEmpty() || c.dateE.isEmpty()) {
            gvPrompt = kMsgNoPeriod;
            dlg::MsgBox(gvPrompt, dlg::Icon::Error);
            fgList.setRedraw(redraw);
            return {};
        }
        const QString w = PurchaseCondition(c);
        gvSQL = kSuppSelect + w + kSuppGroup;
        auto suppliers = gCnn->execute(gvSQL);
        if (suppliers->eof()) {
            fgList.setRedraw(redraw);
            return {};
        }

        Decimal4 grandTotal;
        ItemNames items;
        for (; !suppliers->eof(); suppliers->moveNext()) {
            const QString suppNo = suppliers->text(QStringLiteral("SuppNo"));
            const Decimal4 suppAmount = Decimal4::fromText(suppliers->text(QStringLiteral("TAmt")));
            const double suppQty = text::Val(suppliers->text(QStringLiteral("TQty")));
            QString suppName;
            if (!GetSuppName(suppNo, suppName)) suppName.clear();

            gvSQL = kItemSelect + w + kItemSupp + QuotStr(suppNo) + kItemGroup;
            auto lines = gCnn->execute(gvSQL);
            if (lines->eof()) continue;

            int r = addRow(fgList);
            fgList.setTextMatrix(r, ColSuppNo, suppNo);
            fgList.setTextMatrix(r, ColSuppName, suppName);
            fgList.setRowData(r, kStartMark);

            for (; !lines->eof(); lines->moveNext()) {
                const QString stkNo = lines->text(QStringLiteral("STKNo"));
                const QString amountText = lines->text(QStringLiteral("SumInAmt"));
                const QString qtyText = lines->text(QStringLiteral("SumInQty"));
                const double qty = text::Val(qtyText);
                const ItemInfo item = items.get(stkNo);
                r = addRow(fgList);
                fgList.setTextMatrix(r, ColSuppStkNo, item.suppStkNo);
                fgList.setTextMatrix(r, ColStkNo, stkNo);
                fgList.setTextMatrix(r, ColStkName, item.name + item.dscp);
                fgList.setTextMatrix(r, ColUnit, item.unit);
                fgList.setTextMatrix(r, ColPrice, unitPrice(amountText, qtyText, qty));
                fgList.setTextMatrix(r, ColQty, PlainNumber(qty));
                fgList.setTextMatrix(r, ColAmt, FormatNumber(Decimal4::fromText(amountText), gvAmtFmt));
            }

            r = addRow(fgList);
            fgList.setTextMatrix(r, ColStkNo, kTotalLabel);
            fgList.setTextMatrix(r, ColQty, PlainNumber(suppQty));
            fgList.setTextMatrix(r, ColAmt, FormatNumber(suppAmount, gvAmtFmt));
            grandTotal += suppAmount;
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
