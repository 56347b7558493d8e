// Qt's root include folder is on every target's path, so each of these compiles.
#include <QWidget>
#include <QtWidgets/QWidget>
#include <QtWidgets>
#include <qwidget.h>
