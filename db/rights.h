#pragma once

#include <QString>

class QWidget;

// Program and department rights from the menu system's database.

bool SetRight(const QString& progId, QString& reason, QWidget* window = nullptr);
bool ChkRight(const QString& grpId, const QString& progId);
void EnableMenu(QWidget* window);
bool EXEChkFlag(const QString& grpId, const QString& progId, const QString& cntStr, const QString& code);
bool getDeptRight();
bool CheckDeptRight(const QString& deptNo);
bool UpdUserPwd(const QString& password, const QString& userId);

// The statement that reads one group's rights to one program.
QString RightsQuery(const QString& grpId, const QString& progId);
