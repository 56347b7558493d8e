#pragma once

#include "db/rights.h"

#include <QString>
#include <QStringList>

class QWidget;

// What the rights check means to a window: the buttons hidden for the rights
// the signed-on group lacks and the menu items of programs it may not run.
// The decision itself is the window-free SetRight of db/rights.h.

// A window names each button the rights check controls to the rights code
// explicitly; the button's object name plays no part, so renaming a widget
// cannot drop its check.
void nameRightsButton(QWidget* button, const QString& rightsName);
// The rights name given to a button, or empty.
QString rightsNameOf(const QWidget* button);

// Hides the window's buttons whose rights name is in denied (SetRight's list).
void hideDeniedButtons(QWidget* window, const QStringList& denied);

// The rights check of db/rights.h, then hides the window's buttons for the
// rights the group lacks; the window keeps them all when the check refuses.
bool SetRight(const QString& progId, QString& reason, QWidget* window, QStringList* denied = nullptr);

// Disables the window's menu items whose program (the item's tag) the signed-on
// group may not run. A failing item is skipped; nothing is reported.
void EnableMenu(QWidget* window);
