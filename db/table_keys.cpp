#include "db/table_keys.h"

#include "db/literals.h"

#include <QRegularExpression>

namespace {

// %1: the table name as a text literal. Rows: column name, 1 for the primary key.
const QString kSQLiteKeys =
    QStringLiteral("SELECT c.name, 1 FROM pragma_table_info(%1) c WHERE c.pk = 1"
                   " AND (SELECT COUNT(*) FROM pragma_table_info(%1) WHERE pk > 0) = 1"
                   " UNION ALL"
                   " SELECT ii.name, 0 FROM pragma_index_list(%1) il, pragma_index_info(il.name) ii"
                   " WHERE il.\"unique\" = 1 AND il.partial = 0 AND il.origin <> 'pk' AND ii.name IS NOT NULL"
                   " AND (SELECT COUNT(*) FROM pragma_index_info(il.name)) = 1");

// The table is resolved as an unquoted name in a statement would be (search
// path, folding to lower case).
const QString kPostgresKeys = QStringLiteral(
    "SELECT a.attname, CASE WHEN i.indisprimary THEN 1 ELSE 0 END"
    " FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0]"
    " WHERE i.indrelid = to_regclass(%1) AND i.indnatts = 1 AND i.indisunique AND i.indisvalid"
    " AND i.indpred IS NULL AND i.indexprs IS NULL");

// A name the server would read back unchanged without quotes is written bare
// (so the suite's statements keep their familiar look); any other in quotes.
QString identifier(const QString& name, bool foldsToLower) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (plain.match(name).hasMatch() && (!foldsToLower || name == name.toLower())) return name;
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace

QString declaredKeyColumn(sql::Connection& cn, const QString& table) {
    const sql::Dialect& dialect = cn.dialect();
    const bool sqlite = dialect.driver() == sql::Dialect::Driver::SQLite;
    const bool postgres = QString::fromLatin1(dialect.forms().dbType) == QLatin1String("PG_SQL");
    if (!sqlite && !postgres) return {};
    const QString literal = QuotStr(table);
    auto rs = cn.execute((sqlite ? kSQLiteKeys : kPostgresKeys).arg(literal));
    QString primary;
    QStringList unique;
    while (!rs->eof()) {
        const QString column = rs->text(0);
        if (column.compare(QLatin1String("RNo"), Qt::CaseInsensitive) != 0) {
            if (rs->text(1) == QLatin1String("1"))
                primary = column;
            else if (!unique.contains(column))
                unique << column;
        }
        rs->moveNext();
    }
    rs->close();
    const QString chosen = !primary.isEmpty() ? primary : unique.size() == 1 ? unique.first() : QString();
    return chosen.isEmpty() ? chosen : identifier(chosen, postgres);
}
