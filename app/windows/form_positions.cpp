/*
 * Keeps a window's normal place and size, converted to twips, and its state in the settings store
 * under the application and the window's object name, and puts them back. Restoring falls back key
 * by key to the window's current value, so a partly stored place still works. restoreFormPlace
 * restores only when at least one of the five keys holds text, then checks the result against the
 * screens.
 */
#include "app/windows/form_positions.h"

#include "platform/core/settings_store.h"
#include "platform/document/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <iterator>

namespace {

// Minimised is tested first, so a window that is both minimised and maximised is saved as 1.
int stateCode(Qt::WindowStates s) {
    if (s & Qt::WindowMinimized) return 1;
    if (s & Qt::WindowMaximized) return 2;
    return 0;
}

// These are the five keys SaveFormPos writes; restoreFormPlace checks them for any stored value.
const char* const kKeys[] = {"Left", "Top", "Width", "Height", "WindowState"};

Qt::WindowStates stateOf(int code) {
    switch (code) {
    case 1:
        return Qt::WindowMinimized;
    case 2:
        return Qt::WindowMaximized;
    default:
        return Qt::WindowNoState;
    }
}

} // namespace

void SaveFormPos(const QString& app, QWidget& window) {
    const QString name = window.objectName();
    const QRect normal =
        window.windowState() == Qt::WindowNoState ? window.geometry() : window.normalGeometry();
    store::SaveSetting(app, name, QStringLiteral("Left"), QString::number(twips::fromPxX(normal.x())));
    store::SaveSetting(app, name, QStringLiteral("Top"), QString::number(twips::fromPxY(normal.y())));
    store::SaveSetting(app, name, QStringLiteral("Width"), QString::number(twips::fromPxX(normal.width())));
    store::SaveSetting(app, name, QStringLiteral("Height"), QString::number(twips::fromPxY(normal.height())));
    store::SaveSetting(app, name, QStringLiteral("WindowState"),
                       QString::number(stateCode(window.windowState())));
}

void RestoreFormPos(const QString& app, QWidget& window) {
    const QString name = window.objectName();
    const Qt::WindowStates noted = window.windowState();
    // The state is cleared first so that setGeometry sets the normal place. The stored state, or
    // the noted one when none is stored, is applied last.
    if (noted != Qt::WindowNoState) window.setWindowState(Qt::WindowNoState);
    const QRect current = window.geometry();
    const auto stored = [&](const char* key, int fallback) {
        bool ok = false;
        const int v = store::GetSetting(app, name, QLatin1String(key)).toInt(&ok);
        // A missing or non-numeric value takes the window's own.
        return ok ? v : fallback;
    };
    const int left = stored("Left", twips::fromPxX(current.x()));
    const int top = stored("Top", twips::fromPxY(current.y()));
    const int width = stored("Width", twips::fromPxX(current.width()));
    const int height = stored("Height", twips::fromPxY(current.height()));
    window.setGeometry(twips::toPx(left, top, width, height));
    window.setWindowState(stateOf(stored("WindowState", stateCode(noted))));
}

bool isOnAScreen(const QWidget& window) {
    const QRect place =
        window.windowState() == Qt::WindowNoState ? window.geometry() : window.normalGeometry();
    // QRect's centre rounds down: a place at x 100 with width 300 has its right edge at 399, so
    // the grip is at (249, top).
    const QPoint grip(place.center().x(), place.top());
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&](const QScreen* s) { return s->availableGeometry().contains(grip); });
}

bool restoreFormPlace(const QString& app, QWidget& window) {
    const QString name = window.objectName();
    const bool stored = std::any_of(std::begin(kKeys), std::end(kKeys), [&](const char* key) {
        return !store::GetSetting(app, name, QLatin1String(key)).isEmpty();
    });
    if (!stored) return false;
    RestoreFormPos(app, window);
    return isOnAScreen(window);
}
