// Creates empty databases of the suite and the message catalogue.
//   mtl-dbtool suite "<connection string>"
//   mtl-dbtool menu "<connection string>"
//   mtl-dbtool index "<connection string>"   (adds the covering index of Sin; on PostgreSQL,
//                                            also through ODBC, built concurrently)
//   mtl-dbtool summary [--drop|--check] "<connection string>"
//                                            (the monthly totals of Sin, see db/summary.h)
//   mtl-dbtool catalogue <source.txt> <KVMSG.MDB>
//   mtl-dbtool mail-password                 (the mail server's password, from standard input)
#include "app/signon.h"
#include "app/stop_signals.h"
#include "db/catalogue.h"
#include "db/schema.h"
#include "db/summary.h"
#include "platform/core/failure.h"
#include "platform/database/database.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

int usage() {
    std::fprintf(stderr, "usage: mtl-dbtool suite|menu|index <connection string>\n"
                         "       mtl-dbtool summary [--drop|--check] <connection string>\n"
                         "       mtl-dbtool catalogue <source.txt> <catalogue file>\n"
                         "       mtl-dbtool mail-password   (reads the password from standard input)\n");
    return 2;
}

// Exit statuses of summary, as the headless report has them for a database
// failure: 0 done (and for --check: equal), 1 differences found.
constexpr int kDifferent = 1;
constexpr int kDbFailure = 4;

int summary(const QStringList& args) {
    const QString option = args.size() == 3 ? args[1] : QString();
    if (args.size() == 3 && option != QLatin1String("--drop") && option != QLatin1String("--check"))
        return usage();
    const QString& cntStr = args.last();
    try {
        if (option == QLatin1String("--check")) {
            const QStringList differences = checkMonthlySummary(cntStr);
            for (const QString& d : differences)
                std::printf("%s\n", qUtf8Printable(d));
            std::printf("%s: %s\n", qUtf8Printable(sql::maskPasswords(cntStr)),
                        differences.isEmpty()
                            ? "the summary equals the lines"
                            : qUtf8Printable(QStringLiteral("%1 differences").arg(differences.size())));
            return differences.isEmpty() ? 0 : kDifferent;
        }
        const QString done =
            option == QLatin1String("--drop") ? dropMonthlySummary(cntStr) : createMonthlySummary(cntStr);
        std::printf("%s: %s\n", qUtf8Printable(sql::maskPasswords(cntStr)), qUtf8Printable(done));
        return 0;
    } catch (const Failure& f) {
        std::fprintf(stderr, "mtl-dbtool: %s\n", qUtf8Printable(sql::maskPasswords(f.description())));
        return kDbFailure;
    }
}

// One line of standard input, not echoed when a person types it. A password
// never stands on a command line (any user may read those) or in a file.
int mailPassword() {
    const bool typed = ::isatty(STDIN_FILENO);
    termios saved{};
    if (typed) {
        std::fprintf(stderr, "郵件伺服器密碼: ");
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (typed) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fprintf(stderr, "\n");
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
        std::fprintf(stderr, "mtl-dbtool: 沒有密碼，設定存放區未變更\n");
        return 2;
    }
    const QString password = QString::fromStdString(line);
    const QString kept = Encrypt(password, scrambleKey());
    // the suite's scramble works on Big5 codes: a password it cannot give
    // back whole is refused rather than kept wrong
    if (kept.isEmpty() || Encrypt(kept, scrambleKey()) != password) {
        std::fprintf(stderr, "mtl-dbtool: 此密碼含有無法保存的字元，設定存放區未變更\n");
        return 1;
    }
    store::SaveSetting(kAppOrb, kSectionDbPwd, kKeyMailPwd, kept);
    std::printf("郵件密碼已存入設定存放區: %s\n", qUtf8Printable(store::fileOf(kAppOrb)));
    return 0;
}

// The catalogue is made beside its place and put there only when whole, so
// that a build stopped half-way (SIGINT, SIGTERM, a failure) leaves no half
// catalogue that programs would read and the next build would refuse to
// replace. Returns the signal that stopped it, or 0. Throws Failure.
int catalogue(const QList<CatalogueEntry>& entries, const QString& target) {
    // as createCatalogue refuses it, before anything is made
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        throw Failure(FailNo::FileIo, QStringLiteral("The file exists already: ") + target);
    StopOnSignals stop;
    const QString partial = target + QStringLiteral(".new");
    QFile::remove(partial);
    try {
        createCatalogue(partial, entries);
    } catch (...) {
        QFile::remove(partial);
        if (stop.stopped()) return stop.signal();
        throw;
    }
    if (stop.stopped()) {
        QFile::remove(partial);
        return stop.signal();
    }
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(partial);
        throw Failure(FailNo::FileIo, QStringLiteral("Cannot move into place: ") + target);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage();
    try {
        const QString& what = args[0];
        if ((what == QLatin1String("suite") || what == QLatin1String("menu")) && args.size() == 2) {
            createDatabase(what == QLatin1String("suite") ? SchemaKind::Suite : SchemaKind::Menu, args[1]);
            std::printf("%s database created: %s\n", qUtf8Printable(what),
                        qUtf8Printable(sql::maskPasswords(args[1])));
            return 0;
        }
        if (what == QLatin1String("index") && args.size() == 2) {
            std::printf("%s: %s\n", qUtf8Printable(sql::maskPasswords(args[1])),
                        qUtf8Printable(addCoveringIndex(args[1])));
            return 0;
        }
        if (what == QLatin1String("summary") && (args.size() == 2 || args.size() == 3)) return summary(args);
        // anything after it is refused unread: it would be a password on the command line
        if (what == QLatin1String("mail-password")) return args.size() == 1 ? mailPassword() : usage();
        if (what == QLatin1String("catalogue") && args.size() == 3) {
            QFile source(args[1]);
            if (!source.open(QIODevice::ReadOnly))
                throw Failure(FailNo::FileNotFound, QStringLiteral("Cannot read ") + args[1]);
            const auto entries = parseCatalogueSource(QString::fromUtf8(source.readAll()));
            if (const int stoppedBy = catalogue(entries, args[2]))
                return StopOnSignals::statusAfter(stoppedBy);
            std::printf("%lld messages written to %s\n", static_cast<long long>(entries.size()),
                        qUtf8Printable(args[2]));
            return 0;
        }
        return usage();
    } catch (const Failure& f) {
        std::fprintf(stderr, "mtl-dbtool: %s\n", qUtf8Printable(sql::maskPasswords(f.description())));
        return 1;
    }
}
