#pragma once

// A suite database on each backend with gCnn open on it and the dialect set,
// inside a throwaway installation whose error log the tests read.

#include "app/globals.h"
#include "db/connect.h"
#include "db/schema.h"
#include "platform/core/big5.h"
#include "platform/core/failure.h"
#include "platform/core/program.h"
#include "platform/database/database.h"
#include "testing/database/db_fixture.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QRegularExpression>

namespace testing_support {

class SuiteDbTest : public DbTest {
protected:
    void SetUp() override {
        resetGlobals();
        program::overrideDeveloperBuildForTesting(0);
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return; // no database to work on
        gvErrFile = install.log() + QStringLiteral("/MTL630.ERR");
        gvLogFile = install.log() + QStringLiteral("/MTL630.LOG");
        gvIniFile = install.dat() + QStringLiteral("/KVPARAM.INI");
        gvDateQuote = QStringLiteral("'");
        createDatabase(SchemaKind::Suite, cntStr);
        ASSERT_TRUE(ConnectADO(cntStr, gCnn));
        SetDBType();
        ASSERT_EQ(gvDBType, isPostgres() ? "PG_SQL" : "SQLITE");
    }
    void TearDown() override {
        resetGlobals();
        program::overrideDeveloperBuildForTesting(-1);
        DbTest::TearDown();
    }

    QString errorLog() const { return big5::decode(readAll(gvErrFile)); }
    int errorRecords(const QString& label) const {
        return static_cast<int>(errorLog().count(QStringLiteral("處理程序: (") + label + QLatin1Char(')')));
    }
    // The connection string without its password, as a store or settings file might hold it.
    QString withoutPassword(const QString& cs) const {
        QString out = cs;
        out.remove(QRegularExpression(QStringLiteral("Password=[^;]*;?"),
                                      QRegularExpression::CaseInsensitiveOption));
        return out;
    }
    QString pgPassword() const {
        return sql::parseConnectionString(cntStr).value(QStringLiteral("password"));
    }
    // A connection string that cannot be opened on this backend.
    QString unreachable() const {
        if (isPostgres()) {
            QString out = cntStr;
            return out.replace(QRegularExpression(QStringLiteral("Password=[^;]*")),
                               QStringLiteral("Password=WrongSecret"));
        }
        return QStringLiteral("Provider=SQLite;Data Source=") + install.root() +
               QStringLiteral("/none.db;Password=WrongSecret");
    }

    TempInstall install;
    RecordingDialogs boxes;
};

} // namespace testing_support
