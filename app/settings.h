#pragma once

#include <QString>

// The suite's settings file (KVPARAM.INI) and the start-up of the global state.

inline const QString kIniFileName = QStringLiteral("KVPARAM.INI");

void InitGlobal(const QString& fileName = kIniFileName, const QString& folder = {});

QString ReadIni(const QString& file, const QString& section, const QString& key);
void WriteIni(const QString& file, const QString& section, const QString& key, const QString& value);

void ChkLogFileSize(int limitKB = 100);
void ChkErrFileSize(int limitKB = 100);

QString GetWorkStation();
QString GetLoginUser();
