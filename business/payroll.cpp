/*
 * Computes staff pay on a monthly, daily or hourly basis from PSTAFF rows and the price of a wage
 * item from PItem rows, plus helpers for a period's day count, worked hours and weekend
 * highlighting in a grid. Amounts stay in Decimal4 units: products go through 128-bit
 * intermediates with an overflow check, and every division goes through roundCentsOfRatio, which
 * rounds the exact quotient to cents. getPItem reads and closes its PItem row, may call CalWage or
 * CalAddPay for a base price, then applies a change ratio; calWage takes its day count from
 * GetMonthDay. Every statement runs through run on gCnn, and every public function except
 * roundCentsOfRatio catches all exceptions, logs them with WriteErr under a fixed label and
 * returns false or 0.
 */
#include "business/payroll.h"

#include "app/globals.h"
#include "app/logs.h"
#include "dates/dates.h"
#include "db/literals.h"
#include "db/params.h"
#include "platform/core/failure.h"
#include "platform/core/text.h"
#include "platform/database/database.h"
#include "platform/document/grid_table.h"

#include <QDate>
#include <QGuiApplication>
#include <QPalette>
#include <QTime>

#include <cmath>
#include <limits>

namespace {

using i128 = __int128;

const QString kLabelPItem = QStringLiteral("bmNUVA_GetPItem");
const QString kLabelCalWage = QStringLiteral("bmNUVA_CalWage");

const QString kSelectPItem = QStringLiteral("Select * from PItem ");
const QString kSelectStaffWage =
    QStringLiteral("Select WageType, basWage ,ACCPAY , AddPay , WorkHour ,HourPay , AccPay From PSTAFF ");
const QString kSelectStaffAddPay =
    QStringLiteral("Select WageType, basWage , AccPay, AddPay , WorkHour ,HourPay , AccPay From PSTAFF ");

[[noreturn]] void divisionByZero() {
    throw Failure(11, QStringLiteral("Division by zero"));
}

// Stores the statement in gvSQL before the connection check, so gvSQL names the statement even
// when it never ran; a null gCnn throws Failure 3704, which the callers' catch blocks log.
std::shared_ptr<sql::Recordset> run(const QString& statement) {
    gvSQL = statement;
    if (!gCnn) throw Failure(3704, QStringLiteral("Operation is not allowed when the object is closed."));
    return gCnn->execute(gvSQL);
}

// Currency and number columns: the leading number of their text, exactly.
Decimal4 money(const sql::Recordset& rs, const QString& column) {
    return Decimal4::fromText(rs.text(column));
}

// Narrows a 128-bit result to the 64-bit unit count, throwing an Overflow Failure instead of
// wrapping.
std::int64_t toUnits(i128 v) {
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
        throw Failure(FailNo::Overflow, QStringLiteral("Overflow"));
    return static_cast<std::int64_t>(v);
}

// a × b of two four-place values, rounded half away from zero to four places.
Decimal4 times(Decimal4 a, Decimal4 b) {
    // p carries the scale twice (value × kScale²), so one division by kScale after adding or
    // subtracting s/2 rounds half away from zero: 0.0003 × 0.5 gives 0.0002, and -0.0003 × 0.5
    // gives -0.0002.
    const i128 p = i128(a.units()) * b.units();
    const i128 s = Decimal4::kScale;
    const i128 q = (p >= 0 ? p + s / 2 : p - s / 2) / s;
    return Decimal4::fromUnits(toUnits(q));
}

// A whole-number multiple needs no rounding, only the overflow check.
Decimal4 times(Decimal4 a, std::int64_t n) {
    return Decimal4::fromUnits(toUnits(i128(a.units()) * n));
}

bool calWage(const QString& perNo, const QString& basis, Decimal4& pay, const QString& payYM, bool accPay,
             bool addPayOnly) {
    try {
        // GetMonthDay returns 0 on its own failure; any conversion below that divides by D then
        // throws, so the call returns false.
        const int d = GetMonthDay(payYM);
        auto rs = run((addPayOnly ? kSelectStaffAddPay : kSelectStaffWage) +
                      QStringLiteral(" Where PerNo = ") + QuotStr(perNo));
        // No staff row: false, and pay is not written.
        if (rs->eof()) return false;
        // With accPay the base is AccPay and the added pay counts as zero, so a CalAddPay call
        // with accPay set prices from a zero AddPay.
        const Decimal4 b =
            accPay ? money(*rs, QStringLiteral("AccPay")) : money(*rs, QStringLiteral("basWage"));
        const Decimal4 a = accPay ? Decimal4() : money(*rs, QStringLiteral("AddPay"));
        // CalAddPay ignores the row's WageType and always uses the A05 rule, which converts
        // AddPay.
        const QString scheme = addPayOnly ? QStringLiteral("A05") : rs->text(QStringLiteral("WageType"));
        const Decimal4 w = money(*rs, QStringLiteral("WorkHour"));
        const Decimal4 p = money(*rs, QStringLiteral("HourPay"));
        rs->close();
        // A zero WorkHour falls back to 8 hours only for the divisions; A04 multiplies by the
        // stored w, so a zero there gives zero pay.
        const Decimal4 wHour = w.isZero() ? Decimal4::fromUnits(8 * Decimal4::kScale) : w;
        const i128 scale = Decimal4::kScale;

        // x / D, x / (D × W) and x / W with x and W carrying four places.
        auto perDay = [&](Decimal4 x) { return roundCentsOfRatio(x.units(), i128(d) * scale); };
        // Example: a base of 31000 with D = 31 and W = 8 gives 1000.00 per day and 31000 / 248 =
        // 125.00 per hour.
        auto perHourOfMonth = [&](Decimal4 x) {
            return roundCentsOfRatio(x.units(), i128(d) * wHour.units());
        };

        // Stays empty when the basis or the scheme matches no branch; pay is then not written, yet
        // the call still returns true.
        std::optional<Decimal4> result;
        const bool m = basis == QLatin1String("M"), dd = basis == QLatin1String("D"),
                   h = basis == QLatin1String("H");
        if (scheme == QLatin1String("A01") || scheme == QLatin1String("A02")) {
            if (m) result = b;
            if (dd) result = perDay(b);
            if (h) result = perHourOfMonth(b);
        } else if (scheme == QLatin1String("A03")) {
            // A03 holds a daily rate: the month is rate × D, the hour is rate / W rounded to
            // cents.
            if (m) result = times(b, d);
            if (dd) result = b;
            if (h) result = roundCentsOfRatio(b.units(), wHour.units());
        } else if (scheme == QLatin1String("A04")) {
            // A04 holds the hourly rate HourPay: the day is rate × WorkHour, the month rate × D ×
            // WorkHour, each product rounded to four places; for example 150.5 × 30 × 8 = 36120.
            if (m) result = times(times(p, d), w);
            if (dd) result = times(p, w);
            if (h) result = p;
        } else if (scheme == QLatin1String("A05")) {
            if (m) result = a;
            if (dd) result = perDay(a);
            if (h) result = perHourOfMonth(a);
        }
        if (result) pay = *result;
        return true;
    } catch (...) {
        WriteErr(kLabelCalWage);
        return false;
    }
}

bool getPItem(PItemRec& rec, bool byAddPay) {
    try {
        auto rs = run(kSelectPItem + QStringLiteral(" Where WageNo = ") + QuotStr(rec.WageNo));
        if (rs->eof()) return false;
        rec.WageName = rs->text(QStringLiteral("WageName"));
        rec.PUnit = rs->text(QStringLiteral("PUnit"));
        rec.Remark = rs->text(QStringLiteral("Remark"));
        const QString refPrice = rs->text(QStringLiteral("RefPrice"));
        const Decimal4 pPrice = money(*rs, QStringLiteral("PPrice"));
        const QString pYes = rs->text(QStringLiteral("PYes"));
        // The change columns are read now: the wage call below runs statements of its own.
        Decimal4 chgM[5], chgD[5];
        // Index 0 is unused, so change numbers 1 to 4 index the arrays directly.
        for (int n = 1; n <= 4; ++n) {
            chgM[n] = money(*rs, QStringLiteral("PChgM%1").arg(n));
            chgD[n] = money(*rs, QStringLiteral("PChgD%1").arg(n));
        }
        rs->close();

        Decimal4 base;
        // A RefPrice of M, H or D prices the item from the staff wage on that basis; base starts
        // at zero and stays zero if the wage call fails, because its result is ignored and pay is
        // only written on success.
        if (refPrice == QLatin1String("M") || refPrice == QLatin1String("H") ||
            refPrice == QLatin1String("D")) {
            // A WageNo starting with B or C, in either case, selects the AccPay base instead of
            // basWage.
            const QChar first = rec.WageNo.isEmpty() ? QChar() : rec.WageNo[0].toUpper();
            const bool accPay = first == QLatin1Char('B') || first == QLatin1Char('C');
            if (byAddPay)
                CalAddPay(rec.PerNo, refPrice, base, rec.PayYM, accPay);
            else
                CalWage(rec.PerNo, refPrice, base, rec.PayYM, accPay);
        } else if (!byAddPay && !rec.Price.isZero()) {
            base = rec.Price;
        } else {
            base = pPrice;
        }

        Decimal4 price = base;
        // A PYes starting with Y enables a change ratio: its second character picks change 1 to 4,
        // otherwise the fifth character of PayYM does; any other character, or none, keeps the
        // base price.
        if (pYes.left(1).toUpper() == QLatin1String("Y")) {
            const QString change = pYes.size() >= 2 ? pYes.mid(1, 1) : rec.PayYM.mid(4, 1);
            const int n = change.size() == 1 ? change[0].unicode() - u'0' : 0;
            if (n >= 1 && n <= 4) {
                // A change whose divisor is 0 prices the item at 0.
                price = chgD[n].isZero() ? Decimal4()
                                         : roundCentsOfRatio(i128(base.units()) * chgM[n].units(),
                                                             i128(chgD[n].units()) * Decimal4::kScale);
            }
        }
        // Price is overwritten even when it held the caller's proposal.
        rec.Price = price;
        return true;
    } catch (...) {
        WriteErr(kLabelPItem);
        return false;
    }
}

// "hh:mm" (or "hh:mm:ss") text, a QTime or a QDateTime as minutes since midnight.
std::optional<int> minutesOf(const QVariant& value) {
    QTime t;
    if (value.typeId() == QMetaType::QTime)
        t = value.toTime();
    else if (value.typeId() == QMetaType::QDateTime)
        t = value.toDateTime().time();
    else {
        const QString s = value.toString().trimmed();
        // The H:m and H:m:s formats accept one or two digits per field; seconds are dropped, so
        // "8:30:59" gives 510.
        t = QTime::fromString(s, QStringLiteral("H:m"));
        if (!t.isValid()) t = QTime::fromString(s, QStringLiteral("H:m:s"));
        if (!t.isValid()) {
            // a date and a time of day, as a stored date-time text
            const qsizetype blank = s.indexOf(QLatin1Char(' '));
            // Only text whose part before the first space is a valid date is read this way.
            if (blank > 0 && isValidDate(s.left(blank))) {
                t = QTime::fromString(s.mid(blank + 1).trimmed(), QStringLiteral("H:m:s"));
                if (!t.isValid()) t = QTime::fromString(s.mid(blank + 1).trimmed(), QStringLiteral("H:m"));
            }
        }
    }
    if (!t.isValid()) return std::nullopt;
    return t.hour() * 60 + t.minute();
}

} // namespace

Decimal4 roundCentsOfRatio(i128 numerator, i128 denominator) {
    if (denominator == 0) divisionByZero();
    // Moving the sign into the numerator lets the floor correction below look only at the sign of
    // num.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    // floor((100 x + 0.5)) with x = n / d, i.e. floor((200 n + d) / (2 d))
    const i128 num = numerator * 200 + denominator;
    const i128 den = denominator * 2;
    i128 cents = num / den;
    // Integer division truncates toward zero, so a negative quotient with a remainder is stepped
    // down to a floor: n = -1, d = 3 gives -197 / 6 = -32, corrected to -33, so -0.33; n = -1, d =
    // 8 gives -192 / 16 = -12 exactly, so -0.125 becomes -0.12 (halves go up, not away from zero);
    // n = 1, d = 8 gives 208 / 16 = 13, so 0.13.
    if (num % den != 0 && num < 0) --cents;
    // Cents become four-place units by scaling with kScale / 100.
    return Decimal4::fromUnits(toUnits(cents * (Decimal4::kScale / 100)));
}

bool GetPItem(PItemRec& rec) {
    return getPItem(rec, false);
}

bool GetPItemByAddPay(PItemRec& rec) {
    return getPItem(rec, true);
}

bool CalWage(const QString& perNo, const QString& priceBasis, Decimal4& pay, const QString& payYM,
             bool accPay) {
    return calWage(perNo, priceBasis, pay, payYM, accPay, false);
}

bool CalAddPay(const QString& perNo, const QString& priceBasis, Decimal4& pay, const QString& payYM,
               bool accPay) {
    return calWage(perNo, priceBasis, pay, payYM, accPay, true);
}

int GetMonthDay(const QString& payYM) {
    try {
        // A row that exists counts, even with an empty value: that is a month of 0 days.
        static const QString kNoRow = QStringLiteral("\x01");
        QString stored = kNoRow;
        getParamValue(QStringLiteral("MonthDay"), stored);
        if (stored != kNoRow) {
            // text::Val reads the stored text as a number; non-finite values or values beyond ±1e6
            // throw Overflow, and the rest round to the nearest integer under the current rounding
            // mode (ties to even by default), so "30.5" gives 30.
            const double v = text::Val(stored);
            if (!std::isfinite(v) || std::fabs(v) > 1e6)
                throw Failure(FailNo::Overflow, QStringLiteral("Overflow"));
            return static_cast<int>(std::nearbyint(v));
        }
        // With no MonthDay row and no period, 30 days are assumed.
        if (payYM.isEmpty()) return 30;
        // Two-digit years: a Minguo year past 99 (2011 on) is read by its last two
        // digits, which gives the same month lengths until 2100.
        const bool minguo = gvCalendar.startsWith(QLatin1Char('C'), Qt::CaseInsensitive);
        // Only the first four characters count; a fifth character, such as the price change
        // choice, is ignored here.
        const QString yy = payYM.left(2), mm = payYM.mid(2, 2);
        bool okYear = false, okMonth = false;
        // Example: "2402" outside the C calendar is February 2024, which has 29 days.
        const int year = yy.toInt(&okYear) + (minguo ? 1911 : 2000);
        const int month = mm.toInt(&okMonth);
        // A malformed period throws, is logged, and the function returns 0.
        if (!okYear || !okMonth || yy.size() != 2 || mm.size() != 2 || month < 1 || month > 12)
            throw Failure(FailNo::TypeMismatch, QStringLiteral("計薪年月不正確: ") + payYM);
        return QDate(year, month, 1).daysInMonth();
    } catch (...) {
        WriteErr(QStringLiteral("bmNUVA_GetMonthDay"));
        return 0;
    }
}

bool CompHour(const QVariant& start, const QVariant& end, double& hours) {
    try {
        // Blank input returns false without logging; text that cannot be read as a time throws and
        // is logged.
        if (start.toString().trimmed().isEmpty() || end.toString().trimmed().isEmpty()) return false;
        const auto from = minutesOf(start), to = minutesOf(end);
        if (!from || !to) throw Failure(FailNo::TypeMismatch, QStringLiteral("時間不正確"));
        // midnight counts as no time given
        if (*from == 0 || *to == 0) return false;
        const int minutes = *to - *from;
        // Minutes are rounded down to whole half hours: 09:00 to 17:45 is 525 minutes, floor(17.5)
        // = 17, so 8.5 hours; an end before the start gives a negative count rounded down, so -45
        // minutes gives -1.0.
        hours = std::floor(minutes / 30.0) / 2.0;
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("bmNUVA_CompHour"));
        return false;
    }
}

bool IsHoliday(const QVariant& date) {
    try {
        QDate d;
        // An unreadable date counts as no holiday and is not logged; only Saturday and Sunday
        // count.
        if (!isValidDate(date, &d)) return false;
        return d.dayOfWeek() == Qt::Saturday || d.dayOfWeek() == Qt::Sunday;
    } catch (...) {
        WriteErr(QStringLiteral("bmNUVA_IsHoliday"));
        return false;
    }
}

bool HL_FG_Date(GridTable& grid, int dateCol, int row, const QColor& color) {
    try {
        // Any negative row covers every row from fixedRows to rows - 1.
        const int first = row >= 0 ? row : grid.fixedRows();
        const int last = row >= 0 ? row : grid.rows() - 1;
        const QColor windowText = QGuiApplication::palette().color(QPalette::WindowText);
        for (int r = first; r <= last; ++r) {
            // The cell text goes through DBDateSave before the date check, and rows whose result
            // is not a valid date keep their colours.
            const QString stored = DBDateSave(grid.textMatrix(r, dateCol));
            if (!isValidDate(stored)) continue;
            // Weekday rows are reset to the palette's WindowText in every non-fixed column, so a
            // row highlighted earlier loses its colour.
            const QColor use = IsHoliday(stored) ? color : windowText;
            for (int c = grid.fixedCols(); c < grid.cols(); ++c)
                grid.setCellForeColor(r, c, use);
        }
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("bmNUVA_HL_FG_Date"));
        return false;
    }
}
