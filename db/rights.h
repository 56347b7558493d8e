#pragma once

#include <QString>
#include <QStringList>

// Program and department rights from the menu system's database.

// The rights names of the buttons a window hides for the rights a group lacks
// (db/windows/rights_buttons.h), and the flag each follows.
inline const QString kRightsAddNew = QStringLiteral("cmdAddnew"); // AFlag
inline const QString kRightsQuery = QStringLiteral("cmdQuery");   // QFlag
inline const QString kRightsBrowse = QStringLiteral("cmdBrowse"); // QFlag
inline const QString kRightsUpdate = QStringLiteral("cmdUpdate"); // UFlag
inline const QString kRightsDelete = QStringLiteral("cmdDelete"); // DFlag
inline const QString kRightsPrint = QStringLiteral("cmdPrint");   // PFlag

// A sign-on given to this process itself (the headless report's --user,
// --group and --menu-connect) instead of through the settings store: the next
// SetRight takes it and leaves the store's hand-over alone, so that runs
// started at the same time, or a menu's hand-over to another program, are
// never taken by this one.
void handOverSignOn(const QString& menuCntStr, const QString& grpId, const QString& userId);

// Takes over the menu's sign-on (emptying it), refuses a user unknown to the
// menu database or whose group may not run progId. False with the reason in
// `reason` (or a box for a menu database that does not open); a failure is
// logged under "SetRight" and gives false. denied, when given, receives the
// rights names of the buttons the group has no right to; a window hides them
// (the SetRight of db/windows/rights_buttons.h).
bool SetRight(const QString& progId, QString& reason, QStringList* denied = nullptr);
// True when the group may run the program (RFlag "Y"); false when not, or on
// a failure, logged under "ChkRight".
bool ChkRight(const QString& grpId, const QString& progId);
// True when the group has the right named by code ("A", "D", "U", "Q", "P",
// and "B", "AA", "AP", "BA", "BP" for printing) to the program, read on a
// connection of its own; false when not, for an unknown code, or on a failure
// (logged under "EXEChkFlag").
bool EXEChkFlag(const QString& grpId, const QString& progId, const QString& cntStr, const QString& code);
// Reads the signed-on group's department list into gvDeptList; false when the
// group is unknown, the menu database does not open (a box says so) or on a
// failure (logged under "getDeptRight").
bool getDeptRight();
// True when the department may be seen under gvDeptList (an empty list sees
// all); false on a failure, logged under "bmNUVA_CheckDeptRight".
bool CheckDeptRight(const QString& deptNo);
// Stores the user's new password (scrambled) and its date; false on a
// failure, logged under "UpdUserPwd" with the statement.
bool UpdUserPwd(const QString& password, const QString& userId);

// The statement that reads one group's rights to one program.
QString rightsQuery(const QString& grpId, const QString& progId);
