// Creates empty databases of the suite and the message catalogue.
//   mtl-dbtool suite "<connection string>"
//   mtl-dbtool menu "<connection string>"
//   mtl-dbtool index "<connection string>"   (adds the covering index of Sin)
//   mtl-dbtool summary [--drop|--check] "<connection string>"
//                                            (the monthly totals of Sin, see db/summary.h)
//   mtl-dbtool catalogue <source.txt> <KVMSG.MDB>
#include "db/catalogue.h"
#include "db/schema.h"
#include "db/summary.h"
#include "platform/core/failure.h"
#include "platform/database/database.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

int usage() {
    std::fprintf(stderr, "usage: mtl-dbtool suite|menu|index <connection string>\n"
                         "       mtl-dbtool summary [--drop|--check] <connection string>\n"
                         "       mtl-dbtool catalogue <source.txt> <catalogue file>\n");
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
    const QString cntStr = args.last();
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage();
    try {
        const QString what = args[0];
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
        if (what == QLatin1String("catalogue") && args.size() == 3) {
            QFile source(args[1]);
            if (!source.open(QIODevice::ReadOnly))
                throw Failure(FailNo::FileNotFound, QStringLiteral("Cannot read ") + args[1]);
            const auto entries = parseCatalogueSource(QString::fromUtf8(source.readAll()));
            createCatalogue(args[2], entries);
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
