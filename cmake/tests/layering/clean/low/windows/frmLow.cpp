#include "low/windows/frmLow.h"

#include "frmLow.h"

#include <QImage>
#include <QtWidgets>
