#pragma once

#include <QString>

#include <functional>

// The suite's settings file (KVPARAM.INI) and the start-up of the global state.

inline const QString kIniFileName = QStringLiteral("KVPARAM.INI");

void InitGlobal(const QString& fileName = kIniFileName, const QString& folder = {});

// The settings file is read once and kept while it stays the same file; only
// a regular file of at most kIniMaxBytes is read (a pipe or a device never).
inline constexpr qint64 kIniMaxBytes = qint64{1024} * 1024;
QString ReadIni(const QString& file, const QString& section, const QString& key);
// Why the file cannot serve as a settings file, or the empty text (also for a
// missing file, which reads as empty).
QString iniFileProblem(const QString& file);
// How many times a settings file has been read from disk in this run.
int iniFileReads();
// Changes only the line of the key (or adds it); every other byte stays.
void WriteIni(const QString& file, const QString& section, const QString& key, const QString& value);

void ChkLogFileSize(int limitKB = 100);
void ChkErrFileSize(int limitKB = 100);

QString GetWorkStation();
QString GetLoginUser();
// Tests hand in a login name; an empty function goes back to the system's.
void setLoginUserSourceForTesting(std::function<QString()> source);
