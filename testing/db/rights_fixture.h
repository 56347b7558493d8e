#pragma once

// A menu database beside the suite database, as the menu program leaves it
// for the rights check: user U1 in group G1, three groups with department
// lists, and the catalogue for the check's texts. A test writes the rights
// (setRights) and the menu's hand-over (signOn) it needs.

#include "app/signon.h"
#include "db/catalogue.h"
#include "db/literals.h"
#include "platform/core/settings_store.h"
#include "testing/db/suite_fixture.h"

#include <QFile>
#include <QStringList>
#include <QVariant>

namespace testing_support {

class MenuRightsTest : public SuiteDbTest {
protected:
    void SetUp() override {
        SuiteDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return; // no database to work on
        ASSERT_TRUE(QFile::copy(MTL_KVMSG_FILE, install.exe() + "/KVMSG.MDB"));
        ASSERT_TRUE(InitMsgDB());
        menuCntStr = newDatabase("menu");
        createDatabase(SchemaKind::Menu, menuCntStr);
        menu = connect(menuCntStr);
        exec(menu, "INSERT INTO KV_User (UserID, UserName, GrpID) VALUES ('U1', 'Amy', 'G1');\n"
                   "INSERT INTO KV_grp (GrpID, Remark) VALUES ('G1', 'A01#B02#');\n"
                   "INSERT INTO KV_grp (GrpID, Remark) VALUES ('G2', ' A01 ');\n"
                   "INSERT INTO KV_grp (GrpID, Remark) VALUES ('G3', NULL)");
    }
    void signOn(const QString& user, const QString& group, const QString& cs) {
        store::SaveSetting(kAppSys, kSectionKv, kKeyUserId, user);
        store::SaveSetting(kAppSys, kSectionKv, kKeyGrpId, group);
        store::SaveSetting(kAppSys, kSectionKv, kKeyMenuCntStr, cs);
    }
    // A null r leaves the run flag NULL.
    void setRights(const QString& grp, const QString& prog, const QVariant& r, const QString& a,
                   const QString& d, const QString& u, const QString& q, const QString& p) {
        menu->execute("DELETE FROM KV_Right WHERE GrpID = " + QuotStr(grp) +
                      " AND ProgID = " + QuotStr(prog));
        menu->execute(
            "INSERT INTO KV_Right (GrpID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag) VALUES (" +
            QuotStr(grp) + ", " + QuotStr(prog) + ", " + (r.isNull() ? QString("NULL") : QuotStr(r)) + ", " +
            QuotStr(a) + ", " + QuotStr(d) + ", " + QuotStr(u) + ", " + QuotStr(q) + ", " + QuotStr(p) + ")");
    }
    // The flags as five letters, A D U Q P; a blank leaves that flag empty.
    void setFlags(const QString& grp, const QString& prog, const QString& flags) {
        setRights(grp, prog, "Y", flags.mid(0, 1).trimmed(), flags.mid(1, 1).trimmed(),
                  flags.mid(2, 1).trimmed(), flags.mid(3, 1).trimmed(), flags.mid(4, 1).trimmed());
    }

    QString menuCntStr;
    std::shared_ptr<sql::Connection> menu;
};

// A user's rights flags (A D U Q P) and the buttons they deny, by rights name
// in the order the decision lists them: each flag that is not exactly "Y"
// denies its buttons. The decision and the hiding are checked against the same
// table.
struct RightsFlagsCase {
    const char* flags;
    QStringList denied;
};

inline const RightsFlagsCase kRightsFlagsCases[] = {
    {"YYYYY", {}},
    {"NYYYY", {"cmdAddnew"}},
    {"YYYNY", {"cmdQuery", "cmdBrowse"}},
    {"YYNYY", {"cmdUpdate"}},
    {"YNYYY", {"cmdDelete"}},
    {"YYYYy", {"cmdPrint"}},
    {"NNYYN", {"cmdAddnew", "cmdDelete", "cmdPrint"}},
    {"     ", {"cmdAddnew", "cmdQuery", "cmdBrowse", "cmdUpdate", "cmdDelete", "cmdPrint"}},
};

} // namespace testing_support
