#pragma once

#include <QString>

#include <optional>

class GridTable;

// Printing any grid as a report without a layout of its own: the marked
// columns (heading text in red, column data "RPT") become a table in the
// preview window.

// The report title of the signed variant; no procedure of this program sets it.
extern QString gvRptTitle;

bool PrintReport(const GridTable& grid, const std::optional<QString>& title = std::nullopt,
                 const std::optional<QString>& subtitle = std::nullopt, double fontSize = 10);
bool PrintReportSign(const GridTable& grid, const std::optional<QString>& title = std::nullopt,
                     const std::optional<QString>& subtitle = std::nullopt, double fontSize = 10);
void ReturnPrintField(GridTable& grid);
void SetPrintField(GridTable& grid, int col, bool allCols);

// The table format sign of a grid column's alignment: "^", ">" or "<".
QString alignSign(int gridAlignment);
