#pragma once

#include <QFont>
#include <QString>

// The windows and reports name the fonts of the original desktop (新細明體,
// 標楷體, Tahoma, ...); these map them to the families installed here.
namespace fonts {

// Registers the family substitutions; safe to call more than once.
void registerSubstitutions();

// The installed family a design font name stands for (the name itself when
// it is installed or unknown).
QString resolve(const QString& family);

// A font by its design name and size in points.
QFont font(const QString& family, double points, bool bold = false);

} // namespace fonts
