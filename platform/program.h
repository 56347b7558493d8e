#pragma once

#include <QDateTime>
#include <QString>

// Who this program is and where it lies.
namespace program {

// The program identifier: the executable's base name unless set (the headless
// twin runs as MTL630 whatever its file is called).
QString Id();
void SetId(const QString& id);

// The folder that holds the executable; tests may point it elsewhere.
QString Folder();
void SetFolder(const QString& folder);

// Full file name of the running executable.
QString ExecutablePath();

// True only in a developer build; a release build never is the development
// host, whatever its executable is called.
bool IsDeveloperBuild();
// Tests stand in for a developer build with this (-1 none, 0 no, 1 yes);
// nothing outside the process can reach it.
void OverrideDeveloperBuildForTesting(int value);

// The clock of the program's records and default dates; tests fix it.
QDateTime Now();
void SetNowForTesting(const QDateTime& fixed); // null: the real clock

} // namespace program
