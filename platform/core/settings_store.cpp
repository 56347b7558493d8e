#include "platform/core/settings_store.h"

#include "platform/core/failure.h"

#include <QSettings>

namespace store {
namespace {

constexpr auto kOrganization = "kvsuite";

QString keyPath(const QString& section, const QString& key) {
    QString s = section;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s + QLatin1Char('/') + key;
}

} // namespace

QString fileOf(const QString& app) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QLatin1String(kOrganization), app);
    return s.fileName();
}

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QLatin1String(kOrganization), app);
    const QVariant v = s.value(keyPath(section, key));
    if (!v.isValid()) return defaultValue;
    return v.toString();
}

void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QLatin1String(kOrganization), app);
    s.setValue(keyPath(section, key), value);
    s.sync();
    if (s.status() != QSettings::NoError)
        throw Failure(FailNo::PathAccess, QStringLiteral("Cannot write the settings store: ") + s.fileName());
}

void DeleteSetting(const QString& app, const QString& section, const QString& key) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QLatin1String(kOrganization), app);
    s.remove(keyPath(section, key));
    s.sync();
}

QVariant getValue(const QString& app, const QString& section, const QString& key) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QLatin1String(kOrganization), app);
    return s.value(keyPath(section, key));
}

bool setValue(const QString& app, const QString& section, const QString& key, const QVariant& value) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QLatin1String(kOrganization), app);
    if (!s.isWritable()) return false;
    s.setValue(keyPath(section, key), value);
    s.sync();
    return s.status() == QSettings::NoError;
}

bool removeValue(const QString& app, const QString& section, const QString& key) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QLatin1String(kOrganization), app);
    if (!s.isWritable() || !s.contains(keyPath(section, key))) return false;
    s.remove(keyPath(section, key));
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace store
