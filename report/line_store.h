#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// The report's lines as the comma-separated file keeps them: rows of cells,
// a fixed number of columns.
class LineStore {
public:
    int Cols() const { return cols_; }
    void SetCols(int cols);
    int Rows() const { return int(rows_.size()); }
    void Clear() { rows_.clear(); }
    void SetSeparators(QChar cell, QChar row) {
        cellSep_ = cell;
        rowSep_ = row;
    }
    QChar CellSep() const { return cellSep_; }
    QChar RowSep() const { return rowSep_; }
    // One row from the line, split at the cell separator; cells past the last
    // column are dropped.
    void AddItem(const QString& line);
    QString TextMatrix(int row, int col) const;
    // Every row with exactly Cols() cells.
    QList<QStringList> Table() const;

private:
    int cols_ = 100;
    QChar cellSep_ = QLatin1Char('#');
    QChar rowSep_ = QLatin1Char(';');
    QList<QStringList> rows_;
};
