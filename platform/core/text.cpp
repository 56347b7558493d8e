/*
 * Converts between text and values: Val gathers the leading number's characters into a string,
 * converting them once at the end, and Str turns a missing or null value into empty text.
 */
#include "platform/core/text.h"

namespace text {

double Val(const QString& s) {
    QString digits;
    bool seenDigit = false, seenPoint = false, seenSign = false, seenExp = false;
    // Each character is skipped, kept or ends the scan; a sign counts only before any digit or
    // point.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            continue;
        if (c.isDigit() && c.unicode() < 0x80) {
            digits += c;
            seenDigit = true;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && !seenSign && !seenDigit &&
                   !seenPoint) {
            digits += c;
            seenSign = true;
        } else if (c == QLatin1Char('.') && !seenPoint && !seenExp) {
            digits += c;
            seenPoint = true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && seenDigit && !seenExp) {
            // an exponent counts only when digits follow it
            qsizetype j = i + 1;
            QString exp = QStringLiteral("e");
            if (j < s.size() && (s[j] == QLatin1Char('-') || s[j] == QLatin1Char('+'))) exp += s[j++];
            if (j < s.size() && s[j].isDigit() && s[j].unicode() < 0x80) {
                digits += exp;
                seenExp = true;
                // Puts i just before the exponent's first digit, so the loop's ++i reads that
                // digit as an ordinary one.
                i = j - 1;
            } else
                break;
        } else
            break;
    }
    // A lone "-" or "." never sets seenDigit, so it gives 0 without converting.
    if (!seenDigit) return 0.0;
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok ? v : 0.0;
}

QString Str(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    return v.toString();
}

} // namespace text
