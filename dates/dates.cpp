/*
 * Converts dates between the stored Gregorian form and the display styles named by gvCalendar and
 * gvDateSep, including Minguo years counted from 1911. isValidDate is the common gate: the
 * display, save and weekday functions turn their QVariant or text into a QDate through it, and
 * joinIfValid uses it to check Minguo input after the year is shifted. Display picks a fixed
 * layout by exact style name and otherwise falls back to formatPattern over gvCalendar. Saving
 * reads Minguo text by fixed character positions. Most public functions catch any exception, write
 * an error record and return empty text.
 */
#include "dates/dates.h"

#include "app/globals.h"
#include "app/logs.h"
#include "platform/core/program.h"
#include "platform/core/text.h"

#include <QRegularExpression>
#include <QTime>

namespace {

const QString kStyleGregorian = QStringLiteral("YYYY/MM/DD");
const QString kStyleMinguo = QStringLiteral("CC/MM/DD");

QDate today() {
    return program::Now().date();
}

// Minguo year with at least two digits, a minus sign before years before 1912.
QString minguoYear(const QDate& d) {
    // 1905 gives -6, shown "-06"; 2012 gives 101, three digits.
    const int y = d.year() - 1911;
    const QString digits = QStringLiteral("%1").arg(std::abs(y), 2, 10, QLatin1Char('0'));
    return y < 0 ? QLatin1Char('-') + digits : digits;
}

QString two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString yearDigits(const QDate& d, int width) {
    return QStringLiteral("%1").arg(d.year(), width, 10, QLatin1Char('0'));
}

// The year padded to at least two digits, then its last two: 2000 gives "00".
QString lastTwo(const QDate& d) {
    return yearDigits(d, 2).right(2);
}

// The fallback display: the pattern's YYYY, YY, MM and DD replaced, the rest kept.
QString formatPattern(const QDate& d, const QString& pattern) {
    QString out;
    // YYYY is tried before YY, so four year letters never read as two two-digit years. Year and
    // day letters match in either case, month letters only in upper case. Example: "DD.MM.YYYY" on
    // 2012-03-05 gives "05.03.2012".
    for (qsizetype i = 0; i < pattern.size();) {
        const QString rest = pattern.mid(i);
        if (rest.startsWith(QLatin1String("YYYY"), Qt::CaseInsensitive)) {
            out += yearDigits(d, 4);
            i += 4;
        } else if (rest.startsWith(QLatin1String("YY"), Qt::CaseInsensitive)) {
            out += lastTwo(d);
            i += 2;
        } else if (rest.startsWith(QLatin1String("MM"))) {
            out += two(d.month());
            i += 2;
        } else if (rest.startsWith(QLatin1String("DD"), Qt::CaseInsensitive)) {
            out += two(d.day());
            i += 2;
        } else {
            out += pattern[i];
            ++i;
        }
    }
    return out;
}

bool parseTime(const QString& s) {
    // Hours and minutes of one or two digits, with optional seconds and fraction; the QTime check
    // then turns away values such as "25:00".
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.\\d+)?)?$"));
    const auto m = re.match(s);
    if (!m.hasMatch()) return false;
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(),
                 m.captured(3).isEmpty() ? 0 : m.captured(3).toInt())
        .isValid();
}

// "YYYY/MM/DD" from a year number and the month and day texts; empty when no
// such day exists.
QString joinIfValid(int year, const QString& month, const QString& day) {
    const QString text = QString::number(year) + QLatin1Char('/') + month + QLatin1Char('/') + day;
    QDate d;
    // blanks trimmed off the typed text can leave a one-digit month or day;
    // the storage form has two digits all the same
    return isValidDate(text, &d) ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

// Minguo "CC/MM/DD" (two-digit year) or, since 2011, "CCC/MM/DD" to Gregorian.
QString minguoToGregorian(const QString& passed) {
    // The untrimmed length picks the form while the slices come from the trimmed text. Separators
    // are never checked, so "89x12x12" reads as 2000/12/12. Eight characters put the year at 0-1,
    // the month at 3-4 and the day at 6-7.
    const QString t = passed.trimmed();
    if (passed.size() == 8) {
        const int year = static_cast<int>(text::Val(t.left(2))) + 1911;
        return joinIfValid(year, t.mid(3, 2), t.right(2));
    }
    // Nine characters need exactly three leading digits, so "abc/12/13" gives empty while
    // "115/12/13" becomes 2026/12/13.
    if (passed.size() == 9) {
        qsizetype sep = 0;
        while (sep < t.size() && t[sep].isDigit())
            ++sep;
        if (sep != 3 || t.size() != 9) return {};
        const int year = t.left(3).toInt() + 1911;
        return joinIfValid(year, t.mid(4, 2), t.right(2));
    }
    return {};
}

} // namespace

bool isValidDate(const QVariant& value, QDate* date) {
    QDate d;
    switch (value.typeId()) {
    case QMetaType::QDate:
        d = value.toDate();
        break;
    case QMetaType::QDateTime:
        d = value.toDateTime().date();
        break;
    case QMetaType::QString: {
        // A year of one to four digits and "/" or "-" between parts; anything after a space or "T"
        // goes to parseTime, and "2000/2/9" passes with one-digit parts.
        static const QRegularExpression re(
            QStringLiteral("^(\\d{1,4})[/-](\\d{1,2})[/-](\\d{1,2})(?:[ T](.*))?$"));
        const auto m = re.match(value.toString().trimmed());
        if (!m.hasMatch()) return false;
        const QString time = m.captured(4).trimmed();
        if (!time.isEmpty() && !parseTime(time)) return false;
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        break;
    }
    default:
        return false;
    }
    // QDate rejects impossible days such as 2001/02/29, month 13 and year 0, so this one check
    // covers all three input types.
    if (!d.isValid()) return false;
    // date may be null when only the check is wanted.
    if (date) *date = d;
    return true;
}

QString DBDateDisp(const QVariant& value, const QString& style) {
    try {
        QDate d;
        if (!isValidDate(value, &d)) return {};
        // An explicit style wins over gvCalendar.
        const QString name = style.isEmpty() ? gvCalendar : style;
        const QString sep = gvDateSep;
        // CCMMDD, YYYY/MM and YYMMDD ignore gvDateSep; the other three fixed styles put it between
        // every part, so CC/MM/DD with "." shows 2010/12/31 as "99.12.31".
        if (name == QLatin1String("CCMMDD")) return minguoYear(d) + two(d.month()) + two(d.day());
        if (name == QLatin1String("YYYY/MM")) return yearDigits(d, 4) + QLatin1Char('/') + two(d.month());
        if (name == QLatin1String("YYMMDD")) return lastTwo(d) + two(d.month()) + two(d.day());
        if (name == kStyleMinguo) return minguoYear(d) + sep + two(d.month()) + sep + two(d.day());
        if (name == kStyleGregorian) return yearDigits(d, 4) + sep + two(d.month()) + sep + two(d.day());
        if (name == QLatin1String("YY/MM/DD")) return lastTwo(d) + sep + two(d.month()) + sep + two(d.day());
        // An unmatched name falls back to gvCalendar as a pattern, not to the style passed:
        // "whatever" with gvCalendar "DD-MM-YYYY" shows "05-03-2012".
        return formatPattern(d, gvCalendar);
    } catch (...) {
        WriteErr(QStringLiteral("DBDateDisp"));
        return {};
    }
}

// Not the locale's own date-and-time form: zh_TW's carries a day-period field
// that Qt 6.4 prints as a literal "B", and the locales disagree on the order
// of day and month where the site has chosen one.
QString dateTimeDisp(const QDateTime& when) {
    return DBDateDisp(when.date()) + QLatin1Char(' ') + when.time().toString(QStringLiteral("HH:mm:ss"));
}

QString DBDateSave(const QString& text) {
    try {
        const QString t = text.trimmed();
        // The raw text is passed so the Minguo reader's own trimming and length rules apply.
        if (gvCalendar == kStyleMinguo) return minguoToGregorian(text);
        // The length is checked on the untrimmed text, so " 2000/12/12" fails. The trimmed text is
        // returned as typed, so "2000-12-12" keeps its dashes.
        if (gvCalendar == kStyleGregorian) return text.size() == 10 && isValidDate(t) ? t : QString();
        // Other styles are taken as two-digit years of the 2000s: "99/12/31" saves as
        // "2099/12/31", while "1999/12/31" gets six year digits and fails the check.
        const QString withCentury = QStringLiteral("20") + t;
        return isValidDate(withCentury) ? withCentury : QString();
    } catch (...) {
        WriteErr(QStringLiteral("DBDateSave"));
        return {};
    }
}

QString dateAddSep(const QString& text) {
    try {
        // Only the current separator is looked for: with "-" set, "89/12/12" has none and is cut
        // as eight characters into "89/1-2/-12".
        if (text.contains(gvDateSep)) return text;
        const QString& s = gvDateSep;
        // Lengths 6, 7 and 8 read as year widths 2, 3 and 4 with two-character month and day; the
        // characters are not checked to be digits.
        switch (text.size()) {
        case 6:
            return text.left(2) + s + text.mid(2, 2) + s + text.mid(4, 2);
        case 7:
            return text.left(3) + s + text.mid(3, 2) + s + text.mid(5, 2);
        case 8:
            return text.left(4) + s + text.mid(4, 2) + s + text.mid(6, 2);
        default:
            return {};
        }
    } catch (...) {
        WriteErr(QStringLiteral("dateAddSep"));
        return {};
    }
}

QString ROCSDate(const std::optional<QDate>& date) {
    try {
        // Today comes from program::Now, which tests can fix to a chosen moment.
        const QDate d = date.value_or(today());
        return minguoYear(d) + two(d.month()) + two(d.day());
    } catch (...) {
        WriteErr(QStringLiteral("ROCSDate"));
        return {};
    }
}

QString ROCDate6(const std::optional<QDate>& date) {
    QDate d;
    QString out;
    try {
        d = date.value_or(today());
    } catch (...) {
        WriteErr(QStringLiteral("ROCDate6"));
    }
    // Gives the same text as ROCSDate; an invalid date gives empty.
    if (!d.isValid()) return out;
    try {
        out = minguoYear(d);
    } catch (...) {
        WriteErr(QStringLiteral("ROCDate6"));
    }
    try {
        out += two(d.month()) + two(d.day());
    } catch (...) {
        WriteErr(QStringLiteral("ROCDate6"));
    }
    return out;
}

QString ROCDate8(const std::optional<QDate>& date) {
    try {
        const QDate d = date.value_or(today());
        // The slashes are fixed, whatever gvDateSep holds.
        return minguoYear(d) + QLatin1Char('/') + two(d.month()) + QLatin1Char('/') + two(d.day());
    } catch (...) {
        WriteErr(QStringLiteral("ROCDate8"));
        return {};
    }
}

QString ROCDate12(const std::optional<QVariant>& date) {
    try {
        // A value passed but null or invalid gives the blank form; an omitted value means today.
        if (date && (date->isNull() || !date->isValid())) return QStringLiteral("  年  月  日");
        QDate d = today();
        // A value that is not a date throws, so the catch below records the error and returns
        // empty.
        if (date && !isValidDate(*date, &d))
            throw Failure(FailNo::TypeMismatch, QStringLiteral("Type mismatch"));
        return minguoYear(d) + QStringLiteral("年") + two(d.month()) + QStringLiteral("月") + two(d.day()) +
               QStringLiteral("日");
    } catch (...) {
        WriteErr(QStringLiteral("ROCDate12"));
        return {};
    }
}

QString ROCDateSave(const QString& text) {
    try {
        // Reads Minguo text whatever gvCalendar is, and on failure records no error.
        return minguoToGregorian(text);
    } catch (...) {
        return {};
    }
}

QString CWeekDay(const QVariant& value) {
    try {
        QDate d;
        if (!isValidDate(value, &d)) return {};
        static const QString names = QStringLiteral("一二三四五六日");
        // dayOfWeek runs from 1 for Monday to 7 for Sunday and indexes the seven names in that
        // order, so 2000/12/17, a Sunday, gives the last.
        return QString(names[d.dayOfWeek() - 1]);
    } catch (...) {
        WriteErrQuiet(QStringLiteral("basBase_CWeekDay"));
        return {};
    }
}
