/*
 * SetUp resets the globals, builds both databases from their schemas and rows, fixes the program's
 * id and clock, installs the catalogue and settings, and records any end of the program in ended.
 * start then signs U1 of G1 on and runs Main. TearDown takes the window, the lock and the
 * connections down before the base fixture does. checksum and tableDigests hash every row of both
 * databases, so a test can compare them before and after.
 */
#pragma once

// The program's installation over a test database of either backend: the
// suite database with a few rows in every master table, a menu database whose
// user U1 of group G1 may run and print MTL630, the catalogue, a settings file
// and the suite connection in the settings store.

#include "app/globals.h"
#include "app/main/bmMain.h"
#include "app/shutdown.h"
#include "app/signon.h"
#include "db/connect.h"
#include "db/schema.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "platform/database/database.h"
#include "purchase_summary/windows/fmMTL630.h"
#include "testing/database/db_fixture.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QMap>

#include <utility>

#include <gtest/gtest.h>

namespace testing_support {

// One row per table; the single Sin line, amount 100 on 2000/12/01, falls before the clock SetUp
// fixes at 2000/12/12.
inline const char* const kSuiteData = R"SQL(
INSERT INTO Supp (SuppNo, SuppName) VALUES ('S001', '甲供應商');
INSERT INTO STK (STKNo, STKNo_S, STKName, STKDscp, Unit) VALUES ('A001', 'SP-1', '螺絲', 'M6', '個');
INSERT INTO Corp (CompNo, CompSName, DeptNo) VALUES ('A01', '總公司', '01');
INSERT INTO Acct (AcctNo, AcctName) VALUES ('1101', '現金');
INSERT INTO CUST (CUSTNO, CUSTNAME, CUSTSNAME, CSales) VALUES ('C1', '客戶一', '客一', 'E9');
INSERT INTO PSTAFF (PerNo, PName, Title) VALUES ('P1', '王小明', '經理');
INSERT INTO Bank (BankNo, BankName, BankSName) VALUES ('004', '臺灣銀行', '臺銀');
INSERT INTO PItem (WageNo, WageName) VALUES ('W1', '加班');
INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('INJ', 'orig');
INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('T', 'C', 'code');
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/01 00:00:00', 'A01', 'S001', 'A001', 3, 100)
)SQL";

// Rights are keyed by the program id SetUp sets, so the two must match for U1 to pass the check.
inline const char* const kMenuData = R"SQL(
INSERT INTO KV_User (UserID, UserName, GrpID) VALUES ('U1', 'User', 'G1');
INSERT INTO KV_grp (GrpID, GrpName) VALUES ('G1', 'Group');
INSERT INTO KV_Right (GrpID, ProgID, RFlag, PFlag) VALUES ('G1', 'MTL630', 'Y', 'Y')
)SQL";

class ProgramDbTest : public DbTest {
protected:
    void SetUp() override {
        // Cleared before the base fixture runs, so an earlier test's connection or settings cannot
        // leak in.
        resetGlobals();
        DbTest::SetUp();
        // A skipped backend or a failed base set-up leaves nothing more to build.
        if (HasFatalFailure() || IsSkipped()) return;
        menuCnt = newDatabase(QStringLiteral("menu"));
        createDatabase(SchemaKind::Suite, cntStr);
        createDatabase(SchemaKind::Menu, menuCnt);
        exec(cn, QString::fromUtf8(kSuiteData));
        menu = connect(menuCnt);
        exec(menu, QString::fromUtf8(kMenuData));

        program::setId(QStringLiteral("MTL630"));
        // A fixed clock makes the dates the program works out, and the logs' times, repeatable.
        program::setNowForTesting(QDateTime(QDate(2000, 12, 12), QTime(10, 0)));
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("MTL_KVMSG_FILE"), install.exe() + "/KVMSG.MDB"));
        install.writeBytes(install.dat() + "/KVPARAM.INI", "[PARAM]\r\nAmtFmt=#,##0.00\r\n");
        store::SaveSetting(kAppSys, kSectionKv, kKeyApId, QStringLiteral("T1"));
        store::SaveSetting(kAppOrb, kSectionCntStr, QStringLiteral("T1"), cntStr);
        store::SaveSetting(kAppOrb, kSectionDbPwd, QStringLiteral("T1"), QString());
        // An end of the program lands in ended instead of ending the test process; it stays -1
        // when nothing ended.
        setEndProgramHandler([this](int code) { ended = code; });
    }

    void TearDown() override {
        // The window goes before the single-instance lock and the connection, and the globals are
        // reset only after the end handler is removed.
        destroyMainWindow();
        releaseSingleInstance();
        setEndProgramHandler({});
        gCnn.reset();
        program::setNowForTesting({});
        resetGlobals();
        DbTest::TearDown();
    }

    void signOn(const QString& user, const QString& group) {
        store::SaveSetting(kAppSys, kSectionKv, kKeyMenuCntStr, menuCnt);
        store::SaveSetting(kAppSys, kSectionKv, kKeyGrpId, group);
        store::SaveSetting(kAppSys, kSectionKv, kKeyUserId, user);
    }

    fmMTL630& start() {
        signOn(QStringLiteral("U1"), QStringLiteral("G1"));
        // -1 means the window was shown and owns the run; on a failure the last box's text says
        // why.
        EXPECT_EQ(Main(), -1) << boxes.lastText().toStdString();
        return *mainWindow();
    }

    // A digest of every row of every table of both databases.
    QByteArray checksum() {
        QCryptographicHash h(QCryptographicHash::Sha256);
        const QMap<QString, QByteArray> tables = tableDigests();
        // QMap iterates in key order, so the digest does not depend on the order the server lists
        // its tables.
        for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
            h.addData(it.key().toUtf8());
            h.addData(it.value());
        }
        return h.result();
    }

    // The digest of each table of both databases by "suite.<table>" and
    // "menu.<table>" (names in lower case), so a check can say which moved.
    QMap<QString, QByteArray> tableDigests() {
        QMap<QString, QByteArray> out;
        for (const auto& [c, prefix] :
             {std::pair{cn, QStringLiteral("suite.")}, std::pair{menu, QStringLiteral("menu.")}}) {
            const QString list = isPostgres()
                                     ? QStringLiteral("SELECT table_name AS t FROM information_schema.tables "
                                                      "WHERE table_schema = 'public' ORDER BY 1")
                                     : QStringLiteral("SELECT name AS t FROM sqlite_master "
                                                      "WHERE type = 'table' ORDER BY 1");
            QStringList tables;
            for (auto rs = c->execute(list); !rs->eof(); rs->moveNext())
                tables << rs->text(QStringLiteral("t"));
            for (const QString& t : tables)
                out.insert(prefix + t.toLower(), tableDigest(c, t));
            // Keeps the larger table count of the two databases: 14 suite tables and 3 menu tables
            // leave 14.
            tablesChecked = qMax(tablesChecked, static_cast<int>(tables.size()));
        }
        return out;
    }

    static QByteArray tableDigest(const std::shared_ptr<sql::Connection>& c, const QString& table) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        int rows = 0;
        // ORDER BY 1 makes the digest independent of storage order; ending each field with 0x1F
        // keeps fields 'ab','c' apart from 'a','bc'.
        for (auto rs = c->execute(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY 1"));
             !rs->eof(); rs->moveNext()) {
            for (int i = 0; i < rs->fieldCount(); ++i)
                h.addData((rs->text(i) + QChar(0x1F)).toUtf8());
            ++rows;
        }
        h.addData(QByteArray::number(rows));
        return h.result();
    }

    TempInstall install;
    RecordingDialogs boxes;
    QString menuCnt;
    std::shared_ptr<sql::Connection> menu;
    int tablesChecked = 0;
    int ended = -1;
};

} // namespace testing_support
