#pragma once

#include <QString>
#include <QStringList>

// The message catalogue: texts shown to users, looked up by key.

bool InitMsgDB();
QString LocalMsg(const QString& key, const QString& value1 = QString(), const QString& value2 = QString(),
                 const QString& value3 = QString());
QString KVMSG(const QString& key, const QString& value1 = QString(), const QString& value2 = QString(),
              const QString& value3 = QString());

// The file name of the catalogue: [PARAM] KVMSG of the settings file, KVMSG.MDB by default.
QString msgDBFileName();

// One "key<TAB>text" line per message; "#" starts a comment line; \n, \t and
// \\ in a text stand for line break, tab and backslash.
struct CatalogueEntry {
    QString id;
    QString text;
};
QList<CatalogueEntry> parseCatalogueSource(const QString& source);

// The texts of db/catalogue/kvmsg.txt as the program was built with them.
QString builtInCatalogueSource();
