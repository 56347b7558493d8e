// mtl630-demo: sets up what MTL630 needs to run on demo data.
//
//   mtl630-demo install ROOT [--catalogue FILE] [--lines N]
//       ROOT/EXE, ROOT/DAT, ROOT/LOG; a demo suite database and menu database
//       in DAT, the catalogue in EXE, KVPARAM.INI, and the connection in the
//       settings store. An existing suite database is kept.
//   mtl630-demo signon --menu-connect STRING --user ID --group GROUP
//       Writes the menu hand-over, as the menu program does before it starts
//       a program of the suite.
//   mtl630-demo generate --connect STRING [--suppliers N --items N --stores N
//       --lines N --days N --seed N --last-day YYYY/MM/DD]
//       Creates the suite tables and fills them (benchmarks).
#include "app/globals.h"
#include "app/settings.h"
#include "app/signon.h"
#include "db/schema.h"
#include "platform/database.h"
#include "platform/failure.h"
#include "platform/settings_store.h"
#include "purchase_summary/demo_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

const QString kDemoApId = QStringLiteral("DEMO");
const QString kDemoUser = QStringLiteral("DEMO");
const QString kDemoGroup = QStringLiteral("DEMO");

QString option(const QStringList& args, const QString& name, const QString& fallback = {}) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

void say(const QString& text) {
    std::printf("%s\n", qUtf8Printable(text));
}

void writeSignOn(const QString& menuConnect, const QString& user, const QString& group) {
    store::SaveSetting(kAppSys, kSectionKv, kKeyMenuCntStr, menuConnect);
    store::SaveSetting(kAppSys, kSectionKv, kKeyGrpId, group);
    store::SaveSetting(kAppSys, kSectionKv, kKeyUserId, user);
}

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

int install(const QStringList& args) {
    const QString root = QDir(args.value(2)).absolutePath();
    if (args.value(2).isEmpty())
        throw Failure(FailNo::Generic, QStringLiteral("usage: mtl630-demo install ROOT"));
    for (const char* sub : {"EXE", "DAT", "LOG"})
        if (!QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub)))
            throw Failure(FailNo::PathAccess, QStringLiteral("Cannot create ") + root);

    const QString suite = root + QStringLiteral("/DAT/DEMO.DB");
    const QString suiteCnt = QStringLiteral("Provider=SQLite;Data Source=") + suite;
    if (!QFileInfo::exists(suite)) {
        const QString partial = suite + QStringLiteral(".new");
        QFile::remove(partial);
        const QString partialCnt = QStringLiteral("Provider=SQLite;Data Source=") + partial;
        createDatabase(SchemaKind::Suite, partialCnt);
        {
            auto c = std::make_shared<sql::Connection>();
            c->open(partialCnt);
            DemoDataSize size;
            size.lines = option(args, QStringLiteral("--lines"), QStringLiteral("6000")).toLong();
            generateDemoData(c, size);
        }
        if (!QFile::rename(partial, suite))
            throw Failure(FailNo::FileIo,
                          QStringLiteral("Cannot move the demo database into place: ") + suite);
        say(QStringLiteral("demo suite database: ") + suite);
    }

    const QString menu = root + QStringLiteral("/DAT/KVMENU.DB");
    if (!QFileInfo::exists(menu)) createMenuDatabase(menu);

    const QString catalogue = option(args, QStringLiteral("--catalogue"));
    if (!catalogue.isEmpty()) {
        const QString target = root + QStringLiteral("/EXE/KVMSG.MDB");
        QFile::remove(target);
        if (!QFile::copy(catalogue, target))
            throw Failure(FailNo::FileIo, QStringLiteral("Cannot copy the catalogue: ") + catalogue);
    }

    const QString ini = root + QStringLiteral("/DAT/KVPARAM.INI");
    if (!QFileInfo::exists(ini)) {
        WriteIni(ini, QStringLiteral("PARAM"), QStringLiteral("CustName"), QStringLiteral("示範商行"));
        WriteIni(ini, QStringLiteral("PARAM"), QStringLiteral("CorpName"),
                 QStringLiteral("示範商行股份有限公司"));
        WriteIni(ini, QStringLiteral("PARAM"), QStringLiteral("Calendar"), QStringLiteral("YYYY/MM/DD"));
        WriteIni(ini, QStringLiteral("PARAM"), QStringLiteral("DateSep"), QStringLiteral("/"));
        WriteIni(ini, QStringLiteral("PARAM"), QStringLiteral("AmtFmt"), QStringLiteral("#,##0.00"));
    }

    store::SaveSetting(kAppSys, kSectionKv, kKeyApId, kDemoApId);
    store::SaveSetting(kAppOrb, kSectionCntStr, kDemoApId, suiteCnt);
    store::SaveSetting(kAppOrb, kSectionDbPwd, kDemoApId, QString());
    writeSignOn(QStringLiteral("Provider=SQLite;Data Source=") + menu, kDemoUser, kDemoGroup);
    say(QStringLiteral("demo installation ready: ") + root);
    return 0;
}

int signon(const QStringList& args) {
    writeSignOn(option(args, QStringLiteral("--menu-connect")), option(args, QStringLiteral("--user")),
                option(args, QStringLiteral("--group")));
    return 0;
}

int generate(const QStringList& args) {
    const QString cnt = option(args, QStringLiteral("--connect"));
    if (cnt.isEmpty()) throw Failure(FailNo::Generic, QStringLiteral("generate needs --connect"));
    DemoDataSize size;
    size.suppliers = option(args, QStringLiteral("--suppliers"), QStringLiteral("40")).toInt();
    size.items = option(args, QStringLiteral("--items"), QStringLiteral("400")).toInt();
    size.stores = option(args, QStringLiteral("--stores"), QStringLiteral("10")).toInt();
    size.lines = option(args, QStringLiteral("--lines"), QStringLiteral("6000")).toLong();
    size.days = option(args, QStringLiteral("--days"), QStringLiteral("730")).toInt();
    size.seed = option(args, QStringLiteral("--seed"), QStringLiteral("630")).toUInt();
    size.lastDay =
        QDate::fromString(option(args, QStringLiteral("--last-day")), QStringLiteral("yyyy/MM/dd"));
    createDatabase(SchemaKind::Suite, cnt);
    auto c = std::make_shared<sql::Connection>();
    c->open(cnt);
    generateDemoData(c, size, [](long n) { std::fprintf(stderr, "  %ld lines\n", n); });
    say(QStringLiteral("generated %1 purchase-slip lines").arg(size.lines));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        const QString verb = args.value(1);
        if (verb == QLatin1String("install")) return install(args);
        if (verb == QLatin1String("signon")) return signon(args);
        if (verb == QLatin1String("generate")) return generate(args);
        std::fprintf(stderr,
                     "usage: mtl630-demo install ROOT | signon ... | generate --connect STRING ...\n");
        return 2;
    } catch (const Failure& f) {
        std::fprintf(stderr, "mtl630-demo: %s\n", qUtf8Printable(sql::maskPasswords(f.description())));
        return 1;
    }
}
