// low keeps Qt Sql to itself: linking low does not let high include it.
#include <QSqlQuery>
