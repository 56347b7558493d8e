#include "high/high.h"

#include "high_fixture.h"

#include <QTest>
