/*
 * Sets up a self-contained demo installation under a root folder: the folder tree, a suite
 * database filled by generateDemoData, a menu database with the demo user, the parameter INI, an
 * optional catalogue, and the settings store entries that point the suite and menu at them. Each
 * file is built through makeWhole, which writes it under a .new name and renames it into place. A
 * stop callback is polled between steps, so a stopped run throws Cancelled. Settings are written
 * only after every file step has passed. installDemoPrograms and demoSignOnCommand serve the
 * packaged tool.
 */
#include "purchase_summary/demo_install.h"

#include "app/globals.h"
#include "app/settings.h"
#include "app/signon.h"
#include "db/schema.h"
#include "platform/core/failure.h"
#include "platform/core/settings_store.h"
#include "platform/database/database.h"
#include "purchase_summary/demo_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

const QString kDemoApId = QStringLiteral("DEMO");
const QString kDemoUser = QStringLiteral("DEMO");
const QString kDemoGroup = QStringLiteral("DEMO");

// Builds the menu schema at path, then adds the DEMO group and user and one KV_Right row for
// MTL630 with the flags as written.
void createMenuDatabase(const QString& path) {
    const QString cnt = QStringLiteral("Provider=SQLite;Data Source=") + path;
    createDatabase(SchemaKind::Menu, cnt);
    auto c = std::make_shared<sql::Connection>();
    c->open(cnt);
    c->execute(QStringLiteral("INSERT INTO KV_grp (GrpID, GrpName) VALUES ('DEMO', '示範群組')"));
    c->execute(QStringLiteral(
        "INSERT INTO KV_User (UserID, UserName, GrpID) VALUES ('DEMO', '示範使用者', 'DEMO')"));
    c->execute(
        QStringLiteral("INSERT INTO KV_Right (GrpID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag) "
                       "VALUES ('DEMO', 'MTL630', 'Y', 'N', 'N', 'N', 'Y', 'Y')"));
}

const QString kStopped = QStringLiteral("程式已收到停止信號");

// An empty callback never stops the installation.
void stopWhenAsked(const std::function<bool()>& stopped) {
    if (stopped && stopped()) throw Failure(FailNo::Cancelled, kStopped);
}

// A file an installation keeps once it is there is made beside its place and
// put there only when whole: an installation stopped half-way (a signal, a
// full disk) leaves no half a file that the next one would keep.
void makeWhole(const QString& target, const std::function<void(const QString& partial)>& make,
               const QString& cannotMove = QStringLiteral("Cannot move into place: ")) {
    // A leftover .new from an earlier stopped run is removed first, so make always starts from
    // nothing.
    const QString partial = target + QStringLiteral(".new");
    QFile::remove(partial);
    try {
        make(partial);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    // The target appears under its own name only once rename succeeds. Until then, an existence
    // check on the target still finds it missing.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(partial);
        throw Failure(FailNo::FileIo, cannotMove + target);
    }
}

} // namespace

void writeMenuSignOn(const QString& menuConnect, const QString& user, const QString& group) {
    store::SaveSetting(kAppSys, kSectionKv, kKeyMenuCntStr, menuConnect);
    store::SaveSetting(kAppSys, kSectionKv, kKeyGrpId, group);
    store::SaveSetting(kAppSys, kSectionKv, kKeyUserId, user);
}

namespace {
QString menuConnect(const QString& root) {
    return QStringLiteral("Provider=SQLite;Data Source=") + root + QStringLiteral("/DAT/KVMENU.DB");
}
// Quoted for a POSIX shell.
QString quoted(const QString& text) {
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QStringLiteral("'") + q + QStringLiteral("'");
}
} // namespace

QStringList installDemoPrograms(const QString& from, const QString& root) {
    const QDir exe(QDir(root).absoluteFilePath(QStringLiteral("EXE")));
    // canonicalFilePath gives an empty string for a path that does not exist, so a missing `from`
    // copies nothing.
    const QString source = QFileInfo(from).canonicalFilePath();
    if (source.isEmpty() || source == QFileInfo(exe.path()).canonicalFilePath()) return {};
    if (!QDir().mkpath(exe.path()))
        throw Failure(FailNo::PathAccess, QStringLiteral("Cannot create ") + exe.path());
    QStringList copied;
    for (const QString& name :
         {QStringLiteral("MTL630"), QStringLiteral("MTL630-report"), QStringLiteral("KVMSG.MDB")}) {
        const QFileInfo in(source + QLatin1Char('/') + name);
        if (!in.isFile()) continue;
        const QString target = exe.filePath(name);
        const QFileInfo old(target);
        // Same size and modification time count as the same file; setFileTime below is what makes
        // this hold on the next install.
        if (old.isFile() && old.size() == in.size() && old.lastModified() == in.lastModified()) continue;
        // a program of the installation may be running: it keeps its old file
        const QString partial = exe.filePath(QLatin1Char('.') + name + QStringLiteral(".new"));
        QFile::remove(partial);
        QFile copy(in.filePath());
        QFile made(partial);
        // the time goes with the copy, so that the next install sees it unchanged
        const bool whole = copy.copy(partial) && made.open(QIODevice::Append) &&
                           made.setFileTime(in.lastModified(), QFileDevice::FileModificationTime);
        made.close();
        if (!whole ||
            std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
            QFile::remove(partial);
            throw Failure(FailNo::FileIo, QStringLiteral("Cannot copy %1 to %2").arg(in.filePath(), target));
        }
        copied << name;
    }
    return copied;
}

QString demoSignOnCommand(const QString& toolPath, const QString& root) {
    // User and group go unquoted, since DEMO holds no characters a shell treats specially.
    return quoted(toolPath) + QStringLiteral(" signon --menu-connect ") +
           quoted(menuConnect(QDir(root).absolutePath())) + QStringLiteral(" --user ") + kDemoUser +
           QStringLiteral(" --group ") + kDemoGroup;
}

void installDemo(const QString& rootFolder, const QString& catalogue, long lines,
                 const std::function<void(const QString&)>& say, const QString& handOverAgain,
                 const std::function<bool()>& stopped) {
    const QString root = QDir(rootFolder).absolutePath();
    // LOG is made here for the suite's programs to write to.
    for (const char* sub : {"EXE", "DAT", "LOG"})
        if (!QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub)))
            throw Failure(FailNo::PathAccess, QStringLiteral("Cannot create ") + root);

    const QString suite = root + QStringLiteral("/DAT/DEMO.DB");
    const QString suiteCnt = QStringLiteral("Provider=SQLite;Data Source=") + suite;
    stopWhenAsked(stopped);
    // An existing suite database is kept as it is, whatever `lines` asks for.
    if (!QFileInfo::exists(suite)) {
        makeWhole(
            suite,
            [&](const QString& partial) {
                // The database is created and filled under the partial name, so only a complete,
                // committed database is renamed to DEMO.DB.
                const QString partialCnt = QStringLiteral("Provider=SQLite;Data Source=") + partial;
                createDatabase(SchemaKind::Suite, partialCnt);
                auto c = std::make_shared<sql::Connection>();
                c->open(partialCnt);
                DemoDataSize size;
                size.lines = lines;
                // The progress callback is how a stop request reaches the generation: it runs
                // every 100000 lines and throws Cancelled out of generateDemoData, before its
                // commit.
                generateDemoData(c, size, [&](long) { stopWhenAsked(stopped); });
                stopWhenAsked(stopped);
            },
            QStringLiteral("Cannot move the demo database into place: "));
        if (say) say(QStringLiteral("demo suite database: ") + suite);
    }

    const QString menu = root + QStringLiteral("/DAT/KVMENU.DB");
    stopWhenAsked(stopped);
    if (!QFileInfo::exists(menu)) makeWhole(menu, createMenuDatabase);

    stopWhenAsked(stopped);
    // Unlike the databases and the INI, the catalogue is copied again on every run when given.
    // QFile::copy does not overwrite, and makeWhole's removal of the partial allows for that.
    if (!catalogue.isEmpty()) {
        const QString target = root + QStringLiteral("/EXE/KVMSG.MDB");
        makeWhole(target, [&](const QString& partial) {
            if (!QFile::copy(catalogue, partial))
                throw Failure(FailNo::FileIo, QStringLiteral("Cannot copy the catalogue: ") + catalogue);
        });
    }

    stopWhenAsked(stopped);
    const QString ini = root + QStringLiteral("/DAT/KVPARAM.INI");
    if (!QFileInfo::exists(ini)) {
        makeWhole(ini, [&](const QString& partial) {
            WriteIni(partial, QStringLiteral("PARAM"), QStringLiteral("CustName"),
                     QStringLiteral("示範商行"));
            WriteIni(partial, QStringLiteral("PARAM"), QStringLiteral("CorpName"),
                     QStringLiteral("示範商行股份有限公司"));
            WriteIni(partial, QStringLiteral("PARAM"), QStringLiteral("Calendar"),
                     QStringLiteral("YYYY/MM/DD"));
            WriteIni(partial, QStringLiteral("PARAM"), QStringLiteral("DateSep"), QStringLiteral("/"));
            WriteIni(partial, QStringLiteral("PARAM"), QStringLiteral("AmtFmt"), QStringLiteral("#,##0.00"));
            // a writer the signal stopped has reported it and left keys out
            stopWhenAsked(stopped);
        });
    }

    // These entries come last, so a run stopped or failed in a file step writes none of them.
    // suiteCnt names the final DEMO.DB, not the partial.
    store::SaveSetting(kAppSys, kSectionKv, kKeyApId, kDemoApId);
    store::SaveSetting(kAppOrb, kSectionCntStr, kDemoApId, suiteCnt);
    store::SaveSetting(kAppOrb, kSectionDbPwd, kDemoApId, QString());
    writeMenuSignOn(menuConnect(root), kDemoUser, kDemoGroup);
    if (!handOverAgain.isEmpty()) store::SaveSetting(kAppSys, kSectionKv, kKeyHandOverAgain, handOverAgain);
    if (say) say(QStringLiteral("demo installation ready: ") + root);
}
