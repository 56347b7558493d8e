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
