// Connection-string reading and translation.
// Invariants: no crash or hang; Translate either names one of the three Qt
// drivers or throws Failure (nothing else); a PostgreSQL target carries the
// password the string holds; and maskPasswords leaves no two characters in a
// row of any password the reader finds (each such pair stands in the masked
// text no more often than in the text outside the password), and a password
// written once in the text, as it is, no longer stands in it. A password is
// the whole of a quoted value, line breaks included; of a plain value, the
// part on its first line (the lines after a connection string in a message
// stay readable).
#include "fuzz/harness.h"

#include "platform/core/failure.h"
#include "platform/database/database.h"

#include <QRegularExpression>

namespace {

bool isSecret(const QString& key) {
    return key == QLatin1String("password") || key == QLatin1String("pwd") ||
           key == QLatin1String("jet oledb:database password");
}

// What of the entry's value must not be left visible.
QString secretPart(const QString& text, const sql::ConnectionEntry& e) {
    const QChar first = e.valueStart < text.size() ? text[e.valueStart] : QChar();
    if (first == QLatin1Char('"') || first == QLatin1Char('\'') || first == QLatin1Char('{')) return e.value;
    const qsizetype br = e.value.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return br < 0 ? e.value : e.value.left(br);
}

// Whether the password stands as it is in its own place. A quoted one with a
// doubled closing mark is written differently there, and the same characters
// elsewhere in the text are other text, which masking leaves alone.
bool writtenAsIs(const QString& text, const sql::ConnectionEntry& e, const QString& pw) {
    qsizetype at = e.valueStart;
    const QChar first = at < text.size() ? text[at] : QChar();
    if (first == QLatin1Char('"') || first == QLatin1Char('\'') || first == QLatin1Char('{'))
        ++at;
    else
        while (at < text.size() && text[at].isSpace())
            ++at;
    return QStringView(text).mid(at, pw.size()) == pw;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString s = fuzz::text(data, size);
    const auto parsed = sql::parseConnectionString(s);
    for (auto it = parsed.constBegin(); it != parsed.constEnd(); ++it)
        FUZZ_CHECK(!it.key().isEmpty() && it.key() == it.key().toLower(), it.key());

    const QString masked = sql::maskPasswords(s);
    for (const sql::ConnectionEntry& e : sql::readConnectionString(s)) {
        if (!isSecret(e.key)) continue;
        const QString pw = secretPart(s, e);
        if (pw.size() < 2) continue;
        const QString detail = QStringLiteral("\"%1\" masked as \"%2\"").arg(s, masked);
        // Masking only takes text away: each pair of the password stands in
        // the masked text no more often than outside the password's place.
        for (qsizetype i = 0; i + 1 < pw.size(); ++i) {
            const QString pair = pw.mid(i, 2);
            if (pair.contains(QLatin1Char('*'))) continue;
            FUZZ_CHECK(masked.count(pair) <= s.count(pair) - pw.count(pair),
                       detail + QStringLiteral(" keeps ") + pair);
        }
        if (s.count(pw) == 1 && writtenAsIs(s, e, pw) && !pw.contains(QLatin1Char('*')))
            FUZZ_CHECK(!masked.contains(pw), detail);
    }

    try {
        const sql::Target t = sql::translate(s, 5);
        FUZZ_CHECK(t.driver == QLatin1String("QSQLITE") || t.driver == QLatin1String("QPSQL") ||
                       t.driver == QLatin1String("QODBC"),
                   t.driver);
        if (t.driver == QLatin1String("QPSQL")) {
            const QString pw = parsed.contains(QStringLiteral("password"))
                                   ? parsed.value(QStringLiteral("password"))
                                   : parsed.value(QStringLiteral("pwd"));
            FUZZ_CHECK(t.password == pw, s);
        }
    } catch (const Failure&) {
        // a refused string is an answer
    }
    return 0;
}
