#pragma once

#include <QString>

class Grid;
class GridTable;

namespace sql {
class Recordset;
}

// Filling grids from query results. Every data row carries its row state in
// its row data, so that a later save knows what happened to it.
namespace rowstate {
inline constexpr int Loaded = 9;
inline constexpr int Added = 1;
inline constexpr int Changed = 2;
inline constexpr int Deleted = -1;
} // namespace rowstate

// The loaders return true when at least one record was loaded. Statements run
// on gCnn; a count pointer of nullptr means the count is not wanted.
bool FGLoadRST(GridTable* fg, sql::Recordset& rs, long* recCount = nullptr);
bool FGList(GridTable* fg, const QString& sqlText, long* recCount = nullptr);
bool FGLoad(Grid* fg, const QString& sqlText, long* recCount = nullptr);
bool LoadFG(Grid* fg, const QString& sqlText, bool append = false);
bool FGLoadRow(Grid* fg, const QString& sqlText, long* recCount = nullptr);
bool LoadFGRow(Grid* fg, const QString& sqlText, long* recCount = nullptr);

// Adds a numbered row in the added state; numCol < 0 puts "-1" in the first cell.
void FGAddItem(Grid* fg, int numCol);
// Deletes the current row: an added row goes, a loaded one is kept hidden for
// the save; the rows left are renumbered in numCol (none when numCol < 0).
void FGDelItem(Grid* fg, int numCol);

// The error label of a loader that names its statement.
QString labelWithSQL(const QString& label, const QString& sqlText);
