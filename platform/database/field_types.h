#pragma once

#include <QList>

namespace sql {

class Recordset;

// The type codes of an open result's fields, in order: known also when it has
// no row at all, as a query for a table's columns "WHERE 1=0" gives.
QList<int> fieldTypes(Recordset& rs);

} // namespace sql
