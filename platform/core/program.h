#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Who this program is and where it lies.
namespace program {

// The program identifier: the executable's base name unless set (the headless
// twin runs as MTL630 whatever its file is called).
QString id();
void setId(const QString& id);

// The folder that holds the executable; tests may point it elsewhere.
QString folder();
void setFolder(const QString& folder);

// Full file name of the running executable.
QString executablePath();

// True only in a developer build; a release build never is the development
// host, whatever its executable is called.
bool isDeveloperBuild();
// Tests stand in for a developer build with this (-1 none, 0 no, 1 yes);
// nothing outside the process can reach it.
void overrideDeveloperBuildForTesting(int value);

// The clock of the program's records and default dates; tests fix it.
QDateTime Now();
void setNowForTesting(const QDateTime& fixed); // null: the real clock

// The locale the program speaks: the user's when the environment names one
// (LC_ALL, LC_MESSAGES, LANG), else Traditional Chinese as the program's own
// texts are.
QLocale userLocale();
// Makes userLocale() the default locale (dates in reports follow it) and
// installs Qt's own translations for it, so that the file, print and message
// dialogs speak it too. Returns false when the system has none for it.
bool useUserLocale();

} // namespace program
