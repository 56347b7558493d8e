#pragma once

#include <QString>

class GridTable;
namespace sql {
class Recordset;
}

// Grid and result-set exports of the suite: Big5 text, CR LF line ends.
// Characters Big5 lacks are written as "?" and named once in a box. A file
// is written whole or not at all (through a temporary file), except that the
// append mode of SaveRST2CSV appends.

// Tab-separated, every cell as it stands. An existing file is never touched.
bool SaveFG2File(const GridTable& grid, const QString& path);
// Comma-separated; text columns as SQL text literals; a leading "RNo" column
// is left out. An existing file is never touched.
bool SaveFG2CSV(const GridTable& grid, const QString& path);
// The records from the current one to the end, with a heading line, replacing
// the file or appending to it.
bool SaveRST2CSV(sql::Recordset& rs, const QString& path, bool append = false);

// Shows "下列字元無法以 Big5 碼存檔…" with the characters when there are any.
void tellUnencodable(const QString& missing);
