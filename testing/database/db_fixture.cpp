/*
 * Gives each test databases of its own on one backend. SetUp opens admin_ on the PostgreSQL
 * server, or checks the temporary folder for SQLite, then creates the main database through
 * newDatabase and opens cn on it through connect. newDatabase records each database and its
 * connection string, and connect keeps each connection in opened_, so TearDown can save every
 * activity log, close every connection and then drop the PostgreSQL databases through admin_. The
 * free helpers read the server from MTL_PG_CONNECT, rebuild its string for ODBC and poll pg_locks.
 */
#include "testing/database/db_fixture.h"

#include "platform/core/failure.h"
#include "testing/database/activity_log.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

namespace testing_support {

QString pgConnectString() {
    return qEnvironmentVariable("MTL_PG_CONNECT");
}

// Rebuilds the parsed values under ODBC key names; only the password goes through
// quoteConnectionValue.
QString pgThroughOdbc(const QString& pgConnectionString) {
    const auto m = sql::parseConnectionString(pgConnectionString);
    return QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=") +
           m.value(QStringLiteral("data source")) + QStringLiteral(";Port=") +
           m.value(QStringLiteral("port")) + QStringLiteral(";Database=") +
           m.value(QStringLiteral("initial catalog")) + QStringLiteral(";UID=") +
           m.value(QStringLiteral("user id")) + QStringLiteral(";PWD=") +
           sql::quoteConnectionValue(m.value(QStringLiteral("password"))) + QLatin1Char(';');
}

bool waitForALockWait(const std::shared_ptr<sql::Connection>& cn, const std::function<bool()>& keepWaiting) {
    const QString waiting =
        QStringLiteral("SELECT COUNT(*) FROM pg_locks l JOIN pg_database d ON d.oid = "
                       "l.database WHERE d.datname = current_database() AND NOT l.granted");
    // 1200 polls with 50 ms sleeps make about one minute; keepWaiting is asked before each poll,
    // and an empty one waits the whole minute.
    for (int i = 0; i < 1200 && (!keepWaiting || keepWaiting()); ++i) {
        // Any count other than "0" of ungranted locks in this database means some session is
        // waiting.
        if (cn->execute(waiting)->text(0) != QLatin1String("0")) return true;
        QThread::msleep(50);
    }
    return false;
}

bool pgRequired() {
    return qEnvironmentVariable("MTL_REQUIRE_PG") == QLatin1String("1");
}

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

void DbTest::SetUp() {
    if (isPostgres()) {
        const QString pg = pgConnectString();
        if (pg.isEmpty()) {
            // A plain ctest in an IDE skips the server cases; scripts/test sets
            // MTL_REQUIRE_PG so that CI can never pass without running them.
            if (pgRequired())
                FAIL()
                    << "MTL_PG_CONNECT is not set but MTL_REQUIRE_PG=1: run the tests through scripts/test "
                       "or source scripts/lib.sh and call pg_start";
            GTEST_SKIP() << "no PostgreSQL server configured (MTL_PG_CONNECT is not set); "
                            "scripts/test starts one";
        }
        // admin_ stays on the database MTL_PG_CONNECT names, so it can create the test's databases
        // and later drop them.
        admin_ = std::make_shared<sql::Connection>();
        try {
            admin_->open(pg);
        } catch (const Failure& f) {
            FAIL() << "cannot reach PostgreSQL: " << f.description().toStdString();
        }
    } else {
        ASSERT_TRUE(dir_.isValid());
    }
    // newDatabase needs admin_ for PostgreSQL or dir_ for SQLite, so it runs only after the branch
    // above.
    cntStr = newDatabase(QStringLiteral("main"));
    ASSERT_FALSE(cntStr.isEmpty());
    cn = connect(cntStr);
}

void DbTest::TearDown() {
    // The logs are read first, while every database still exists; the drops below would take the
    // rows with them.
    for (const QString& cs : connectionStrings_)
        keepActivityLogForSecretScan(cs);
    for (auto& c : opened_)
        c->close();
    opened_.clear();
    cn.reset();
    // admin_ is set only for PostgreSQL; the SQLite files stay in dir_.
    if (admin_ && admin_->isOpen()) {
        // A test that restarted the server left this session cut: open a new one.
        try {
            admin_->execute(QStringLiteral("SELECT 1"));
        } catch (const Failure&) {
            admin_->close();
            admin_->open(pgConnectString());
        }
        for (const QString& name : created_) {
            try {
                // WITH (FORCE) ends sessions still connected, which would otherwise make the drop
                // fail.
                admin_->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + name +
                                QStringLiteral(" WITH (FORCE)"));
            } catch (const Failure& f) {
                ADD_FAILURE() << "cannot drop " << name.toStdString() << ": "
                              << f.description().toStdString();
            }
        }
        admin_->close();
    }
}

QString DbTest::newDatabase(const QString& tag) {
    if (!isPostgres()) {
        // The count of databases created so far keeps file names apart, e.g. "main0.db" and then
        // "menu1.db".
        const QString path = dir_.filePath(tag + QString::number(created_.size()) + QStringLiteral(".db"));
        sql::Connection c;
        c.openCreating(QStringLiteral("Provider=SQLite;Data Source=") + path);
        c.close();
        created_ << path;
        connectionStrings_ << QStringLiteral("Provider=SQLite;Data Source=") + path;
        return connectionStrings_.last();
    }
    // E.g. tag "Menu" gives "mtl_menu_" followed by a random 64-bit number in base 36; all lower
    // case, so the unquoted name matches what PostgreSQL stores.
    const QString name =
        QStringLiteral("mtl_%1_%2").arg(tag.toLower()).arg(QRandomGenerator::global()->generate64(), 0, 36);
    admin_->execute(QStringLiteral("CREATE DATABASE ") + name);
    created_ << name;
    QString cs = pgConnectString();
    // Whichever of the two keys names the catalogue becomes Initial Catalog=name; a string with
    // neither key is left unchanged.
    static const QRegularExpression catalog(QStringLiteral("(Initial Catalog|Location)\\s*=[^;]*"),
                                            QRegularExpression::CaseInsensitiveOption);
    cs.replace(catalog, QStringLiteral("Initial Catalog=") + name);
    connectionStrings_ << cs;
    return cs;
}

std::shared_ptr<sql::Connection> DbTest::connect(const QString& connectionString) {
    auto c = std::make_shared<sql::Connection>();
    c->open(connectionString);
    opened_ << c;
    return c;
}

void DbTest::exec(const std::shared_ptr<sql::Connection>& c, const QString& statements) {
    // Splits only on ";" followed by a line break, so a semicolon inside a statement's text stays
    // in it.
    for (const QString& s : statements.split(QStringLiteral(";\n"), Qt::SkipEmptyParts))
        if (!s.trimmed().isEmpty()) c->execute(s);
}

void execAll(const QString& connectionString, const QString& statements) {
    auto c = std::make_shared<sql::Connection>();
    c->open(connectionString);
    // Splits on every ";", unlike DbTest::exec, so no statement here may contain one.
    for (const QString& s : statements.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!s.trimmed().isEmpty()) c->execute(s);
}

} // namespace testing_support
