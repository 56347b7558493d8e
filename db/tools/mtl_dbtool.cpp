// Creates empty databases of the suite and the message catalogue.
//   mtl-dbtool suite "<connection string>"
//   mtl-dbtool menu "<connection string>"
//   mtl-dbtool index "<connection string>"   (adds the covering index of Sin)
//   mtl-dbtool catalogue <source.txt> <KVMSG.MDB>
#include "db/catalogue.h"
#include "db/schema.h"
#include "platform/core/failure.h"
#include "platform/database/database.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

int usage() {
    std::fprintf(stderr, "usage: mtl-dbtool suite|menu|index <connection string>\n"
                         "       mtl-dbtool catalogue <source.txt> <catalogue file>\n");
    return 2;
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
