/*
 * Stores report lines as rows of cells capped at a column count; a row can hold fewer cells than
 * Cols(), so TextMatrix returns an empty string for a missing cell and Table pads each copy.
 */
#include "report/line_store.h"

#include "platform/failure.h"

void LineStore::SetCols(int cols) {
    if (cols < 0)
        throw Failure(380, QStringLiteral("欄數不正確: %1").arg(cols));
    cols_ = cols;
    // Lowering the count trims every stored row, while raising it leaves rows short.
    for (QStringList& row : rows_)
        row = row.mid(0, cols_);
}

void LineStore::AddItem(const QString& line) { rows_.append(line.split(cellSep_).mid(0, cols_)); }

QString LineStore::TextMatrix(int row, int col) const {
    if (row < 0 || row >= Rows() || col < 0 || col >= cols_)
        throw Failure(FailNo::SubscriptRange, QStringLiteral("下標超出範圍: %1, %2").arg(row).arg(col));
    return rows_[row].value(col);
}

QList<QStringList> LineStore::Table() const {
    QList<QStringList> out;
    out.reserve(rows_.size());
    for (const QStringList& row : rows_) {
        QStringList full = row;
        while (full.size() < cols_)
            full << QString();
        out << full;
    }
    return out;
}
