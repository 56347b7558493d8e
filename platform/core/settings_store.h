#pragma once

#include <QString>
#include <QVariant>

// The per-user settings store shared by every program of the suite that the
// user runs: one INI file per application name under the user's configuration
// folder ($XDG_CONFIG_HOME/kvsuite/<application>.ini).
namespace store {

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = {});
// Throws Failure when the store cannot be written.
void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value);
void DeleteSetting(const QString& app, const QString& section, const QString& key);

// Raw values, for the registry-style utilities.
QVariant getValue(const QString& app, const QString& section, const QString& key);
bool setValue(const QString& app, const QString& section, const QString& key, const QVariant& value);
bool removeValue(const QString& app, const QString& section, const QString& key);

// The file that holds an application's values.
QString fileOf(const QString& app);

} // namespace store
