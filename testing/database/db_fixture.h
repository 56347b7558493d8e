#pragma once

#include "platform/database/database.h"
#include "testing/printers.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testing_support {

enum class Backend { SQLite, PostgreSQL };

// Runs one test body on each database: SQLite in a temporary folder and the
// PostgreSQL server named by MTL_PG_CONNECT, each test on databases of its own.
// Without MTL_PG_CONNECT the PostgreSQL runs are skipped, or fail when
// MTL_REQUIRE_PG=1 (as scripts/test sets it).
class DbTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool isPostgres() const { return GetParam() == Backend::PostgreSQL; }
    // A fresh empty database; the first call gives the test's main database.
    QString newDatabase(const QString& tag = QStringLiteral("db"));
    // Opens a connection of the test's own (closed again at the end).
    std::shared_ptr<sql::Connection> connect(const QString& connectionString);
    // Runs statements separated by ";" lines or one statement.
    void exec(const std::shared_ptr<sql::Connection>& cn, const QString& statements);

    QString cntStr;                      // the test's main database
    std::shared_ptr<sql::Connection> cn; // open on it

private:
    QTemporaryDir dir_;
    std::shared_ptr<sql::Connection> admin_;
    QStringList created_;
    QStringList connectionStrings_; // of every database created, for the secret scan
    QList<std::shared_ptr<sql::Connection>> opened_;
};

// Opens a connection of its own to the database and runs the statements,
// separated by ";".
void execAll(const QString& connectionString, const QString& statements);

std::string backendName(const ::testing::TestParamInfo<Backend>& info);

// The PostgreSQL server of the test run, or empty.
QString pgConnectString();
// The same PostgreSQL database reached through the ODBC driver (psqlODBC).
QString pgThroughOdbc(const QString& pgConnectionString);
// True when a missing server must fail the run instead of skipping.
bool pgRequired();

// Polls, through cn, until some session of cn's PostgreSQL database waits for
// a lock; false after a minute, or as soon as keepWaiting says to stop.
bool waitForALockWait(const std::shared_ptr<sql::Connection>& cn,
                      const std::function<bool()>& keepWaiting = {});

} // namespace testing_support

#define MTL_INSTANTIATE_DB_TEST(suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        Db, suite,                                                                                           \
        ::testing::Values(::testing_support::Backend::SQLite, ::testing_support::Backend::PostgreSQL),       \
        ::testing_support::backendName)

// For behaviour only a server has (a connection cut off by the server).
#define MTL_INSTANTIATE_PG_TEST(suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Db, suite, ::testing::Values(::testing_support::Backend::PostgreSQL),           \
                             ::testing_support::backendName)
