#pragma once

#include <QString>

class QWidget;

// A window's place, size and state kept in the settings store under the
// application name and the window's name ("Left", "Top", "Width", "Height" in
// twips, "WindowState" 0 normal, 1 minimised, 2 maximised).
void SaveFormPos(const QString& app, QWidget& window);
// Puts the window where SaveFormPos left it; a value never saved keeps the
// window's own.
void RestoreFormPos(const QString& app, QWidget& window);

// RestoreFormPos for a window that has a place of its own to fall back on:
// true when a place was stored and, put back, lies on a screen. False when
// none was stored (the window is left alone) or the stored one is on no
// screen any more (a screen taken away since): its size and state are put
// back, and the caller places it.
bool restoreFormPlace(const QString& app, QWidget& window);
// Whether the window's place (its normal one, when maximised) can be reached
// on a screen: the middle of its top edge, where it is taken to be moved,
// lies on one.
bool isOnAScreen(const QWidget& window);
