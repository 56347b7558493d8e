#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class GridTable;

// Spreadsheet export (.xlsx, Office Open XML). Texts stay Unicode; cells that
// read as numbers (1234, -1,234.50) are written as numbers in the same number
// form, cells that read as dates (a storage date, or a display date in the
// settings' style) as dates; the heading rows are frozen and every column is
// as wide as its longest text.

// What a cell text is written as: a double for a number, a QDate or QDateTime
// for a date, the text otherwise.
QVariant xlsxCellValue(const QString& text);

// Writes the rows, replacing an existing file only when the new one is
// complete. Characters XML forbids are written as "?" and named once in a box.
// Throws Failure with the real reason when the file cannot be written.
void writeXlsxFile(const QString& path, const QList<QStringList>& rows, int headingRows = 1,
                   const QString& sheetName = QStringLiteral("Sheet1"), const QList<bool>& textColumns = {});

// One sheet of a workbook: its rows, how many of them are headings (bold,
// frozen), the columns kept as text, and whether the last heading row gets
// an autofilter.
struct XlsxSheet {
    QString name;
    QList<QStringList> rows;
    int headingRows = 1;
    QList<bool> textColumns;
    bool autofilter = false;
};

// Writes the sheets, in their order, as writeXlsxFile does one. progress,
// when given, is told the rows done of all the sheets' rows (every few
// hundred and at each sheet's end); it may throw to stop, and the target then
// stays as it was.
void writeXlsxBook(const QString& path, const QList<XlsxSheet>& sheets,
                   const std::function<void(int done, int total)>& progress = {});

// The grid's rows (fixed rows as headings); columns of a text data type stay
// text, as do those textColumns marks (codes and names a query put there).
// Throws Failure when the file cannot be written.
void writeGridXlsxFile(const GridTable& grid, const QString& path,
                       const QString& sheetName = QStringLiteral("Sheet1"),
                       const QList<bool>& textColumns = {});
// The same, reporting a failure under "SaveFG2Xlsx" and returning false.
bool saveFG2Xlsx(const GridTable& grid, const QString& path,
                 const QString& sheetName = QStringLiteral("Sheet1"), const QList<bool>& textColumns = {});
