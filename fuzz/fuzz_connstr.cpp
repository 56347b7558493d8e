// Connection-string reading and translation.
// Invariants: no crash or hang; Translate either names one of the three Qt
// drivers or throws Failure (nothing else); a PostgreSQL target carries the
// password the string holds; and after maskPasswords no password key of the
// string reads as anything that keeps two characters in a row of the
// password, so no part of a password reaches a log or a box. (A password
// holding a line break is left out: the mask ends at the end of a line, so
// that the lines after a connection string in a message stay readable.)
#include "fuzz/harness.h"

#include "platform/database.h"
#include "platform/failure.h"

namespace {

// True when the entry of the key, as written up to its ";", crosses a line
// break: the mask ends with the line, and what the reader takes after it
// (part of the value or text it skips) is not masked.
bool spansLines(const QString& text, const QString& key) {
    for (const sql::ConnectionEntry& e : sql::readConnectionString(text)) {
        if (e.key != key) continue;
        qsizetype end = text.indexOf(QLatin1Char(';'), e.valueEnd);
        if (end < 0) end = text.size();
        const QString written = text.mid(e.valueStart, end - e.valueStart);
        if (written.contains(QLatin1Char('\n')) || written.contains(QLatin1Char('\r'))) return true;
    }
    return false;
}

// True when the texts share two characters in a row.
bool sharesPair(const QString& a, const QString& b) {
    for (qsizetype i = 0; i + 1 < a.size(); ++i)
        if (b.contains(QStringView(a).mid(i, 2))) return true;
    return false;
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
    const auto afterMask = sql::parseConnectionString(masked);
    for (const char* k : {"password", "pwd", "jet oledb:database password"}) {
        const QString key = QLatin1String(k);
        const QString pw = parsed.value(key);
        if (pw.size() < 2 || spansLines(s, key)) continue;
        const QString left = QString(afterMask.value(key)).remove(QStringLiteral("****"));
        FUZZ_CHECK(!sharesPair(left, pw), QStringLiteral("\"%1\" masked as \"%2\"").arg(s, masked));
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
