/*
 * Holds a grid's cells, per-row and per-column records and fixed counts, and serves them to views
 * as a Qt table model. Public accessors use grid rows that include the fixed rows; the model side
 * shifts every row by fixedRows_, so model row 0 is grid row fixedRows_, and the fixed rows come
 * back as horizontal header text. Views are notified in one of three ways: exact insert or remove
 * ranges, a full reset through reshape when heading rows move, or not at all while bulk_ is set.
 * setRedraw(false) opens a reset that setRedraw(true) closes. shapeChanged is sent on every count
 * change, even in bulk.
 */
#include "platform/document/grid_table.h"

#include "platform/core/failure.h"
#include "platform/document/twips.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>

namespace {

// What the grid control took for a number when aligning a "general"
// column: a sign, digits with or without thousands separators, a fraction.
bool looksNumeric(const QString& text) {
    // Matches an optional sign followed by either comma groups of exactly three digits or plain
    // digits, with an optional fraction, or else a bare fraction. "1,234.5", "-.5" and " 12 "
    // match; "1,23", "12a" and "" do not.
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?((\d{1,3}(,\d{3})+|\d+)(\.\d*)?|\.\d+)$)"));
    return number.match(text.trimmed()).hasMatch();
}

// AlignGeneral maps to left here; cellAlignment decides when a general cell goes right instead.
Qt::Alignment toQt(GridTable::Align a) {
    switch (a) {
    case GridTable::AlignCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case GridTable::AlignRight:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Background for cells in fixed columns that have no colour of their own.
const QColor kFixedBack(0xC0, 0xC0, 0xC0);
// Padding added on each side of measured text by autoSize and setFormatString.
constexpr int kCellMarginPx = 8;
// What a table view draws for a row or column never sized, at the usual
// resolution, for a table that no view shows.
constexpr int kDefaultRowPx = 30;
constexpr int kDefaultColPx = 100;

} // namespace

// fixedRows_ starts at 1, so the two initial rows are one heading row and one data row; the pixel
// defaults are stored in twips.
GridTable::GridTable(QObject* parent)
    : QAbstractTableModel(parent), defaultRowHeightTw_(twips::fromPxY(kDefaultRowPx)),
      defaultColWidthTw_(twips::fromPxX(kDefaultColPx)) {
    rows_.resize(2);
    cols_.resize(2);
}

GridTable::~GridTable() = default;

// Every public accessor checks before indexing, because the private cell() does not check.
void GridTable::checkRow(int row) const {
    if (row < 0 || row >= rows())
        throw Failure(kSubscript, QStringLiteral("Subscript out of range (row %1)").arg(row));
}

void GridTable::checkCol(int col) const {
    if (col < 0 || col >= cols())
        throw Failure(kSubscript, QStringLiteral("Subscript out of range (column %1)").arg(col));
}

// The row must be in range; a column past the stored list reads as empty, since lists may be
// shorter than the column count.
QString GridTable::cell(int r, int c) const {
    const QStringList& cells = rows_[size_t(r)].cells;
    return c < cells.size() ? cells[c] : QString();
}

// A structural change that the views cannot follow row by row.
template <typename F> void GridTable::reshape(F&& change) {
    // With bulk_ set, the reset opened by setRedraw(false) is still open and covers this change,
    // so only the change runs.
    if (bulk_) {
        change();
        return;
    }
    beginResetModel();
    change();
    endResetModel();
}

void GridTable::insertRow(int at, RowRec rec) {
    // Inserting among the fixed rows changes the headers rather than a model row range, so views
    // are reset. Otherwise grid row `at` is model row at - fixedRows_; with one fixed row, row 3
    // becomes model row 2.
    if (bulk_ || at < fixedRows_) {
        reshape([&] { rows_.insert(rows_.begin() + at, std::move(rec)); });
    } else {
        beginInsertRows({}, at - fixedRows_, at - fixedRows_);
        rows_.insert(rows_.begin() + at, std::move(rec));
        endInsertRows();
    }
    emit shapeChanged();
}

void GridTable::cellChanged(int r, int c) {
    if (bulk_) return;
    // Fixed rows are shown as header text, so a change there refreshes column c's header.
    if (r < fixedRows_) {
        emit headerDataChanged(Qt::Horizontal, c, c);
    } else {
        const QModelIndex i = index(r - fixedRows_, c);
        emit dataChanged(i, i);
    }
}

// Refreshes every header and data cell without a reset; used where only alignment, colours, fixed
// columns or texts changed.
void GridTable::allChanged() {
    if (bulk_) return;
    if (!cols_.empty()) {
        emit headerDataChanged(Qt::Horizontal, 0, int(cols_.size()) - 1);
        if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, int(cols_.size()) - 1));
    }
}

int GridTable::rows() const {
    return int(rows_.size());
}

void GridTable::setRows(int n) {
    if (n < 0) throw Failure(kInvalidRow, QStringLiteral("Invalid Row value"));
    const int old = rows();
    if (n == old) return;
    // Shrinking below the fixed rows also lowers fixedRows_, for example from 2 to 1 when n is 1;
    // because the headers change, views are reset.
    if (n < fixedRows_) {
        reshape([&] {
            rows_.resize(size_t(n));
            fixedRows_ = n;
        });
    } else if (bulk_) {
        rows_.resize(size_t(n));
    } else if (n > old) {
        // Growing from 2 to 5 rows with one fixed row inserts model rows 1..3.
        beginInsertRows({}, old - fixedRows_, n - fixedRows_ - 1);
        rows_.resize(size_t(n));
        endInsertRows();
    } else {
        // Shrinking from 5 to 2 rows with one fixed row removes model rows 1..3.
        beginRemoveRows({}, n - fixedRows_, old - fixedRows_ - 1);
        rows_.resize(size_t(n));
        endRemoveRows();
    }
    emit shapeChanged();
}

int GridTable::cols() const {
    return int(cols_.size());
}

void GridTable::setCols(int n) {
    if (n < 0) throw Failure(kInvalidCol, QStringLiteral("Invalid Col value"));
    if (n == cols()) return;
    const bool shrink = n < cols();
    // Column changes always reset views. When shrinking, texts and colours past the new edge are
    // dropped so they cannot reappear if columns are added again.
    reshape([&] {
        cols_.resize(size_t(n));
        if (fixedCols_ > n) fixedCols_ = n;
        if (shrink) {
            for (RowRec& r : rows_) {
                if (r.cells.size() > n) r.cells.resize(n);
                r.fore.removeIf([n](auto it) { return it.key() >= n; });
                r.back.removeIf([n](auto it) { return it.key() >= n; });
            }
        }
    });
    emit shapeChanged();
}

int GridTable::fixedRows() const {
    return fixedRows_;
}

// Moving the boundary shifts both the model rows and the header text, hence the reset.
void GridTable::setFixedRows(int n) {
    if (n < 0 || n > rows()) throw Failure(kInvalidRow, QStringLiteral("Invalid Row value"));
    reshape([&] { fixedRows_ = n; });
    emit shapeChanged();
}

int GridTable::fixedCols() const {
    return fixedCols_;
}

void GridTable::setFixedCols(int n) {
    if (n < 0 || n > cols()) throw Failure(kInvalidCol, QStringLiteral("Invalid Col value"));
    // Fixed columns only change the background colour in data(), so a refresh is enough.
    fixedCols_ = n;
    allChanged();
}

QString GridTable::textMatrix(int row, int col) const {
    checkRow(row);
    checkCol(col);
    return cell(row, col);
}

void GridTable::setTextMatrix(int row, int col, const QString& text) {
    checkRow(row);
    checkCol(col);
    QStringList& cells = rows_[size_t(row)].cells;
    // Writing an empty text past the stored list is skipped, since such cells already read as
    // empty; otherwise the list is padded with empty strings.
    if (cells.size() <= col) {
        if (text.isEmpty()) return;
        cells.resize(col + 1);
    }
    cells[col] = text;
    cellChanged(row, col);
}

QVariant GridTable::rowData(int row) const {
    checkRow(row);
    return rows_[size_t(row)].data;
}

void GridTable::setRowData(int row, const QVariant& value) {
    checkRow(row);
    rows_[size_t(row)].data = value;
}

int GridTable::rowKind(int row) const {
    checkRow(row);
    return rows_[size_t(row)].kind;
}

void GridTable::setRowKind(int row, int kind) {
    checkRow(row);
    rows_[size_t(row)].kind = kind;
}

QVariant GridTable::colData(int col) const {
    checkCol(col);
    return cols_[size_t(col)].data;
}

void GridTable::setColData(int col, const QVariant& value) {
    checkCol(col);
    cols_[size_t(col)].data = value;
}

int GridTable::colDataType(int col) const {
    checkCol(col);
    return cols_[size_t(col)].dataType;
}

void GridTable::setColDataType(int col, int type) {
    checkCol(col);
    cols_[size_t(col)].dataType = type;
}

void GridTable::addItem(const QString& tabText, int index) {
    // at equal to rows() appends; anything larger throws.
    const int at = index < 0 ? rows() : index;
    if (at > rows()) throw Failure(kSubscript, QStringLiteral("Subscript out of range (row %1)").arg(index));
    RowRec rec;
    const int n = cols();
    qsizetype start = 0;
    // Splits one text per column: with 2 columns, "a\tb\tc" gives "a" and "b" and drops "c"; with
    // 3 columns, "a" gives one cell and the rest read as empty.
    for (int c = 0; c < n; ++c) {
        const qsizetype tab = tabText.indexOf(QLatin1Char('\t'), start);
        // mid with -1 takes the rest of the text after the last tab.
        rec.cells << tabText.mid(start, tab < 0 ? -1 : tab - start);
        if (tab < 0) break;
        start = tab + 1;
    }
    insertRow(at, std::move(rec));
}

void GridTable::appendRow(QStringList cells, const QVariant& data, int kind) {
    if (cells.size() > cols()) cells.resize(cols());
    RowRec rec;
    rec.cells = std::move(cells);
    rec.data = data;
    rec.kind = kind;
    insertRow(rows(), std::move(rec));
}

// All rows are announced in one insert range, at - fixedRows_ through at - fixedRows_ + added - 1.
// The caller's vector is left empty afterwards.
void GridTable::appendRows(GridRows&& rows) {
    if (rows.empty()) return;
    const int at = this->rows();
    const int added = int(rows.size());
    const qsizetype n = cols();
    auto append = [&] {
        rows_.reserve(rows_.size() + rows.size());
        for (GridRow& row : rows) {
            RowRec& rec = rows_.emplace_back();
            if (row.cells.size() > n) row.cells.resize(n);
            rec.cells = std::move(row.cells);
            rec.data = std::move(row.data);
            rec.kind = row.kind;
        }
    };
    if (bulk_) {
        append();
    } else {
        beginInsertRows({}, at - fixedRows_, at - fixedRows_ + added - 1);
        append();
        endInsertRows();
    }
    rows.clear();
    emit shapeChanged();
}

void GridTable::swapContents(GridTable& other) {
    if (&other == this) return;
    // The nesting puts both tables inside a reset while their contents are swapped. Fonts, default
    // sizes, format string and bulk state stay with each table.
    reshape([&] {
        other.reshape([&] {
            std::swap(rows_, other.rows_);
            std::swap(cols_, other.cols_);
            std::swap(fixedRows_, other.fixedRows_);
            std::swap(fixedCols_, other.fixedCols_);
        });
    });
    emit shapeChanged();
    emit other.shapeChanged();
}

void GridTable::removeItem(int row) {
    // Removing a fixed row resets views, as insertRow does.
    checkRow(row);
    if (bulk_ || row < fixedRows_) {
        reshape([&] { rows_.erase(rows_.begin() + row); });
    } else {
        beginRemoveRows({}, row - fixedRows_, row - fixedRows_);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
    }
    emit shapeChanged();
}

void GridTable::clear() {
    // Row data, kinds, sizes and hiding are kept.
    for (RowRec& r : rows_) {
        r.cells.clear();
        r.fore.clear();
        r.back.clear();
    }
    allChanged();
}

bool GridTable::redraw() const {
    return !bulk_;
}

void GridTable::setRedraw(bool on) {
    // The early return keeps each begin and end reset paired. Between the two calls, each change
    // skips its own notices.
    if (on == redraw()) return;
    if (!on) {
        beginResetModel();
        bulk_ = true;
    } else {
        bulk_ = false;
        endResetModel();
    }
}

void GridTable::setFonts(const QFont& cells, const QFont& headings) {
    cellFont_ = cells;
    headFont_ = headings;
}

void GridTable::autoSize(int col1, int col2) {
    // col2 -1 means col1 only.
    if (col2 < 0) col2 = col1;
    checkCol(col1);
    checkCol(col2);
    // Fixed rows are measured whole in the heading font; data rows use the per-character cache
    // below.
    const QFontMetrics cellFm(cellFont_.value_or(QGuiApplication::font()));
    // Whole texts are slow to measure with font fallback; a sum of cached
    // character widths is close enough for a column width.
    // one slot per character of the basic plane, -1 until measured: a plain
    // lookup per character of each of many thousand cells
    std::vector<int> charWidths(0x10000, -1);
    auto cellWidth = [&](const QString& t) {
        int w = 0;
        for (const QChar ch : t) {
            // The cache has one slot per 16-bit unit, so a text holding a surrogate pair is
            // measured whole instead.
            if (ch.isSurrogate()) return cellFm.horizontalAdvance(t);
            int& known = charWidths[ch.unicode()];
            if (known < 0) known = cellFm.horizontalAdvance(ch);
            w += known;
        }
        return w;
    };
    const QFontMetrics headFm(headFont_.value_or(QGuiApplication::font()));
    // Row by row, as the cells are held, every column at once.
    std::vector<int> widest(size_t(col2 - col1 + 1), 0);
    const int n = rows();
    for (int r = 0; r < n; ++r) {
        const QStringList& cells = rows_[size_t(r)].cells;
        // Limits the scan to the cells this row actually stores.
        const int last = std::min(col2, int(cells.size()) - 1);
        for (int c = col1; c <= last; ++c) {
            const QString& t = cells[c];
            if (t.isEmpty()) continue;
            int& w = widest[size_t(c - col1)];
            w = std::max(w, r < fixedRows_ ? headFm.horizontalAdvance(t) : cellWidth(t));
        }
    }
    for (int c = col1; c <= col2; ++c) {
        // Width is the widest text plus margins on both sides: 84 px of text gives 100 px, and an
        // empty column gets 16 px.
        cols_[size_t(c)].widthTw = twips::fromPxX(widest[size_t(c - col1)] + 2 * kCellMarginPx);
        if (!bulk_) emit colLayoutChanged(c);
    }
}

void GridTable::setFormatString(const QString& format) {
    format_ = format;
    const QString colPart = format.section(QLatin1Char(';'), 0, 0);
    const bool hasRowPart = format.contains(QLatin1Char(';'));
    const QStringList heads = colPart.split(QLatin1Char('|'));
    // Ensures a heading row exists to hold the column heads.
    if (rows() == 0) setRows(1);
    if (fixedRows() == 0) setFixedRows(1);
    setCols(int(heads.size()));
    const QFontMetrics fm(headFont_.value_or(QGuiApplication::font()));
    for (int c = 0; c < int(heads.size()); ++c) {
        QString head = heads[c];
        Align align = AlignGeneral;
        if (!head.isEmpty()) {
            // A leading <, ^ or > sets the alignment and is removed. A head without one stays
            // general and keeps its first character.
            switch (head[0].unicode()) {
            case '<':
                align = AlignLeft;
                break;
            case '^':
                align = AlignCenter;
                break;
            case '>':
                align = AlignRight;
                break;
            }
            if (align != AlignGeneral) head.remove(0, 1);
        }
        cols_[size_t(c)].align = align;
        setTextMatrix(0, c, head);
        // Each column's width is reset to its heading's width, replacing any earlier width.
        cols_[size_t(c)].widthTw = twips::fromPxX(fm.horizontalAdvance(head) + 2 * kCellMarginPx);
    }
    // Everything after the first ';' is the row part. With "^No|<Name;Total|A|B" and one fixed
    // row, "Total" replaces the head "No" at row 0, "A" goes to row 1 and "B" to row 2, adding
    // rows as needed.
    if (hasRowPart) {
        const QStringList heads = format.section(QLatin1Char(';'), 1).split(QLatin1Char('|'));
        if (rows() < fixedRows() + int(heads.size()) - 1) setRows(fixedRows() + int(heads.size()) - 1);
        // The first entry heads the row-heading column itself.
        for (int i = 0; i < int(heads.size()); ++i)
            setTextMatrix(i == 0 ? 0 : fixedRows() + i - 1, 0, heads[i]);
    }
    allChanged();
    if (!bulk_)
        for (int c = 0; c < cols(); ++c)
            emit colLayoutChanged(c);
}

QString GridTable::formatString() const {
    return format_;
}

int GridTable::findRow(const QString& text, int startRow, int col, bool caseSensitive, bool fullMatch) const {
    checkCol(col);
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // With fullMatch false, an empty text matches the first row scanned, since every string begins
    // with "". A start at or past the last row returns -1.
    for (int r = startRow < 0 ? fixedRows() : startRow; r < rows(); ++r) {
        const QString c = cell(r, col);
        if (fullMatch ? c.compare(text, cs) == 0 : c.startsWith(text, cs)) return r;
    }
    return -1;
}

int GridTable::rowHeight(int row) const {
    checkRow(row);
    const int h = rows_[size_t(row)].heightTw;
    // -1 marks a row never sized; setRowHeight clamps to 0 or more, so a row cannot go back to the
    // default through it.
    return h >= 0 ? h : defaultRowHeightTw_;
}

void GridTable::setRowHeight(int row, int heightTw) {
    checkRow(row);
    rows_[size_t(row)].heightTw = std::max(0, heightTw);
    if (!bulk_) emit rowLayoutChanged(row);
}

bool GridTable::rowHeightSet(int row) const {
    checkRow(row);
    return rows_[size_t(row)].heightTw >= 0;
}

bool GridTable::rowHidden(int row) const {
    checkRow(row);
    return rows_[size_t(row)].hidden;
}

void GridTable::setRowHidden(int row, bool hidden) {
    checkRow(row);
    rows_[size_t(row)].hidden = hidden;
    if (!bulk_) emit rowLayoutChanged(row);
}

int GridTable::colWidth(int col) const {
    checkCol(col);
    const int w = cols_[size_t(col)].widthTw;
    return w >= 0 ? w : defaultColWidthTw_;
}

void GridTable::setColWidth(int col, int widthTw) {
    checkCol(col);
    cols_[size_t(col)].widthTw = std::max(0, widthTw);
    if (!bulk_) emit colLayoutChanged(col);
}

bool GridTable::colWidthSet(int col) const {
    checkCol(col);
    return cols_[size_t(col)].widthTw >= 0;
}

// No signal is sent, so views pick up new defaults only on their next layout pass.
void GridTable::setDefaultSizes(int rowHeightTw, int colWidthTw) {
    defaultRowHeightTw_ = rowHeightTw;
    defaultColWidthTw_ = colWidthTw;
}

Qt::Alignment GridTable::cellAlignment(int row, int col) const {
    checkRow(row);
    checkCol(col);
    const Align align = cols_[size_t(col)].align;
    // Only general columns test the text, and they go right-aligned when it looks numeric.
    if (align == AlignGeneral && looksNumeric(cell(row, col))) return toQt(AlignRight);
    return toQt(align);
}

GridTable::Align GridTable::colAlignment(int col) const {
    checkCol(col);
    return cols_[size_t(col)].align;
}

void GridTable::setColAlignment(int col, Align align) {
    checkCol(col);
    cols_[size_t(col)].align = align;
    allChanged();
}

bool GridTable::colHidden(int col) const {
    checkCol(col);
    return cols_[size_t(col)].hidden;
}

void GridTable::setColHidden(int col, bool hidden) {
    checkCol(col);
    cols_[size_t(col)].hidden = hidden;
    if (!bulk_) emit colLayoutChanged(col);
}

QColor GridTable::cellForeColor(int row, int col) const {
    checkRow(row);
    checkCol(col);
    // A column with no entry gives an invalid QColor.
    return rows_[size_t(row)].fore.value(col);
}

void GridTable::setCellForeColor(int row, int col, const QColor& color) {
    checkRow(row);
    checkCol(col);
    auto& fore = rows_[size_t(row)].fore;
    // An invalid colour removes the entry, so the cell falls back to its default.
    if (color.isValid())
        fore.insert(col, color);
    else
        fore.remove(col);
    cellChanged(row, col);
}

QColor GridTable::cellBackColor(int row, int col) const {
    checkRow(row);
    checkCol(col);
    return rows_[size_t(row)].back.value(col);
}

void GridTable::setCellBackColor(int row, int col, const QColor& color) {
    checkRow(row);
    checkCol(col);
    auto& back = rows_[size_t(row)].back;
    if (color.isValid())
        back.insert(col, color);
    else
        back.remove(col);
    cellChanged(row, col);
}

int GridTable::rowCount(const QModelIndex& parent) const {
    // The max keeps the count at zero or above if fixedRows_ exceeds the stored rows.
    return parent.isValid() ? 0 : std::max(0, int(rows_.size()) - fixedRows_);
}

int GridTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(cols_.size());
}

QVariant GridTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int r = index.row() + fixedRows_;
    const int c = index.column();
    if (r >= int(rows_.size()) || c >= int(cols_.size())) return {};
    switch (role) {
    case Qt::DisplayRole:
        return cell(r, c);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(cellAlignment(r, c));
    case Qt::ForegroundRole: {
        const auto& fore = rows_[size_t(r)].fore;
        auto it = fore.find(c);
        // No entry gives an empty variant, so the view uses its own colour.
        return it == fore.end() ? QVariant() : QVariant(*it);
    }
    case Qt::BackgroundRole: {
        const auto& back = rows_[size_t(r)].back;
        auto it = back.find(c);
        if (it != back.end()) return *it;
        // A cell's own colour wins over the fixed-column grey.
        return c < fixedCols_ ? QVariant(kFixedBack) : QVariant();
    }
    default:
        return {};
    }
}

QVariant GridTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(cols_.size())) return {};
    if (role == Qt::DisplayRole) {
        QStringList lines;
        // Two fixed rows holding "Qty" and "kg" give the header "Qty\nkg".
        for (int r = 0; r < fixedRows_ && r < int(rows_.size()); ++r)
            lines << cell(r, section);
        return lines.join(QLatin1Char('\n'));
    }
    if (role == Qt::TextAlignmentRole) {
        // a general column's heading stands over its numbers when it holds them
        const Align align = cols_[size_t(section)].align;
        if (align != AlignGeneral) return QVariant::fromValue(toQt(align));
        // A general column's header follows its first non-empty data cell, so it goes right over a
        // column whose first value is numeric.
        for (int r = fixedRows_; r < int(rows_.size()); ++r) {
            const QString t = cell(r, section);
            if (!t.isEmpty()) return QVariant::fromValue(cellAlignment(r, section));
        }
        return QVariant::fromValue(toQt(AlignGeneral));
    }
    return {};
}

Qt::ItemFlags GridTable::flags(const QModelIndex& index) const {
    // Cells can be selected but are never editable through the model.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
