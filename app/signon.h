#pragma once

#include "platform/core/settings_store.h"

#include <QString>
#include <QVariant>

// Names in the settings store that the programs of the suite share.
inline const QString kAppSys = QStringLiteral("SYS");
inline const QString kAppOrb = QStringLiteral("KV_ORB");
inline const QString kAppExe = QStringLiteral("EXE");
inline const QString kSectionKv = QStringLiteral("KV");
inline const QString kKeyMenuCntStr = QStringLiteral("KVMENUCNTSTR");
inline const QString kKeyGrpId = QStringLiteral("GrpID");
inline const QString kKeyUserId = QStringLiteral("UserID");
inline const QString kKeyApId = QStringLiteral("APID");
inline const QString kSectionCntStr = QStringLiteral("ADOCntStr");
inline const QString kSectionDbPwd = QStringLiteral("DBPWD");
// Beside the database passwords, scrambled like them: the password of the
// mail server that reports are sent through (mtl-dbtool mail-password).
inline const QString kKeyMailPwd = QStringLiteral("MAILPWD");
// Beside the hand-over, for an installation whose programs are started by
// hand (the demo): the command that writes the hand-over again, which a
// program that finds none shows. Starting a program leaves it in place.
inline const QString kKeyHandOverAgain = QStringLiteral("HandOverAgain");

// The developer identity granted on the development host only.
inline const QString kDeveloperId = QStringLiteral("QWPRE");

// The scramble key shared by every program of the suite and the administration
// tool: SYS/KV/scrambleKey in the settings store, six characters by default.
QString scrambleKey();

bool SetIDRun(const QString& commandLine);
bool ChkDevHost();
QString Encrypt(const QString& text, const QString& key);
QString EncodePwd(const QString& text);
QString HexOut(const QString& text);
// The value is an int, a QString or a QByteArray; anything else raises
// failure 1001 "Unsupported value type".
bool SetRegValue(const QString& rootKey, const QString& subKey, const QString& valueName,
                 const QVariant& value);
bool DelRegValue(const QString& rootKey, const QString& subKey, const QString& valueName);
