#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Program and department rights from the menu system's database.

// The rights names of the buttons SetRight may hide, and the flag each follows.
inline const QString kRightsAddNew = QStringLiteral("cmdAddnew"); // AFlag
inline const QString kRightsQuery = QStringLiteral("cmdQuery");   // QFlag
inline const QString kRightsBrowse = QStringLiteral("cmdBrowse"); // QFlag
inline const QString kRightsUpdate = QStringLiteral("cmdUpdate"); // UFlag
inline const QString kRightsDelete = QStringLiteral("cmdDelete"); // DFlag
inline const QString kRightsPrint = QStringLiteral("cmdPrint");   // PFlag

// A window names each button the rights check controls to the rights code
// explicitly; the button's object name plays no part, so renaming a widget
// cannot drop its check.
void nameRightsButton(QWidget* button, const QString& rightsName);
// The rights name given to a button, or empty.
QString rightsNameOf(const QWidget* button);

// A sign-on given to this process itself (the headless report's --user,
// --group and --menu-connect) instead of through the settings store: the next
// SetRight takes it and leaves the store's hand-over alone, so that runs
// started at the same time, or a menu's hand-over to another program, are
// never taken by this one.
void handOverSignOn(const QString& menuCntStr, const QString& grpId, const QString& userId);

// denied, when given, receives the rights names of the buttons the group has
// no right to, whether or not the window holds them.
bool SetRight(const QString& progId, QString& reason, QWidget* window = nullptr,
              QStringList* denied = nullptr);
bool ChkRight(const QString& grpId, const QString& progId);
void EnableMenu(QWidget* window);
bool EXEChkFlag(const QString& grpId, const QString& progId, const QString& cntStr, const QString& code);
bool getDeptRight();
bool CheckDeptRight(const QString& deptNo);
bool UpdUserPwd(const QString& password, const QString& userId);

// The statement that reads one group's rights to one program.
QString rightsQuery(const QString& grpId, const QString& progId);
