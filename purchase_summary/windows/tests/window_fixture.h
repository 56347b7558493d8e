#pragma once
// The query window on a fresh suite database on each database kind, with the
// rows a test gives, shown as if today were 2000/12/12 at a site that writes
// Gregorian dates with "/".

#include "app/globals.h"
#include "db/schema.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "purchase_summary/windows/fmMTL630.h"
#include "testing/database/db_fixture.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>

#include <memory>

namespace testing_support {

class QueryWindowFixture : public DbTest {
protected:
    // The statements that fill the suite database before the window opens.
    virtual QString rows() const = 0;

    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return; // no database to work on
        resetGlobals();
        program::setNowForTesting(QDateTime(QDate(2000, 12, 12), QTime(10, 0)));
        gvErrFile = install.log() + "/MTL630.ERR";
        gvLogFile = install.log() + "/MTL630.LOG";
        createDatabase(SchemaKind::Suite, cntStr);
        exec(cn, rows());
        gCnn = cn;
        SetDBType();
        gvCalendar = "YYYY/MM/DD";
        gvDateSep = "/";
        gvAmtFmt = "#,##0.00";
        // the criteria a test before ran are not this test's
        QFile::remove(store::fileOf(program::id()));
        window = std::make_unique<fmMTL630>();
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    void TearDown() override {
        window.reset();
        gCnn.reset();
        program::setNowForTesting({});
        DbTest::TearDown();
    }

    TempInstall install;
    RecordingDialogs boxes;
    std::unique_ptr<fmMTL630> window;
};

} // namespace testing_support
