/*
 * Checks the sign-on and rights routines against a menu database built by the MenuRightsTest
 * fixture. The fixture's helpers write rights flags per group and program, and record a sign-on of
 * user, group and menu connection string. SetRight is at the centre: it reads the sign-on, looks
 * up the user and the group's rights row, and returns either a refusal reason or the denied button
 * rights. After a successful check it empties the stored sign-on. ChkRight, EXEChkFlag,
 * getDeptRight and CheckDeptRight are checked on the rows the fixture wrote. UpdUserPwd is checked
 * for how it stores, masks and refuses passwords.
 */
#include "db/rights.h"

#include "app/signon.h"
#include "db/catalogue.h"
#include "db/literals.h"
#include "testing/db/rights_fixture.h"

#include <gtest/gtest.h>

namespace {

class RightsTest : public testing_support::MenuRightsTest {};

// Each flag that is not exactly "Y" denies its buttons; the caller gets their
// rights names in the order of the flags.
TEST_P(RightsTest, FlagsDenyTheirButtons) {
    // kRightsFlagsCases pairs each flag string with the rights names it should deny. Each case
    // signs on again because a successful SetRight empties the stored sign-on.
    for (const auto& c : testing_support::kRightsFlagsCases) {
        setFlags("G1", "MTL630", QString::fromLatin1(c.flags));
        signOn("U1", "G1", menuCntStr);
        // Both outputs start with stale values, which shows that SetRight replaces them rather
        // than adding to them.
        QString reason = "old";
        QStringList denied{"stale"};
        EXPECT_TRUE(SetRight("MTL630", reason, &denied)) << c.flags;
        EXPECT_EQ(reason, "");
        EXPECT_EQ(denied, c.denied) << c.flags;
    }
    // The globals keep the last sign-on's values after the checks succeed.
    EXPECT_EQ(gvUserID, "U1");
    EXPECT_EQ(gvGrpID, "G1");
    EXPECT_EQ(gvMenuCntStr, menuCntStr);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_P(RightsTest, SignOnValuesAreEmptied) {
    // The last flag is N, yet SetRight succeeds, because only the first flag refuses the run.
    setRights("G1", "MTL630", "Y", "Y", "Y", "Y", "Y", "N");
    signOn("U1", "G1", menuCntStr);
    QString reason;
    EXPECT_TRUE(SetRight("MTL630", reason));
    // The "unset" fallback is never returned, so each key was overwritten with an empty value
    // rather than removed from the store.
    for (const QString& key : {kKeyUserId, kKeyGrpId, kKeyMenuCntStr})
        EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, key, "unset"), "") << key.toStdString();

    // a later department check in the same run finds the sign-on empty
    EXPECT_FALSE(getDeptRight());
    // getDeptRight picks up the emptied sign-on, clears both globals, and fails with one error box
    // about the menu connection.
    EXPECT_EQ(gvGrpID, "");
    EXPECT_EQ(gvUserID, "");
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::Error);
    EXPECT_TRUE(boxes.lastText().startsWith(KVMSG("Connect_KVMENU_Fail") + "\r\n"));
}

TEST_P(RightsTest, RefusalsGiveTheirReasons) {
    setRights("G1", "MTL630", "N", "Y", "Y", "Y", "Y", "Y");
    // A NULL run flag is stored for MTL631, and the fifth case expects it to pass.
    setRights("G1", "MTL631", QVariant(), "Y", "Y", "Y", "Y", "Y");
    struct Case {
        const char* user;
        const char* group;
        const char* prog;
        bool ok;
        QString reason;
    } cases[] = {
        {"NOBODY", "G1", "MTL630", false, LocalMsg("ErrorNoUserRec")},
        {"U1", "G1", "MTL630", false, LocalMsg("ErrorNoRunRight")},
        {"U1", "G1", "MTL999", false, "Select * from KV_Right  Where GrpID = 'G1' And ProgID = 'MTL999'"},
        {"U1", "G9'--", "MTL630", false,
         "Select * from KV_Right  Where GrpID = 'G9''--' And ProgID = 'MTL630'"},
        {"U1", "G1", "MTL631", true, ""}, // an empty run flag does not refuse here
        {"' OR '1'='1", "G1", "MTL631", false, LocalMsg("ErrorNoUserRec")},
    };
    // Every refusal leaves denied empty. An unknown program, or a group containing a quote, gives
    // the rights query itself as the reason, with the quote doubled.
    for (const auto& c : cases) {
        signOn(c.user, c.group, menuCntStr);
        QString reason;
        QStringList denied{"stale"};
        EXPECT_EQ(SetRight(c.prog, reason, &denied), c.ok) << c.user << " " << c.prog;
        EXPECT_EQ(reason, c.reason) << c.user << " " << c.prog;
        EXPECT_TRUE(denied.isEmpty()) << c.user << " " << c.prog;
        // Guards the table of cases itself: a refusal must always come with a reason.
        EXPECT_FALSE(reason.isEmpty() && !c.ok);
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// A start without the menu's hand-over (none written, or used up by an
// earlier start) says that the menu hands it over once per start, and where
// the settings store keeps the command that writes it again, gives it; a menu
// database that is named but not reached says nothing of a hand-over.
TEST_P(RightsTest, MissingHandOverSaysHowToWriteItAgain) {
    const QString noHandOver = QString::fromUtf8("主選單沒有交來登入資料");
    // The box must end with exactly this stored command when the hand-over is missing.
    const QString again = "'/opt/demo/mtl630-demo' signon --menu-connect 'Provider=SQLite;Data "
                          "Source=/opt/demo/DAT/KVMENU.DB' --user DEMO --group DEMO";
    const struct {
        const char* what;
        QString menuCntStr;
        QString command; // kept beside the hand-over
        bool saysHandOver;
        bool givesCommand;
    } cases[] = {
        {"no hand-over, no command", "", "", true, false},
        {"no hand-over, the demo's command", "", again, true, true},
        {"blank hand-over", "  ", again, true, true},
        {"unreachable menu database", unreachable(), again, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The command is saved in every case, an empty one included, so an earlier case's command
        // cannot carry over into the next.
        store::SaveSetting(kAppSys, kSectionKv, kKeyHandOverAgain, c.command);
        signOn("U1", "G1", c.menuCntStr);
        // Boxes raised while signing on are cleared, so only the one from SetRight is counted.
        boxes.clear();
        QString reason;
        EXPECT_FALSE(SetRight("MTL630", reason));
        ASSERT_EQ(boxes.boxes.size(), 1);
        const QString text = boxes.lastText();
        EXPECT_TRUE(text.startsWith(QString::fromUtf8("主選單資料庫連線失敗!") + "\r\n"))
            << text.toStdString();
        EXPECT_EQ(text.contains(noHandOver), c.saysHandOver) << text.toStdString();
        // An unreachable database gives neither the hand-over text nor the command, even though a
        // command is stored.
        EXPECT_EQ(text.endsWith("\r\n" + again), c.givesCommand) << text.toStdString();
    }
}

TEST_P(RightsTest, UnreachableMenuDatabaseShowsMaskedConnectionString) {
    // The password in unreachable()'s connection string must appear only as **** in the box. It
    // must not appear at all in gvPrompt or the error log.
    signOn("U1", "G1", unreachable());
    QString reason;
    EXPECT_FALSE(SetRight("MTL630", reason));
    EXPECT_EQ(reason, "");
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::Error);
    EXPECT_TRUE(boxes.lastText().startsWith(QString::fromUtf8("主選單資料庫連線失敗!") + "\r\n"));
    EXPECT_TRUE(boxes.lastText().contains("Password=****"));
    EXPECT_FALSE(boxes.lastText().contains("WrongSecret"));
    EXPECT_FALSE(gvPrompt.contains("WrongSecret"));
    EXPECT_FALSE(errorLog().contains("WrongSecret"));
}

TEST_P(RightsTest, DeveloperIdentityOnlyOnTheDevelopmentHost) {
    signOn("U1", "G1", menuCntStr);
    // Forcing a developer build makes SetRight grant a program that has no rights row, under
    // kDeveloperId, and leaves the stored sign-on untouched. The other checks pass as well, even
    // EXEChkFlag against an unreachable database. The department list stays empty, which
    // CheckDeptRight treats as no restriction.
    program::overrideDeveloperBuildForTesting(1);
    QString reason;
    QStringList denied{"stale"};
    EXPECT_TRUE(SetRight("MTL999", reason, &denied));
    EXPECT_EQ(gvGrpID, kDeveloperId);
    EXPECT_EQ(gvUserID, kDeveloperId);
    EXPECT_TRUE(denied.isEmpty());
    EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, kKeyUserId), "U1"); // nothing emptied
    EXPECT_TRUE(ChkRight("ANY", "MTL999"));
    EXPECT_TRUE(EXEChkFlag("ANY", "MTL999", unreachable(), "P"));
    EXPECT_TRUE(getDeptRight());
    EXPECT_EQ(gvDeptList, "");

    // a release build never grants it, whatever the sign-on says
    program::overrideDeveloperBuildForTesting(0);
    // In a release build, signing on as the developer identity finds no user record.
    signOn(kDeveloperId, kDeveloperId, menuCntStr);
    EXPECT_FALSE(SetRight("MTL999", reason));
    EXPECT_EQ(reason, LocalMsg("ErrorNoUserRec"));
}

TEST_P(RightsTest, ChkRightAndEXEChkFlag) {
    // ChkRight reads through gCnn, so it is pointed at the menu database.
    gCnn = menu;
    // Lower-case y counts as granted, while n or an empty flag refuses. P2's empty first flag
    // makes ChkRight fail.
    setRights("G1", "P1", "y", "Y", "n", "", "Y", "y");
    setRights("G1", "P2", "", "Y", "Y", "Y", "Y", "Y");
    EXPECT_TRUE(ChkRight("G1", "P1"));
    EXPECT_FALSE(ChkRight("G1", "P2"));
    EXPECT_FALSE(ChkRight("G1", "P3"));
    // A missing rights row leaves the lookup query in gvSQL, in the same form rightsQuery builds.
    EXPECT_EQ(gvSQL, rightsQuery("G1", "P3"));
    struct Case {
        const char* code;
        bool granted;
    } cases[] = {{"A", true},  {"D", false}, {"U", false}, {"Q", true},  {"P", true},  {"B", true},
                 {"AA", true}, {"AP", true}, {"BA", true}, {"BP", true}, {"X", false}, {"a", false}};
    // The compound codes AA, AP, BA and BP are granted. The unknown X and the lower-case a are
    // refused.
    for (const auto& c : cases)
        EXPECT_EQ(EXEChkFlag("G1", "P1", menuCntStr, c.code), c.granted) << c.code;
    EXPECT_FALSE(EXEChkFlag("G1", "P9", menuCntStr, "A"));
    EXPECT_FALSE(EXEChkFlag("G1", "P1", unreachable(), "A"));
    EXPECT_TRUE(boxes.boxes.isEmpty());
    gCnn->close();
    // Once gCnn is closed, ChkRight fails and writes one error record.
    EXPECT_FALSE(ChkRight("G1", "P1"));
    EXPECT_EQ(errorRecords("ChkRight"), 1);
}

TEST_P(RightsTest, DepartmentListFromTheGroup) {
    struct Case {
        const char* group;
        bool ok;
        const char* list;
    } cases[] = {{"G1", true, "#A01#B02#"}, {"G2", true, ""}, {"G3", true, ""}, {"G9", false, ""}};
    // G1 yields its departments wrapped in # marks, and G2 and G3 succeed with an empty list. G9
    // fails, and the stale list is still cleared.
    for (const auto& c : cases) {
        signOn("U1", c.group, menuCntStr);
        gvDeptList = "stale";
        EXPECT_EQ(getDeptRight(), c.ok) << c.group;
        EXPECT_EQ(gvDeptList, c.list) << c.group;
        EXPECT_EQ(gvGrpID, c.group);
        EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, kKeyGrpId), c.group); // not emptied here
    }
    // A015 is allowed although only A01 is listed, while a01 and B03 are refused. An empty
    // department is always allowed.
    gvDeptList = "#A01#B02#";
    struct Dept {
        const char* dept;
        bool allowed;
    } depts[] = {{"A01", true}, {"A015", true}, {"C01", false}, {"", true}, {"a01", false}, {"B03", false}};
    for (const auto& d : depts)
        EXPECT_EQ(CheckDeptRight(d.dept), d.allowed) << d.dept;
    // An empty list allows every department.
    gvDeptList.clear();
    EXPECT_TRUE(CheckDeptRight("C01"));
}

TEST_P(RightsTest, UpdUserPwdStoresEncodedPasswordAndNeverLogsIt) {
    gCnn = menu;
    SetDBType(gCnn);
    // The apostrophe in the password must not break the UPDATE. The stored value equals
    // EncodePwd's output, and the update date is filled.
    EXPECT_TRUE(UpdUserPwd("new'pw", "U1"));
    auto rs = menu->execute("SELECT UserPwd, PwdUpdDate FROM KV_User WHERE UserID = 'U1'");
    EXPECT_EQ(rs->text("UserPwd"), EncodePwd("new'pw"));
    EXPECT_FALSE(rs->text("PwdUpdDate").isEmpty());
    rs->close();

    // Dropping KV_User makes the update fail, so the error text can be checked. It shows the
    // statement with the password masked as '****' and never the encoded form, in the box or in
    // the log.
    menu->execute("DROP TABLE KV_User");
    EXPECT_FALSE(UpdUserPwd("secret", "U1"));
    ASSERT_EQ(boxes.boxes.size(), 1);
    const QString encoded = EncodePwd("secret");
    EXPECT_TRUE(boxes.lastText().contains(
        "(UpdUserPwd\r\nSQL: UPDATE KV_User SET UserPwd = '****' , PwdUpdDate = " + gvNowFunc +
        " WHERE UserID = 'U1')"))
        << boxes.lastText().toStdString();
    EXPECT_FALSE(boxes.lastText().contains(encoded));
    EXPECT_FALSE(errorLog().contains(encoded));
}

TEST_P(RightsTest, UpdUserPwdRefusesPasswordsTheScrambleCannotEncode) {
    gCnn = menu;
    SetDBType(gCnn);
    const QString before = menu->execute("SELECT UserPwd FROM KV_User WHERE UserID = 'U1'")->text("UserPwd");
    // The assertion first confirms that EncodePwd returns empty for each password, and only then
    // is UpdUserPwd tried.
    for (const char* password : {"café", "密碼密碼密碼"}) {
        ASSERT_TRUE(EncodePwd(QString::fromUtf8(password)).isEmpty()) << password;
        boxes.boxes.clear();
        EXPECT_FALSE(UpdUserPwd(QString::fromUtf8(password), "U1")) << password;
        ASSERT_EQ(boxes.boxes.size(), 1) << password; // one clear message, none from the scramble itself
        EXPECT_TRUE(boxes.lastText().contains("無法編碼")) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains("(UpdUserPwd")) << boxes.lastText().toStdString();
        // The stored password is unchanged after each refused attempt.
        EXPECT_EQ(menu->execute("SELECT UserPwd FROM KV_User WHERE UserID = 'U1'")->text("UserPwd"), before);
    }
}

MTL_INSTANTIATE_DB_TEST(RightsTest);

} // namespace
