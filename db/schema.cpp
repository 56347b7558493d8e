#include "db/schema.h"

#include "platform/database.h"
#include "platform/failure.h"
#include "platform/transaction.h"

#include <QFileInfo>

QString schemaText(const QString& name); // generated from db/schema/*.sql

namespace {

QString schemaName(SchemaKind kind) {
    switch (kind) {
    case SchemaKind::Suite:
        return QStringLiteral("suite");
    case SchemaKind::Menu:
        return QStringLiteral("menu");
    case SchemaKind::Catalogue:
        return QStringLiteral("catalogue");
    }
    return {};
}

QStringList splitStatements(const QString& text) {
    QStringList out;
    QString current;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("--"))) continue;
        current += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1);
            out << current;
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty()) out << current.trimmed();
    return out;
}

void run(sql::Connection& cn, const QStringList& statements) {
    sql::Transaction tx(cn);
    for (const QString& s : statements)
        cn.execute(s);
    tx.commit();
}

} // namespace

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
    run(cn, schemaStatements(kind, cn.provider()));
    cn.close();
}

void createCatalogue(const QString& path, const QList<CatalogueEntry>& entries) {
    if (QFileInfo::exists(path))
        throw Failure(FailNo::FileIo, QStringLiteral("The file exists already: ") + path);
    sql::Connection cn;
    cn.openCreating(QStringLiteral("Provider=SQLite;Data Source=") + path);
    QStringList statements = schemaStatements(SchemaKind::Catalogue, cn.provider());
    run(cn, statements);
    sql::Command insert;
    std::shared_ptr<sql::Connection> shared(std::shared_ptr<sql::Connection>(), &cn);
    insert.setActiveConnection(shared);
    insert.setCommandText(QStringLiteral("INSERT INTO Msg (MsgID, MsgText) VALUES (?, ?)"));
    insert.appendParameter(sql::Command::createParameter(QStringLiteral("MsgID"), sql::type::VarWChar,
                                                         sql::Direction::Input, 30));
    insert.appendParameter(sql::Command::createParameter(QStringLiteral("MsgText"), sql::type::LongVarWChar,
                                                         sql::Direction::Input, 0));
    sql::Transaction tx(cn);
    for (const CatalogueEntry& e : entries) {
        if (e.id.isEmpty() || e.id.size() > 30)
            throw Failure(FailNo::Generic, QStringLiteral("Bad message key: ") + e.id);
        insert.setParameterValue(0, e.id);
        insert.setParameterValue(1, e.text);
        insert.execute();
    }
    tx.commit();
    insert.setActiveConnection({});
    cn.close();
}
