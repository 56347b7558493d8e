#pragma once

#include "platform/core/decimal.h"

#include <QColor>
#include <QString>
#include <QVariant>

#include <optional>

class GridTable;

// Wage rules shared by the payroll programs. Amounts are Decimal4 from the
// database to the result; rounding to cents is half up on the exact value.

// A wage item request, partly filled in by the caller.
struct PItemRec {
    QString PerNo;    // in
    QString WageNo;   // in
    QString WageName; // out
    QString PUnit;    // out
    Decimal4 Price;   // in: proposed price (0 for none); out: the item's price
    QString PayYM;    // in: YYMM, a fifth character may choose the price change
    QString Remark;   // out
};

bool GetPItem(PItemRec& rec);
bool GetPItemByAddPay(PItemRec& rec);
// priceBasis "M", "D" or "H". The pay is left unchanged on false.
bool CalWage(const QString& perNo, const QString& priceBasis, Decimal4& pay, const QString& payYM = {},
             bool accPay = false);
bool CalAddPay(const QString& perNo, const QString& priceBasis, Decimal4& pay, const QString& payYM = {},
               bool accPay = false);
// Days counted for the month of a YYMM pay period; 0 on failure.
int GetMonthDay(const QString& payYM);
// Hours between two clock times in whole half hours.
bool CompHour(const QVariant& start, const QVariant& end, double& hours);
bool IsHoliday(const QVariant& date);
// Colours the rows whose date (display form) falls on a weekend; row -1: every data row.
bool HL_FG_Date(GridTable& grid, int dateCol, int row = -1, const QColor& color = QColor(Qt::red));

// R2: numerator / denominator rounded half up to cents (floor(x*100+0.5)/100),
// computed exactly. Throws Failure on a zero denominator or overflow.
Decimal4 roundCentsOfRatio(__int128 numerator, __int128 denominator);
