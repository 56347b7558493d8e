#include "app/globals.h"

#include "testing/printers.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A worker reads the settings the application's thread set up, and builds its
// statements in a gvSQL of its own, which starts empty: neither thread's
// statement replaces the other's.
TEST(Globals, EachThreadBuildsItsStatementsInAGvSQLOfItsOwn) {
    resetGlobals();
    gvAmtFmt = QStringLiteral("#,##0.00");
    gvSQL = QStringLiteral("Select 1 From Supp");
    QString workerStarted, workerSetting, workerBuilt;
    std::thread worker([&] {
        workerStarted = gvSQL;
        workerSetting = gvAmtFmt;
        gvSQL = QStringLiteral("Select 2 From STK");
        workerBuilt = gvSQL;
    });
    worker.join();
    EXPECT_EQ(workerStarted, QString());
    EXPECT_EQ(workerSetting, QStringLiteral("#,##0.00"));
    EXPECT_EQ(workerBuilt, QStringLiteral("Select 2 From STK"));
    EXPECT_EQ(gvSQL, QStringLiteral("Select 1 From Supp"));
    resetGlobals();
    EXPECT_TRUE(gvSQL.isEmpty());
}

} // namespace
