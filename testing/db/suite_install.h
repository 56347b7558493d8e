#pragma once

// The installation the menu program leaves behind when it starts MTL630,
// shared by the end-to-end tests of the program and of its headless twin.

#include "app/signon.h"
#include "db/schema.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "testing/database/db_fixture.h"
#include "testing/temp_install.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

namespace testing_support {

// The catalogue, a suite database holding suiteData, a menu database whose
// user U1 of group G1 may run and print MTL630, a settings file with a
// two-place amount format, the suite connection under application key T1
// and the menu's sign-on in the settings store. The clock stands at
// 2000/12/12 10:00 for as long as it lives.
class SuiteInstall : public TempInstall {
public:
    explicit SuiteInstall(const char* suiteData)
        : suiteCnt(QStringLiteral("Provider=SQLite;Data Source=") + dat() + QStringLiteral("/SUITE.DB")),
          menuCnt(QStringLiteral("Provider=SQLite;Data Source=") + dat() + QStringLiteral("/MENU.DB")) {
        program::setId(QStringLiteral("MTL630"));
        program::setNowForTesting(QDateTime(QDate(2000, 12, 12), QTime(10, 0)));
        EXPECT_TRUE(
            QFile::copy(qEnvironmentVariable("MTL_KVMSG_FILE"), exe() + QStringLiteral("/KVMSG.MDB")));
        createDatabase(SchemaKind::Suite, suiteCnt);
        execAll(suiteCnt, QString::fromUtf8(suiteData));
        createDatabase(SchemaKind::Menu, menuCnt);
        execAll(menuCnt,
                QStringLiteral("INSERT INTO KV_User (UserID, UserName, GrpID) VALUES ('U1', 'User', 'G1');"
                               "INSERT INTO KV_grp (GrpID, GrpName) VALUES ('G1', 'Group');"
                               "INSERT INTO KV_Right (GrpID, ProgID, RFlag, PFlag) "
                               "VALUES ('G1', 'MTL630', 'Y', 'Y')"));
        writeBytes(dat() + QStringLiteral("/KVPARAM.INI"), "[PARAM]\r\nAmtFmt=#,##0.00\r\n");
        store::SaveSetting(kAppSys, kSectionKv, kKeyApId, QStringLiteral("T1"));
        store::SaveSetting(kAppOrb, kSectionCntStr, QStringLiteral("T1"), suiteCnt);
        store::SaveSetting(kAppOrb, kSectionDbPwd, QStringLiteral("T1"), QString());
        signOn();
    }
    ~SuiteInstall() { program::setNowForTesting({}); }

    // What the menu writes before it starts a program of the suite.
    void signOn(const QString& user = QStringLiteral("U1"),
                const QString& group = QStringLiteral("G1")) const {
        store::SaveSetting(kAppSys, kSectionKv, kKeyMenuCntStr, menuCnt);
        store::SaveSetting(kAppSys, kSectionKv, kKeyGrpId, group);
        store::SaveSetting(kAppSys, kSectionKv, kKeyUserId, user);
    }

    const QString suiteCnt, menuCnt;
};

} // namespace testing_support
