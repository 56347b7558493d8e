#pragma once

#include "db/catalogue.h"

#include <QString>
#include <QStringList>

// Creating empty databases of the suite from the schema files of db/schema.
// These throw Failure; they serve the tool and the tests, not the program.

// Summary: the monthly totals of the purchase lines a suite database keeps on
// request (db/summary.h), dropped and made anew by its statements.
enum class SchemaKind { Suite, Menu, Catalogue, Summary };

// The statements of a schema for a provider name ("SQLite" or "PostgreSQL").
QStringList schemaStatements(SchemaKind kind, const QString& providerName);
// Creates the tables in the database of the connection string; a missing
// SQLite file is created, an existing table is a failure.
void createDatabase(SchemaKind kind, const QString& connectionString);
// A catalogue file (SQLite) holding the given messages; the file must not exist yet.
void createCatalogue(const QString& path, const QList<CatalogueEntry>& entries);

// Adds the suite schema's covering index of Sin (ix_Sin_Totals, the period,
// supplier and item with the quantities and amounts) to an existing suite
// database, on the administrator's request; an index already there is left
// alone. On PostgreSQL (also reached through ODBC) it is built concurrently,
// outside a transaction, so that writers do not wait for it, and the invalid
// remains of a build that failed are dropped and built anew; SQLite has no
// such build and holds writers until it ends; any other server is refused
// with nothing changed. Returns what it did, in one line.
QString addCoveringIndex(const QString& connectionString);
