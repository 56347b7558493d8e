/*
 * Builds the shared database for the targets that need the suite's tables, and runs their own
 * statements. openSuiteDatabase must run before execBound or suiteConnection, because both use
 * gCnn without checking it. A database Failure at either step becomes fail(), which names the
 * statement or the cause.
 */
#include "fuzz/suite_db.h"

#include "app/globals.h"
#include "db/connect.h"
#include "db/schema.h"
#include "fuzz/harness.h"
#include "platform/core/failure.h"
#include "platform/database/database.h"

#include <QTemporaryDir>

#include <cstdlib>

namespace fuzz {

void openSuiteDatabase() {
    // Static, so the folder lasts as long as gvErrFile and gvLogFile name files in it.
    static QTemporaryDir logs;
    gvErrFile = logs.filePath(QStringLiteral("MTL630.ERR"));
    gvLogFile = logs.filePath(QStringLiteral("MTL630.LOG"));
    try {
        gCnn = std::make_shared<sql::Connection>();
        gCnn->openCreating(QStringLiteral("Provider=SQLite;Data Source=:memory:"));
        for (const QString& s : schemaStatements(SchemaKind::Suite, gCnn->provider()))
            gCnn->execute(s);
    } catch (const Failure& f) {
        fail("the in-memory suite database opens", f.description());
    }
    // closed before Qt's own statics go, which were made after gCnn
    std::atexit([] { gCnn.reset(); });
    // SetDBType must follow the open, since it takes the dialect from the open connection.
    SetDBType();
    if (gvDBType != QLatin1String("SQLITE")) fail("the dialect is SQLite's", gvDBType);
}

sql::Connection& suiteConnection() {
    return *gCnn;
}

void execBound(const QString& statement, const QVariantList& values) {
    try {
        sql::Command command;
        command.setActiveConnection(gCnn);
        command.setCommandText(statement);
        // The values are named p0, p1 and so on in their order, and each is bound as long wide
        // text whatever its type.
        for (qsizetype i = 0; i < values.size(); ++i)
            command.appendParameter(sql::Command::createParameter(
                QStringLiteral("p%1").arg(i), sql::type::LongVarWChar, sql::Direction::Input, 0, values[i]));
        command.execute();
    } catch (const Failure& f) {
        fail("the target's own statement runs", statement + QStringLiteral(": ") + f.description());
    }
}

QString asKept(const QString& text) {
    QString s = text;
    s.replace(QChar(0xFFFE), QChar::ReplacementCharacter).replace(QChar(0xFFFF), QChar::ReplacementCharacter);
    // Only plain spaces are cut; tabs stay. For example, "  a b " gives "a b", and a text of
    // spaces alone gives "".
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

} // namespace fuzz
