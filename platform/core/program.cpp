/*
 * Holds process-wide facts about the running program, each either an override set by a setter or a
 * default worked out at call time: id and folder from the executable's path, the developer flag
 * from a build definition, Now from the clock. Clearing an override (empty text, invalid time, a
 * negative flag) restores the default. useUserLocale picks a locale from the environment, makes it
 * the default and installs Qt's own translations for it.
 */
#include "platform/core/program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace program {
namespace {
QString g_id;
QString g_folder;
// -1 means no override; 1 gives true and any other value false.
int g_devOverride = -1;
QDateTime g_now;
} // namespace

QString executablePath() {
    // Before a QCoreApplication exists, the Linux link to the running executable is resolved
    // instead.
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString id() {
    if (!g_id.isEmpty()) return g_id;
    return QFileInfo(executablePath()).completeBaseName();
}

void setId(const QString& id) {
    g_id = id;
}

QString folder() {
    if (!g_folder.isEmpty()) return g_folder;
    return QFileInfo(executablePath()).absolutePath();
}

void setFolder(const QString& folder) {
    // absolute, since the program makes this folder its working folder
    g_folder = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

bool isDeveloperBuild() {
    if (g_devOverride >= 0) return g_devOverride == 1;
#ifdef MTL_DEVELOPER_BUILD
    return true;
#else
    return false;
#endif
}

void overrideDeveloperBuildForTesting(int value) {
    g_devOverride = value;
}

QDateTime Now() {
    return g_now.isValid() ? g_now : QDateTime::currentDateTime();
}

void setNowForTesting(const QDateTime& fixed) {
    g_now = fixed;
}

QLocale userLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // Drops the encoding, so "de_DE.UTF-8" gives "de_DE"; the first non-empty variable in this
        // order decides.
        const QString value = qEnvironmentVariable(name).section(QLatin1Char('.'), 0, 0);
        if (value.isEmpty()) continue;
        // C and POSIX name no language: the program's own is the one to speak
        if (value == QLatin1String("C") || value == QLatin1String("POSIX")) break;
        return QLocale(value);
    }
    // Used when none is set or the first set one is C or POSIX.
    return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
}

bool useUserLocale() {
    const QLocale locale = userLocale();
    QLocale::setDefault(locale);
    // kept for the life of the program, as the application keeps them
    static QTranslator* translator = nullptr;
    // A repeated call replaces the earlier translator instead of adding a second.
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    translator = new QTranslator;
    const bool found = translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                                        QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // When not found, the translator stays allocated but uninstalled until the next call deletes
    // it.
    if (found) QCoreApplication::installTranslator(translator);
    return found;
}

} // namespace program
