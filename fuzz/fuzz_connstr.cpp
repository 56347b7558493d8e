// Connection-string reading and translation.
// Invariants: no crash or hang; Translate either names one of the three Qt
// drivers or throws Failure (nothing else); a PostgreSQL target carries the
// password the string holds; and after MaskPasswords no password key of the
// string reads as anything but the asterisks, so no part of a password
// reaches a log or a box.
#include "fuzz/harness.h"

#include "platform/database.h"
#include "platform/failure.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString s = fuzz::Text(data, size);
    const auto parsed = sql::ParseConnectionString(s);
    for (auto it = parsed.constBegin(); it != parsed.constEnd(); ++it)
        FUZZ_CHECK(!it.key().isEmpty() && it.key() == it.key().toLower(), it.key());

    const QString masked = sql::MaskPasswords(s);
    const auto afterMask = sql::ParseConnectionString(masked);
    for (const char* k : {"password", "pwd", "jet oledb:database password"}) {
        const QString key = QLatin1String(k);
        if (!parsed.contains(key) || parsed.value(key).isEmpty()) continue;
        FUZZ_CHECK(afterMask.value(key) == QLatin1String("****"),
                   QStringLiteral("\"%1\" masked as \"%2\"").arg(s, masked));
    }

    try {
        const sql::Target t = sql::Translate(s, 5);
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
