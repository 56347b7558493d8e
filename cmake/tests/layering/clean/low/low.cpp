#include "low/low.h"

#include "low.h"

#include <QSqlQuery>
#include <QtCore/QString>

#include <vector>
