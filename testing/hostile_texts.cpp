/*
 * Supplies the hostile inputs for the injection tests, the two markers that bracket them in a
 * statement log, and a scanner that removes SQL string literals from a statement. A test can then
 * check the remaining code: any hostile text still found there reached SQL as code. The scanner
 * walks the statement once, copying code and replacing each literal with '' or with an
 * unterminated marker.
 */
#include "testing/hostile_texts.h"

#include "platform/core/big5.h"

namespace testing_support {

QStringList hostileTexts() {
    // The NUL entry is built by concatenation because a literal containing a NUL character would
    // otherwise be cut short.
    QStringList t = {
        QStringLiteral("'"), QStringLiteral("''"), QStringLiteral("'''"), QStringLiteral("A'B"),
        QStringLiteral("\"A\"\"B"), QStringLiteral("'; DROP TABLE Sin; --"), QStringLiteral("' OR '1'='1"),
        QStringLiteral("') OR ('1'='1"), QStringLiteral("x' UNION SELECT * FROM xxPARAM --"),
        QStringLiteral("-- comment"), QStringLiteral("/* comment"), QStringLiteral("*/ OR 1=1 /*"),
        QStringLiteral("#"), QStringLiteral("\\"), QStringLiteral("\\'"),
        QStringLiteral("\\'; DELETE FROM Supp; --"), QStringLiteral("\\' OR 1=1 --"),
        QStringLiteral("\\\\' OR 1=1 --"), QStringLiteral("A\\"), QStringLiteral("%_[*?"),
        QStringLiteral("  ' padded '  "), QStringLiteral("line\r\nbreak' --"), QStringLiteral("tab\there"),
        QStringLiteral("NUL") + QChar(0) + QStringLiteral("' OR '1'='1"),
        QString::fromUtf16(u"\uFF07\uFF02 full-width \u2018quotes\u2019 \u201C\u201D"),
        QString::fromUtf16(u"\u02BC' modifier apostrophe"),
        // Big5 second bytes 0x5C (backslash): 許 B3 5C, 功 A5 5C, 蓋 BB 5C
        QString::fromUtf16(u"許功蓋'"), QString::fromUtf16(u"許' OR 1=1 --"), QString::fromUtf16(u"功\\'"),
        // lead bytes before an apostrophe, not a character of Big5
        big5::decode(QByteArray("\xA4\x27 OR '1'='1", 12)),
        big5::decode(QByteArray("\xB3\x5C\x27; DROP TABLE Sin; --", 24)), QString(300, QLatin1Char('\'')),
        QString(3000, QLatin1Char('A')) + QStringLiteral("'; DROP TABLE Sin; --"),
        QString(4000, QChar(0x8A31)), // 許 four thousand times (8,000 Big5 bytes)
    };
    return t;
}

// The markers are plain letters and digits, so no quoting rule alters them and they stand out in
// any log.
QString injectionMarkerStart() {
    return QStringLiteral("ZQ1");
}

QString injectionMarkerEnd() {
    return QStringLiteral("ZQ2");
}

QString codeOutsideLiterals(const QString& s, bool backslashEscapes) {
    QString code;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        // Text outside a literal is copied unchanged, so the result is exactly the code the server
        // would parse.
        if (c != QLatin1Char('\'')) {
            code += c;
            ++i;
            continue;
        }
        // E'...' always takes backslash escapes
        const bool eString = !code.isEmpty() &&
                             (code.back() == QLatin1Char('E') || code.back() == QLatin1Char('e')) &&
                             (code.size() == 1 || !code[code.size() - 2].isLetterOrNumber());
        // With escapes, a backslash hides the next character. For 'a\' OR 1=1 --' the literal runs
        // to the last quote and leaves ''. Without escapes, the quote after the backslash closes
        // the literal, OR 1=1 -- stays as code, and the last quote opens an unterminated literal.
        const bool escapes = backslashEscapes || eString;
        ++i;
        bool closed = false;
        while (i < s.size()) {
            if (escapes && s[i] == QLatin1Char('\\')) {
                // A backslash escaping the final character moves i past the end, so the loop ends
                // with the literal unclosed.
                i += 2;
                continue;
            }
            if (s[i] == QLatin1Char('\'')) {
                // A doubled quote stays inside the literal. For SELECT 'a''b' FROM t the result is
                // SELECT '' FROM t.
                if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\'')) {
                    i += 2;
                    continue;
                }
                ++i;
                closed = true;
                break;
            }
            ++i;
        }
        // Keeping '' leaves a visible trace that a literal stood there. The unterminated marker
        // ends the result, because nothing follows an unclosed literal.
        code += closed ? QStringLiteral("''") : QStringLiteral("<unterminated literal>");
    }
    return code;
}

} // namespace testing_support
