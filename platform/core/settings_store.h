#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <utility>

// The per-user settings store shared by every program of the suite that the
// user runs: one INI file per application name under the user's configuration
// folder ($XDG_CONFIG_HOME/kvsuite/<application>.ini), in the form QSettings
// reads and writes.
//
// The file is this user's settings file only: it is read when it is a regular
// file of this user's, directly in the settings folder or through a link that
// stays inside it; a device or a pipe is never opened, a link out of the folder
// never followed, and a file that does not read as settings is taken as none.
// Every change rewrites the whole file through the safe writer (a temporary
// file renamed over it), so a stopped or failing write leaves the earlier file
// whole; a file that cannot be used is never written through.
namespace store {

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = {});
// Throws Failure when the store cannot be written.
void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value);
void DeleteSetting(const QString& app, const QString& section, const QString& key);

// Several values of one section written in one go (all of them or none);
// throws Failure when the store cannot be written.
void saveSettings(const QString& app, const QString& section,
                  const QList<std::pair<QString, QString>>& values);
// The values of one section, each key without the section. When the file
// cannot be used, no values and *problem (when given) says why in a sentence
// for the user; otherwise *problem is empty.
QMap<QString, QString> readSettings(const QString& app, const QString& section, QString* problem = nullptr);

// Raw values, for the registry-style utilities.
QVariant getValue(const QString& app, const QString& section, const QString& key);
bool setValue(const QString& app, const QString& section, const QString& key, const QVariant& value);
bool removeValue(const QString& app, const QString& section, const QString& key);

// The file that holds an application's values.
QString fileOf(const QString& app);

} // namespace store
