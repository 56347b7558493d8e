/*
 * Builds suite databases from the schema texts. schemaStatements picks the provider's variant by
 * file suffix and splitStatements cuts it into statements. run executes them in one transaction
 * for createDatabase and createCatalogue, and createCatalogue then fills Msg in a second
 * transaction. addCoveringIndex takes the index statement from the suite schema, checks through
 * the system catalogues for Sin and an existing index, and on PostgreSQL builds the index
 * concurrently, with time limits off, drops what an invalid build left, checks validity and
 * vacuums Sin.
 */
#include "db/schema.h"

#include "platform/core/failure.h"
#include "platform/database/database.h"
#include "platform/database/transaction.h"

#include <QElapsedTimer>
#include <QFileInfo>

QString schemaText(const QString& name); // generated from db/schema/*.sql

namespace {

// The base name used for the schema text and in messages; an out-of-range value gives an empty
// name.
QString schemaName(SchemaKind kind) {
    switch (kind) {
    case SchemaKind::Suite:
        return QStringLiteral("suite");
    case SchemaKind::Menu:
        return QStringLiteral("menu");
    case SchemaKind::Catalogue:
        return QStringLiteral("catalogue");
    case SchemaKind::Summary:
        return QStringLiteral("summary");
    }
    return {};
}

// Statements end with ";" at the end of a line, except inside a body that
// has statements of its own: PostgreSQL's $$ … $$ and a SQLite trigger's
// BEGIN … END;.
QStringList splitStatements(const QString& text) {
    QStringList out;
    QString current;
    bool dollarBody = false;
    bool triggerBody = false;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("--"))) continue;
        current += line + QLatin1Char('\n');
        // An odd count of $$ opens or closes a body, while a line holding both ends, as in "$$ x
        // $$", changes nothing.
        if (line.count(QLatin1String("$$")) % 2 == 1) dollarBody = !dollarBody;
        // A lone BEGIN counts only within a statement that starts with CREATE TRIGGER, so other
        // BEGIN lines are not taken as bodies.
        if (trimmed.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0 &&
            current.trimmed().startsWith(QLatin1String("CREATE TRIGGER"), Qt::CaseInsensitive))
            triggerBody = true;
        if (dollarBody) continue;
        if (triggerBody) {
            // Only a line that is exactly END; closes the trigger body; the semicolons inside it
            // do not split.
            if (trimmed.compare(QLatin1String("END;"), Qt::CaseInsensitive) != 0) continue;
            triggerBody = false;
        }
        if (trimmed.endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1);
            out << current;
            current.clear();
        }
    }
    // A last statement without a closing ';' is still kept.
    if (!current.trimmed().isEmpty()) out << current.trimmed();
    return out;
}

const QString kCoveringIndex = QStringLiteral("ix_Sin_Totals");
// COLLATE NOCASE matches the name in any case.
const QString kSqliteHasSin =
    QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'Sin' COLLATE NOCASE");
const QString kSqliteHasIndex = QStringLiteral(
    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'ix_Sin_Totals' COLLATE NOCASE");
// The name is lowercase because PostgreSQL folds unquoted identifiers to lowercase.
const QString kPgHasSin = QStringLiteral(
    "SELECT COUNT(*) FROM pg_tables WHERE schemaname = current_schema() AND tablename = 'sin'");
// Whether the index is there and whether the server may use it: a concurrent
// build that failed (cancelled, a deadlock, the server stopped) leaves it in
// the catalogue marked invalid, kept up by every write and read by no query.
const QString kPgIndexValid =
    QStringLiteral("SELECT CASE WHEN i.indisvalid THEN 1 ELSE 0 END FROM pg_index i JOIN pg_class c ON c.oid "
                   "= i.indexrelid JOIN pg_namespace n ON n.oid "
                   "= c.relnamespace WHERE n.nspname = current_schema() AND c.relname = 'ix_sin_totals'");
// IF EXISTS makes the drop harmless when nothing is there.
const QString kPgDropIndex = QStringLiteral("DROP INDEX CONCURRENTLY IF EXISTS ix_Sin_Totals");
// A build waits for the transactions writing Sin when it starts, however long
// they take; no lock wait or statement limit of the session may cut it short.
const QStringList kPgNoLimits{QStringLiteral("SET lock_timeout = 0"),
                              QStringLiteral("SET statement_timeout = 0")};
// ANALYZE refreshes the planner's statistics of Sin, and VACUUM refreshes its visibility map,
// which index-only scans of a covering index read.
const QString kPgVacuumSin = QStringLiteral("VACUUM (ANALYZE) Sin");

// True only when a first row exists and its first column is above zero.
bool countsSome(sql::Connection& cn, const QString& statement) {
    auto rs = cn.execute(statement);
    return !rs->eof() && rs->text(0).toLongLong() > 0;
}

// Commit comes only after the last statement runs, so a throwing statement leaves before it.
void run(sql::Connection& cn, const QStringList& statements) {
    sql::Transaction tx(cn);
    for (const QString& s : statements)
        cn.execute(s);
    tx.commit();
}

} // namespace

// Names are compared without case. For example, (Menu, "postgresql") gives "menu.pg". A catalogue
// exists for SQLite only, so (Catalogue, "PostgreSQL") throws.
QStringList schemaStatements(SchemaKind kind, const QString& providerName) {
    QString suffix;
    if (providerName.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        suffix = QStringLiteral(".sqlite");
    else if (providerName.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0 &&
             kind != SchemaKind::Catalogue)
        suffix = QStringLiteral(".pg");
    else
        throw Failure(FailNo::Unsupported,
                      QStringLiteral("No %1 schema for the provider %2").arg(schemaName(kind), providerName));
    return splitStatements(schemaText(schemaName(kind) + suffix));
}

void createDatabase(SchemaKind kind, const QString& connectionString) {
    sql::Connection cn;
    cn.openCreating(connectionString);
    // The provider of the opened connection, not the string, picks the schema variant.
    run(cn, schemaStatements(kind, cn.provider()));
    cn.close();
}

void createCatalogue(const QString& path, const QList<CatalogueEntry>& entries) {
    // Checked before openCreating, which would otherwise open or create the file.
    if (QFileInfo::exists(path))
        throw Failure(FailNo::FileIo, QStringLiteral("The file exists already: ") + path);
    sql::Connection cn;
    cn.openCreating(QStringLiteral("Provider=SQLite;Data Source=") + path);
    QStringList statements = schemaStatements(SchemaKind::Catalogue, cn.provider());
    run(cn, statements);
    sql::Command insert;
    // An aliasing pointer with no owner: it points at the local cn without owning it, so the
    // command never deletes it.
    std::shared_ptr<sql::Connection> shared(std::shared_ptr<sql::Connection>(), &cn);
    insert.setActiveConnection(shared);
    insert.setCommandText(QStringLiteral("INSERT INTO Msg (MsgID, MsgText) VALUES (?, ?)"));
    insert.appendParameter(sql::Command::createParameter(QStringLiteral("MsgID"), sql::type::VarWChar,
                                                         sql::Direction::Input, 30));
    insert.appendParameter(sql::Command::createParameter(QStringLiteral("MsgText"), sql::type::LongVarWChar,
                                                         sql::Direction::Input, 0));
    // All inserts share one transaction, so a bad key ends it uncommitted.
    sql::Transaction tx(cn);
    for (const CatalogueEntry& e : entries) {
        // The limit of 30 matches the MsgID parameter's size.
        if (e.id.isEmpty() || e.id.size() > 30)
            throw Failure(FailNo::Generic, QStringLiteral("Bad message key: ") + e.id);
        insert.setParameterValue(0, e.id);
        insert.setParameterValue(1, e.text);
        insert.execute();
    }
    tx.commit();
    // Detaches the command before cn closes and goes out of scope.
    insert.setActiveConnection({});
    cn.close();
}

QString addCoveringIndex(const QString& connectionString) {
    sql::Connection cn;
    cn.open(connectionString);
    // PostgreSQL reached through ODBC is PostgreSQL
    const bool pg = cn.dialect().reachesPostgres();
    if (!pg && cn.dialect().driver() != sql::Dialect::Driver::SQLite)
        throw Failure(FailNo::Unsupported,
                      QStringLiteral("%1 is made on SQLite and PostgreSQL only; nothing changed on %2")
                          .arg(kCoveringIndex, cn.dialect().serverName().isEmpty()
                                                   ? cn.provider()
                                                   : cn.dialect().serverName()));
    // PostgreSQL reached through ODBC still gets the .pg schema, because the name is chosen here
    // and not taken from the provider.
    const QStringList statements =
        schemaStatements(SchemaKind::Suite, pg ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
    QString create;
    // The last statement that names the index wins.
    for (const QString& s : statements)
        if (s.contains(kCoveringIndex)) create = s;
    if (create.isEmpty())
        throw Failure(FailNo::Unsupported, QStringLiteral("The schema has no ") + kCoveringIndex);
    if (!countsSome(cn, pg ? kPgHasSin : kSqliteHasSin))
        throw Failure(FailNo::Generic, QStringLiteral("No table Sin here: not a suite database"));
    QString done;
    if (pg) {
        auto rs = cn.execute(kPgIndexValid);
        // A valid index leaves everything as it is.
        if (!rs->eof() && rs->text(0) == QLatin1String("1")) {
            cn.close();
            return kCoveringIndex + QStringLiteral(" is there already: nothing changed");
        }
        // A row that is not "1" is an invalid index, which is dropped before the new build.
        if (!rs->eof()) done = QStringLiteral("dropped the invalid remains of a failed build, ");
    } else if (countsSome(cn, kSqliteHasIndex)) {
        cn.close();
        return kCoveringIndex + QStringLiteral(" is there already: nothing changed");
    }
    // The time covers the drop, the build and the vacuum.
    QElapsedTimer t;
    t.start();
    if (pg) {
        // Concurrently, outside any transaction: writers go on while it is
        // built, where a plain build would hold them until its end.
        for (const QString& s : kPgNoLimits)
            cn.execute(s);
        if (!done.isEmpty()) cn.execute(kPgDropIndex);
        // Turns the schema's plain build into a concurrent one.
        create.replace(QStringLiteral("CREATE INDEX "), QStringLiteral("CREATE INDEX CONCURRENTLY "));
        try {
            cn.execute(create);
        } catch (const Failure&) {
            // what a failed build leaves would slow every writer and serve no query
            try {
                cn.execute(kPgDropIndex);
            } catch (const Failure&) {
                // the failure of the build is the one to report
            }
            // Rethrows the build's failure, not one from the drop.
            throw;
        }
        // Validity is checked again because an index can exist without being valid.
        auto rs = cn.execute(kPgIndexValid);
        if (rs->eof() || rs->text(0) != QLatin1String("1"))
            throw Failure(FailNo::Generic, kCoveringIndex + QStringLiteral(" was built but is not valid"));
    } else {
        // SQLite has no concurrent build: writers wait for its write lock until the end
        cn.execute(create);
    }
    // simplified collapses whitespace. For example, "CREATE INDEX ix_Sin_Totals ON Sin (...)"
    // gives "created ix_Sin_Totals ON Sin (...)".
    done += QStringLiteral("created ") + create.simplified().mid(create.simplified().indexOf(kCoveringIndex));
    if (pg) {
        cn.execute(kPgVacuumSin);
        done += QStringLiteral(" concurrently, writers going on, and vacuumed Sin");
    } else {
        done += QStringLiteral(" (SQLite: writers waited for it)");
    }
    cn.close();
    // Milliseconds become seconds with one decimal: 12345 gives "(12.3 s)".
    return done + QStringLiteral(" (%1 s)").arg(static_cast<double>(t.elapsed()) / 1000.0, 0, 'f', 1);
}
