/*
 * Applies a group's rights to a window. Each button gets a rights name stored as a dynamic Qt
 * property. Once the window-free rights check grants, every descendant widget whose name is in the
 * denied list is hidden. Menu actions are disabled by their program tag through ChkRight.
 */
#include "db/windows/rights_buttons.h"

#include "app/globals.h"
#include "app/signon.h"
#include "util/files.h"

#include <QAction>
#include <QWidget>

namespace {

const char* const kRightsProperty = "mtlRightsName";

// Only when both the group and the user are the developer id do untagged menu items stay enabled.
bool usingDeveloperId() {
    return gvGrpID == kDeveloperId && gvUserID == kDeveloperId;
}

} // namespace

void nameRightsButton(QWidget* button, const QString& rightsName) {
    if (button) button->setProperty(kRightsProperty, rightsName);
}

QString rightsNameOf(const QWidget* button) {
    return button ? button->property(kRightsProperty).toString() : QString();
}

void hideDeniedButtons(QWidget* window, const QStringList& denied) {
    if (!window) return;
    try {
        // findChildren searches recursively, so buttons inside panels are found too.
        for (QWidget* child : window->findChildren<QWidget*>())
            if (denied.contains(rightsNameOf(child))) child->setVisible(false);
    } catch (...) {
        // a window half torn down keeps the buttons it still has
    }
}

bool SetRight(const QString& progId, QString& reason, QWidget* window, QStringList* denied) {
    QStringList notAllowed;
    // On refusal nothing is hidden, and denied is cleared so the caller keeps no stale list.
    if (!SetRight(progId, reason, &notAllowed)) {
        if (denied) denied->clear();
        return false;
    }
    hideDeniedButtons(window, notAllowed);
    if (denied) *denied = notAllowed;
    return true;
}

void EnableMenu(QWidget* window) {
    if (!window) return;
    for (QAction* item : window->findChildren<QAction*>()) {
        try {
            if (item->objectName().startsWith(QLatin1String("menu"))) continue;
            QString tag = item->data().toString();
            // The action's data is read first; the "Tag" property is the fallback.
            if (tag.isEmpty()) tag = item->property("Tag").toString();
            if (tag.isEmpty()) {
                if (!usingDeveloperId()) item->setEnabled(false);
                continue;
            }
            // A path tag is cut to its file name and its extension dropped, so
            // "C:\KV\EXE\MTL100.EXE" is checked as MTL100.
            if (tag.contains(QLatin1Char('\\')) || tag.contains(QLatin1Char('/'))) tag = GetFileName(tag);
            if (!ChkRight(gvGrpID, GetFileNameNoExt(tag))) item->setEnabled(false);
        } catch (...) {
            // ChkRight reported its own failure; the other items are still checked
        }
    }
}
