/*
 * Reads a group's rights from the menu database and keeps a user's new password. readSignOn fills
 * gvMenuCntStr, gvGrpID and gvUserID, either from a sign-on given to the process through
 * handOverSignOn or from the settings store. SetRight takes that sign-on once, connects to the
 * menu database on a connection of its own, checks the user and the rights row, and lists the
 * buttons to hide. ChkRight and UpdUserPwd work on the shared gCnn, and EXEChkFlag opens a
 * connection from its argument. CheckDeptRight reads only the gvDeptList that getDeptRight fills,
 * so getDeptRight must run first. The developer identity gets every right.
 */
#include "db/rights.h"

#include "app/globals.h"
#include "app/logs.h"
#include "app/signon.h"
#include "db/catalogue.h"
#include "db/connect.h"
#include "db/literals.h"
#include "platform/core/dialogs.h"
#include "platform/database/database.h"

#include <optional>
#include <utility>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// One rights column and the buttons hidden when that column is not "Y".
struct FlagButtons {
    const char* flag;
    std::initializer_list<const char*> buttons;
};

// QFlag governs two buttons: a missing query right hides browsing as well.
const FlagButtons kButtons[] = {
    {"AFlag", {"cmdAddnew"}}, {"QFlag", {"cmdQuery", "cmdBrowse"}},
    {"UFlag", {"cmdUpdate"}}, {"DFlag", {"cmdDelete"}},
    {"PFlag", {"cmdPrint"}},
};

// Only both ids together count, and readSignOn sets both together on the development host.
bool usingDeveloperId() {
    return gvGrpID == kDeveloperId && gvUserID == kDeveloperId;
}

QString signOn(const QString& key) {
    return store::GetSetting(kAppSys, kSectionKv, key);
}

struct SignOn {
    QString menuCntStr, grpId, userId;
};

// A function-local static that stays empty until handOverSignOn fills it; the whole process shares
// this one slot.
std::optional<SignOn>& givenSignOn() {
    static std::optional<SignOn> given;
    return given;
}

// Reads the menu's sign-on (or the one given to the process, which fromStore
// then tells, and which take uses up) into the globals; true on the
// development host, which signs on as the developer identity.
bool readSignOn(bool& fromStore, bool take) {
    // With take, std::exchange empties the slot so a hand-over serves a single SetRight.
    // getDeptRight passes false and reads it without using it up.
    const std::optional<SignOn> given = take ? std::exchange(givenSignOn(), std::nullopt) : givenSignOn();
    fromStore = !given;
    gvMenuCntStr = given ? given->menuCntStr : signOn(kKeyMenuCntStr);
    // The menu connection string is already read at this point, so the development host still
    // reaches the menu database, but under the developer identity.
    if (ChkDevHost()) {
        gvGrpID = kDeveloperId;
        gvUserID = kDeveloperId;
        return true;
    }
    gvGrpID = given ? given->grpId : signOn(kKeyGrpId);
    gvUserID = given ? given->userId : signOn(kKeyUserId);
    return false;
}

const QString kNoHandOver =
    QStringLiteral("主選單沒有交來登入資料：本程式須由主選單啟動，交來的資料每次啟動只用一次。");
const QString kHandOverAgain = QStringLiteral("要再次啟動，請先執行下列指令交來登入資料：");

// The connection string as it may be shown: no password in the clear. With no
// hand-over at all (started without the menu, or again on one already used)
// it says so, and gives the command that writes the hand-over again where the
// settings store keeps one (a demo installation does).
void showMenuConnectFailure() {
    // maskPasswords keeps the password out of the box.
    gvPrompt = KVMSG(QStringLiteral("Connect_KVMENU_Fail")) + kCrLf + sql::maskPasswords(gvMenuCntStr);
    // An empty or blank string means nothing was handed over at all, as opposed to a hand-over
    // that names a database that fails to open.
    if (gvMenuCntStr.trimmed().isEmpty()) {
        gvPrompt += kCrLf + kNoHandOver;
        const QString again = signOn(kKeyHandOverAgain);
        if (!again.isEmpty()) gvPrompt += kCrLf + kHandOverAgain + kCrLf + again;
    }
    dlg::MsgBox(gvPrompt, dlg::Icon::Error);
}

// The rights names whose flag is not exactly "Y".
QStringList deniedButtons(const sql::Recordset& rs) {
    QStringList denied;
    for (const FlagButtons& fb : kButtons) {
        try {
            if (rs.text(QLatin1String(fb.flag)) == QLatin1String("Y")) continue;
            for (const char* name : fb.buttons)
                denied << QLatin1String(name);
        } catch (...) {
            // a rights table without this flag's column hides nothing for it
        }
    }
    return denied;
}

// Several print codes share PFlag, so "AP" gives "PFlag". An unknown code gives an empty name, and
// EXEChkFlag answers false for it.
QString flagColumn(const QString& code) {
    if (code == QLatin1String("A")) return QStringLiteral("AFlag");
    if (code == QLatin1String("D")) return QStringLiteral("DFlag");
    if (code == QLatin1String("U")) return QStringLiteral("UFlag");
    if (code == QLatin1String("Q")) return QStringLiteral("QFlag");
    for (const char* p : {"P", "B", "AA", "AP", "BA", "BP"})
        if (code == QLatin1String(p)) return QStringLiteral("PFlag");
    return {};
}

} // namespace

// Replaces any earlier sign-on that has not yet been taken.
void handOverSignOn(const QString& menuCntStr, const QString& grpId, const QString& userId) {
    givenSignOn() = SignOn{menuCntStr, grpId, userId};
}

// QuotStr quotes both values as literals.
QString rightsQuery(const QString& grpId, const QString& progId) {
    return QStringLiteral("Select * from KV_Right ") + QStringLiteral(" Where GrpID = ") + QuotStr(grpId) +
           QStringLiteral(" And ProgID = ") + QuotStr(progId);
}

// The order matters: outputs are cleared first, the sign-on is taken, the store's hand-over is
// emptied, and only then is the menu database reached. A failure after that point still leaves the
// hand-over used up.
bool SetRight(const QString& progId, QString& reason, QStringList* denied) {
    try {
        reason.clear();
        if (denied) denied->clear();
        bool fromStore = true;
        // On the development host this returns true with an empty denied list.
        if (readSignOn(fromStore, true)) return true;
        // A sign-on given to the process leaves the store untouched, so another run's hand-over
        // survives.
        if (fromStore) {
            store::SaveSetting(kAppSys, kSectionKv, kKeyMenuCntStr, QString());
            store::SaveSetting(kAppSys, kSectionKv, kKeyGrpId, QString());
            store::SaveSetting(kAppSys, kSectionKv, kKeyUserId, QString());
        }

        std::shared_ptr<sql::Connection> menu;
        if (!ConnectADO(gvMenuCntStr, menu)) {
            showMenuConnectFailure();
            return false;
        }
        if (menu->execute(QStringLiteral("Select * from KV_User ") + QStringLiteral(" Where UserID = ") +
                          QuotStr(gvUserID))
                ->eof()) {
            reason = LocalMsg(QStringLiteral("ErrorNoUserRec"));
            return false;
        }
        const QString query = rightsQuery(gvGrpID, progId);
        auto rs = menu->execute(query);
        if (rs->eof()) {
            // When there is no rights row, the reason is the statement itself.
            reason = query;
            return false;
        }
        // Only an exact "N" refuses the run. Empty, lowercase or any other value runs, whereas
        // ChkRight needs "Y".
        if (rs->text(QStringLiteral("RFlag")) == QLatin1String("N")) {
            reason = LocalMsg(QStringLiteral("ErrorNoRunRight"));
            return false;
        }
        for (const FlagButtons& fb : kButtons)
            rs->field(QLatin1String(fb.flag));
        const QStringList notAllowed = deniedButtons(*rs);
        if (denied) *denied = notAllowed;
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("SetRight"));
        return false;
    }
}

// Reads from gCnn, the suite connection, not from the menu database, and leaves the statement in
// gvSQL.
bool ChkRight(const QString& grpId, const QString& progId) {
    try {
        if (usingDeveloperId()) return true;
        // A closed gCnn raises a failure, which is logged under "ChkRight" and gives false.
        if (!gCnn) sql::throwNotOpen();
        gvSQL = rightsQuery(grpId, progId);
        auto rs = gCnn->execute(gvSQL);
        if (rs->eof()) return false;
        return rs->text(QStringLiteral("RFlag")).toUpper() == QLatin1String("Y");
    } catch (...) {
        WriteErr(QStringLiteral("ChkRight"));
        return false;
    }
}

bool EXEChkFlag(const QString& grpId, const QString& progId, const QString& cntStr, const QString& code) {
    try {
        if (usingDeveloperId()) return true;
        std::shared_ptr<sql::Connection> cn;
        if (!ConnectADO(cntStr, cn)) return false;
        gvSQL = rightsQuery(grpId, progId);
        auto rs = cn->execute(gvSQL);
        if (rs->eof()) return false;
        const QString column = flagColumn(code);
        // The rights row is read before the code is checked, so an unknown code still costs a
        // connection and a query.
        if (column.isEmpty()) return false;
        return rs->text(column).toUpper() == QLatin1String("Y");
    } catch (...) {
        WriteErr(QStringLiteral("EXEChkFlag"));
        return false;
    }
}

bool getDeptRight() {
    try {
        gvDeptList.clear();
        bool fromStore = true;
        // take is false here: department rights never use up the process's sign-on.
        if (readSignOn(fromStore, false)) return true;
        std::shared_ptr<sql::Connection> menu;
        if (!ConnectADO(gvMenuCntStr, menu)) {
            showMenuConnectFailure();
            return false;
        }
        auto rs = menu->execute(QStringLiteral("Select * from KV_grp ") + QStringLiteral(" Where GrpID = ") +
                                QuotStr(gvGrpID));
        if (rs->eof()) {
            gvDeptList.clear();
            return false;
        }
        // A Remark without '#' means no list. For example, "A01#B02" becomes "#A01#B02", while
        // "A01" becomes empty and sees every department.
        QString list = rs->text(QStringLiteral("Remark")).trimmed();
        if (!list.contains(QLatin1Char('#'))) list.clear();
        if (!list.isEmpty()) list.prepend(QLatin1Char('#'));
        gvDeptList = list;
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("getDeptRight"));
        return false;
    }
}

bool CheckDeptRight(const QString& deptNo) {
    try {
        // An empty department number, or an empty list, passes.
        if (deptNo.isEmpty() || gvDeptList.isEmpty()) return true;
        // Only the first three characters are searched as a substring. For example, "B02X" looks
        // for "#B02" and finds it in "#A01#B02".
        return gvDeptList.contains(QLatin1Char('#') + deptNo.left(3));
    } catch (...) {
        WriteErr(QStringLiteral("bmNUVA_CheckDeptRight"));
        return false;
    }
}

bool UpdUserPwd(const QString& password, const QString& userId) {
    // head and tail are built outside the try so that the handler can rebuild the statement with
    // the password masked.
    const QString head =
        QStringLiteral("UPDATE ") + QStringLiteral("KV_User") + QStringLiteral(" SET UserPwd = ");
    const QString tail =
        QStringLiteral(" , PwdUpdDate = ") + gvNowFunc + QStringLiteral(" WHERE UserID = ") + QuotStr(userId);
    // Declared outside the try so the handler can mask it; it stays empty when the failure comes
    // before encoding.
    QString stored;
    try {
        if (!gCnn) sql::throwNotOpen();
        const QString encoded = EncodePwd(password);
        // an empty scramble of a password would store an empty password
        if (encoded.isEmpty() && !password.isEmpty())
            throw Failure(FailNo::Generic,
                          QStringLiteral("密碼含有無法編碼的字元，未儲存；請只用英數字及 Big5 中文字。"));
        stored = QuotText(encoded);
        gCnn->execute(head + stored + tail);
        return true;
    } catch (...) {
        // The report shows the statement, never the stored form of the password,
        // also where the server quotes the statement in its message.
        const Failure f = Failure::current();
        QString description = f.description();
        // Only a stored form longer than two characters is replaced, since a shorter text would
        // match unrelated parts of the message.
        if (stored.size() > 2) description.replace(stored, QStringLiteral("'****'"));
        WriteErr(QStringLiteral("UpdUserPwd") + kCrLf + QStringLiteral("SQL: ") + head +
                     QStringLiteral("'****'") + tail,
                 Failure(f.number(), description, f.source()));
        return false;
    }
}
