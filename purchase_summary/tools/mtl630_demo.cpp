// mtl630-demo: sets up what MTL630 needs to run on demo data.
//
//   mtl630-demo install ROOT [--catalogue FILE] [--lines N]
//       ROOT/EXE, ROOT/DAT, ROOT/LOG; a demo suite database and menu database
//       in DAT, the catalogue in EXE, KVPARAM.INI, and the connection in the
//       settings store. An existing suite database is kept. The programs and
//       the catalogue beside the tool (an installed package) are copied into
//       ROOT/EXE, so the installation is whole wherever ROOT is.
//   mtl630-demo signon --menu-connect STRING --user ID --group GROUP
//       Writes the menu hand-over, as the menu program does before it starts
//       a program of the suite.
//   mtl630-demo generate --connect STRING [--suppliers N --items N --stores N
//       --lines N --days N --seed N --last-day YYYY/MM/DD]
//       Creates the suite tables and fills them (benchmarks).
#include "app/stop_signals.h"
#include "db/schema.h"
#include "platform/core/failure.h"
#include "platform/database/database.h"
#include "purchase_summary/demo_data.h"
#include "purchase_summary/demo_install.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

QString option(const QStringList& args, const QString& name, const QString& fallback = {}) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

// SIGINT and SIGTERM stop the work between its steps: no file is left half
// made, and the tool ends with 128 + the signal's number.
StopOnSignals* g_stop = nullptr;
const QString kStopped = QStringLiteral("程式已收到停止信號");

bool stopped() {
    return g_stop && g_stop->stopped();
}

void say(const QString& text) {
    std::printf("%s\n", qUtf8Printable(text));
}

int install(const QStringList& args) {
    if (args.value(2).isEmpty())
        throw Failure(FailNo::Generic, QStringLiteral("usage: mtl630-demo install ROOT"));
    const QString root = args.value(2);
    const QString own = QCoreApplication::applicationDirPath();
    for (const QString& name : installDemoPrograms(own, root))
        say(QStringLiteral("copied %1 to %2/EXE").arg(name, QDir(root).absolutePath()));
    installDemo(root, option(args, QStringLiteral("--catalogue")),
                option(args, QStringLiteral("--lines"), QStringLiteral("6000")).toLong(), say,
                demoSignOnCommand(QCoreApplication::applicationFilePath(), root), stopped);
    return 0;
}

int signon(const QStringList& args) {
    writeMenuSignOn(option(args, QStringLiteral("--menu-connect")), option(args, QStringLiteral("--user")),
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
    // the lines go in as one transaction: a stop undoes them all
    generateDemoData(c, size, [](long n) {
        std::fprintf(stderr, "  %ld lines\n", n);
        if (stopped()) throw Failure(FailNo::Cancelled, kStopped);
    });
    say(QStringLiteral("generated %1 purchase-slip lines").arg(size.lines));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    StopOnSignals stop;
    g_stop = &stop;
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
        if (stop.stopped()) return StopOnSignals::statusAfter(stop.signal());
        return 1;
    }
}
