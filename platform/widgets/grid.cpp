#include "platform/widgets/grid.h"

#include "platform/core/failure.h"
#include "platform/document/twips.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMap>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace {

struct RowRec {
    QStringList cells; // may be shorter than the column count
    QVariant data;     // row state of loaded grids, or a marker such as "START"
    int heightTw = -1;
    bool hidden = false;
    QMap<int, QColor> fore;
    QMap<int, QColor> back;
};

struct ColRec {
    int widthTw = -1;
    Grid::Align align = Grid::AlignGeneral;
    bool hidden = false;
    int dataType = 0;
    QVariant data;
};

Qt::Alignment toQt(Grid::Align a) {
    switch (a) {
    case Grid::AlignCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case Grid::AlignRight:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

const QColor kFixedBack(0xC0, 0xC0, 0xC0);
constexpr int kCellMarginPx = 8;

} // namespace

// Holds every cell of the grid; the view sees the rows below the fixed ones,
// and the fixed rows come back as the column headings.
class Grid::Model : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    std::vector<RowRec> rows;
    std::vector<ColRec> cols;
    int fixedRows = 1;
    int fixedCols = 0;
    bool bulk = false; // painting off: the view is told once, at the end

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : std::max(0, int(rows.size()) - fixedRows);
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(cols.size());
    }

    QString cell(int r, int c) const {
        const QStringList& cells = rows[size_t(r)].cells;
        return c < cells.size() ? cells[c] : QString();
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const int r = index.row() + fixedRows;
        const int c = index.column();
        if (r >= int(rows.size()) || c >= int(cols.size())) return {};
        switch (role) {
        case Qt::DisplayRole:
            return cell(r, c);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(toQt(cols[size_t(c)].align));
        case Qt::ForegroundRole: {
            const auto& fore = rows[size_t(r)].fore;
            auto it = fore.find(c);
            return it == fore.end() ? QVariant() : QVariant(*it);
        }
        case Qt::BackgroundRole: {
            const auto& back = rows[size_t(r)].back;
            auto it = back.find(c);
            if (it != back.end()) return *it;
            return c < fixedCols ? QVariant(kFixedBack) : QVariant();
        }
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= int(cols.size())) return {};
        if (role == Qt::DisplayRole) {
            QStringList lines;
            for (int r = 0; r < fixedRows && r < int(rows.size()); ++r)
                lines << cell(r, section);
            return lines.join(QLatin1Char('\n'));
        }
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(toQt(cols[size_t(section)].align));
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    void beginBulk() {
        if (!bulk) {
            beginResetModel();
            bulk = true;
        }
    }
    void endBulk() {
        if (bulk) {
            bulk = false;
            endResetModel();
        }
    }

    // A structural change that the view cannot follow row by row.
    template <typename F> void reshape(F&& change) {
        if (bulk) {
            change();
            return;
        }
        beginResetModel();
        change();
        endResetModel();
    }

    void insertRow(int at, RowRec rec) {
        if (bulk || at < fixedRows) {
            reshape([&] { rows.insert(rows.begin() + at, std::move(rec)); });
            return;
        }
        beginInsertRows({}, at - fixedRows, at - fixedRows);
        rows.insert(rows.begin() + at, std::move(rec));
        endInsertRows();
    }

    void removeRow(int at) {
        if (bulk || at < fixedRows) {
            reshape([&] { rows.erase(rows.begin() + at); });
            return;
        }
        beginRemoveRows({}, at - fixedRows, at - fixedRows);
        rows.erase(rows.begin() + at);
        endRemoveRows();
    }

    // Rows added or cut at the end, keeping the fixed rows.
    void resizeRows(int n) {
        const int old = int(rows.size());
        if (bulk) {
            rows.resize(size_t(n));
        } else if (n > old) {
            beginInsertRows({}, old - fixedRows, n - fixedRows - 1);
            rows.resize(size_t(n));
            endInsertRows();
        } else if (n < old) {
            beginRemoveRows({}, n - fixedRows, old - fixedRows - 1);
            rows.resize(size_t(n));
            endRemoveRows();
        }
    }

    void cellChanged(int r, int c) {
        if (bulk) return;
        if (r < fixedRows) {
            emit headerDataChanged(Qt::Horizontal, c, c);
        } else {
            const QModelIndex i = index(r - fixedRows, c);
            emit dataChanged(i, i);
        }
    }

    void rowChanged(int r) {
        if (bulk || cols.empty()) return;
        if (r < fixedRows) {
            emit headerDataChanged(Qt::Horizontal, 0, int(cols.size()) - 1);
        } else {
            emit dataChanged(index(r - fixedRows, 0), index(r - fixedRows, int(cols.size()) - 1));
        }
    }

    void allChanged() {
        if (bulk) return;
        if (!cols.empty()) {
            emit headerDataChanged(Qt::Horizontal, 0, int(cols.size()) - 1);
            if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, int(cols.size()) - 1));
        }
    }
};

Grid::Grid(QWidget* parent) : QTableView(parent), model_(new Model(this)) {
    model_->rows.resize(2);
    model_->cols.resize(2);
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    // Tab and Shift+Tab leave the grid as they leave every other list; the
    // arrows move between cells.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    row_ = 1;
    applyLayout();
    syncCurrent();
}

Grid::~Grid() = default;

void Grid::checkRow(int row) const {
    if (row < 0 || row >= rows())
        throw Failure(kSubscript, QStringLiteral("Subscript out of range (row %1)").arg(row));
}

void Grid::checkCol(int col) const {
    if (col < 0 || col >= cols())
        throw Failure(kSubscript, QStringLiteral("Subscript out of range (column %1)").arg(col));
}

int Grid::rows() const {
    return int(model_->rows.size());
}

void Grid::setRows(int n) {
    if (n < 0) throw Failure(kInvalidRow, QStringLiteral("Invalid Row value"));
    const int old = rows();
    if (n == old) return;
    if (n < model_->fixedRows) {
        model_->reshape([&] {
            model_->rows.resize(size_t(n));
            model_->fixedRows = n;
        });
    } else {
        model_->resizeRows(n);
    }
    if (row_ >= n)
        row_ = n > model_->fixedRows ? n - 1 : 0;
    else if (row_ < model_->fixedRows && n > model_->fixedRows)
        row_ = model_->fixedRows;
    if (!model_->bulk) {
        // rows below the old end are the only ones that can need their own height
        applyLayout(std::max(old, model_->fixedRows));
        syncCurrent();
    }
}

int Grid::cols() const {
    return int(model_->cols.size());
}

void Grid::setCols(int n) {
    if (n < 0) throw Failure(kInvalidCol, QStringLiteral("Invalid Col value"));
    if (n == cols()) return;
    const bool shrink = n < cols();
    model_->reshape([&] {
        model_->cols.resize(size_t(n));
        if (model_->fixedCols > n) model_->fixedCols = n;
        if (shrink) {
            for (RowRec& r : model_->rows) {
                if (r.cells.size() > n) r.cells.resize(n);
                r.fore.removeIf([n](auto it) { return it.key() >= n; });
                r.back.removeIf([n](auto it) { return it.key() >= n; });
            }
        }
    });
    if (col_ >= n) col_ = std::max(0, n - 1);
    if (!model_->bulk) {
        applyLayout();
        syncCurrent();
    }
}

int Grid::fixedRows() const {
    return model_->fixedRows;
}

void Grid::setFixedRows(int n) {
    if (n < 0 || n > rows()) throw Failure(kInvalidRow, QStringLiteral("Invalid Row value"));
    model_->reshape([&] { model_->fixedRows = n; });
    if (row_ < n) row_ = rows() > n ? n : 0;
    if (!model_->bulk) {
        applyLayout();
        syncCurrent();
    }
}

int Grid::fixedCols() const {
    return model_->fixedCols;
}

void Grid::setFixedCols(int n) {
    if (n < 0 || n > cols()) throw Failure(kInvalidCol, QStringLiteral("Invalid Col value"));
    model_->fixedCols = n;
    model_->allChanged();
}

QString Grid::textMatrix(int row, int col) const {
    checkRow(row);
    checkCol(col);
    return model_->cell(row, col);
}

void Grid::setTextMatrix(int row, int col, const QString& text) {
    checkRow(row);
    checkCol(col);
    QStringList& cells = model_->rows[size_t(row)].cells;
    if (cells.size() <= col) {
        if (text.isEmpty()) return;
        cells.resize(col + 1);
    }
    cells[col] = text;
    model_->cellChanged(row, col);
}

QString Grid::text() const {
    return textMatrix(row_, col_);
}

void Grid::setText(const QString& text) {
    setTextMatrix(row_, col_, text);
}

QVariant Grid::rowData(int row) const {
    checkRow(row);
    return model_->rows[size_t(row)].data;
}

void Grid::setRowData(int row, const QVariant& value) {
    checkRow(row);
    model_->rows[size_t(row)].data = value;
}

QVariant Grid::colData(int col) const {
    checkCol(col);
    return model_->cols[size_t(col)].data;
}

void Grid::setColData(int col, const QVariant& value) {
    checkCol(col);
    model_->cols[size_t(col)].data = value;
}

int Grid::colDataType(int col) const {
    checkCol(col);
    return model_->cols[size_t(col)].dataType;
}

void Grid::setColDataType(int col, int type) {
    checkCol(col);
    model_->cols[size_t(col)].dataType = type;
}

void Grid::addItem(const QString& tabText, int index) {
    const int at = index < 0 ? rows() : index;
    if (at > rows()) throw Failure(kSubscript, QStringLiteral("Subscript out of range (row %1)").arg(index));
    RowRec rec;
    const int n = cols();
    qsizetype start = 0;
    for (int c = 0; c < n; ++c) {
        const qsizetype tab = tabText.indexOf(QLatin1Char('\t'), start);
        rec.cells << tabText.mid(start, tab < 0 ? -1 : tab - start);
        if (tab < 0) break;
        start = tab + 1;
    }
    model_->insertRow(at, std::move(rec));
    if (row_ < model_->fixedRows && rows() > model_->fixedRows) row_ = model_->fixedRows;
    if (!model_->bulk) {
        applyRow(at);
        syncCurrent();
    }
}

void Grid::appendRow(QStringList cells, const QVariant& data) {
    if (cells.size() > cols()) cells.resize(cols());
    const int at = rows();
    RowRec rec;
    rec.cells = std::move(cells);
    rec.data = data;
    model_->insertRow(at, std::move(rec));
    if (row_ < model_->fixedRows && rows() > model_->fixedRows) row_ = model_->fixedRows;
    if (!model_->bulk) {
        applyRow(at);
        syncCurrent();
    }
}

void Grid::removeItem(int row) {
    checkRow(row);
    model_->removeRow(row);
    const int n = rows();
    if (row_ >= n) row_ = n > model_->fixedRows ? n - 1 : 0;
    if (!model_->bulk) {
        if (row < model_->fixedRows) applyLayout();
        syncCurrent();
    }
}

void Grid::clear() {
    for (RowRec& r : model_->rows) {
        r.cells.clear();
        r.fore.clear();
        r.back.clear();
    }
    model_->allChanged();
}

bool Grid::redraw() const {
    return !model_->bulk;
}

void Grid::setRedraw(bool on) {
    if (on == redraw()) return;
    if (!on) {
        model_->beginBulk();
        return;
    }
    model_->endBulk();
    applyLayout();
    syncCurrent();
    applyTopRow();
}

void Grid::autoSize(int col1, int col2) {
    if (col2 < 0) col2 = col1;
    checkCol(col1);
    checkCol(col2);
    const QFontMetrics cellFm = fontMetrics();
    // Whole texts are slow to measure with font fallback; a sum of cached
    // character widths is close enough for a column width.
    // one slot per character of the basic plane, -1 until measured: a plain
    // lookup per character of each of many thousand cells
    std::vector<int> charWidths(0x10000, -1);
    auto cellWidth = [&](const QString& t) {
        int w = 0;
        for (const QChar ch : t) {
            if (ch.isSurrogate()) return cellFm.horizontalAdvance(t);
            int& known = charWidths[ch.unicode()];
            if (known < 0) known = cellFm.horizontalAdvance(ch);
            w += known;
        }
        return w;
    };
    const QFontMetrics headFm = horizontalHeader()->fontMetrics();
    // Row by row, as the cells are held, every column at once.
    std::vector<int> widest(size_t(col2 - col1 + 1), 0);
    const int fixed = model_->fixedRows;
    const int n = rows();
    for (int r = 0; r < n; ++r) {
        const QStringList& cells = model_->rows[size_t(r)].cells;
        const int last = std::min(col2, int(cells.size()) - 1);
        for (int c = col1; c <= last; ++c) {
            const QString& t = cells[c];
            if (t.isEmpty()) continue;
            int& w = widest[size_t(c - col1)];
            w = std::max(w, r < fixed ? headFm.horizontalAdvance(t) : cellWidth(t));
        }
    }
    for (int c = col1; c <= col2; ++c) {
        model_->cols[size_t(c)].widthTw = twips::fromPxX(widest[size_t(c - col1)] + 2 * kCellMarginPx);
        if (!model_->bulk) applyColumn(c);
    }
}

void Grid::setFormatString(const QString& format) {
    format_ = format;
    const QString colPart = format.section(QLatin1Char(';'), 0, 0);
    const bool hasRowPart = format.contains(QLatin1Char(';'));
    const QStringList heads = colPart.split(QLatin1Char('|'));
    if (rows() == 0) setRows(1);
    if (fixedRows() == 0) setFixedRows(1);
    setCols(int(heads.size()));
    const QFontMetrics fm = horizontalHeader()->fontMetrics();
    for (int c = 0; c < int(heads.size()); ++c) {
        QString head = heads[c];
        Align align = AlignGeneral;
        if (!head.isEmpty()) {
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
        model_->cols[size_t(c)].align = align;
        setTextMatrix(0, c, head);
        model_->cols[size_t(c)].widthTw = twips::fromPxX(fm.horizontalAdvance(head) + 2 * kCellMarginPx);
    }
    if (hasRowPart) {
        const QStringList heads = format.section(QLatin1Char(';'), 1).split(QLatin1Char('|'));
        if (rows() < fixedRows() + int(heads.size()) - 1) setRows(fixedRows() + int(heads.size()) - 1);
        // The first entry heads the row-heading column itself.
        for (int i = 0; i < int(heads.size()); ++i)
            setTextMatrix(i == 0 ? 0 : fixedRows() + i - 1, 0, heads[i]);
    }
    model_->allChanged();
    if (!model_->bulk) applyLayout();
}

QString Grid::formatString() const {
    return format_;
}

int Grid::findRow(const QString& text, int startRow, int col, bool caseSensitive, bool fullMatch) const {
    checkCol(col);
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int r = startRow < 0 ? fixedRows() : startRow; r < rows(); ++r) {
        const QString cell = model_->cell(r, col);
        if (fullMatch ? cell.compare(text, cs) == 0 : cell.startsWith(text, cs)) return r;
    }
    return -1;
}

int Grid::rowHeight(int row) const {
    checkRow(row);
    const int h = model_->rows[size_t(row)].heightTw;
    if (h >= 0) return h;
    if (row < model_->fixedRows) return twips::fromPxY(horizontalHeader()->sizeHint().height());
    return twips::fromPxY(verticalHeader()->defaultSectionSize());
}

void Grid::setRowHeight(int row, int heightTw) {
    checkRow(row);
    model_->rows[size_t(row)].heightTw = std::max(0, heightTw);
    if (!model_->bulk) applyRow(row);
}

bool Grid::rowHidden(int row) const {
    checkRow(row);
    return model_->rows[size_t(row)].hidden;
}

void Grid::setRowHidden(int row, bool hidden) {
    checkRow(row);
    model_->rows[size_t(row)].hidden = hidden;
    if (!model_->bulk) applyRow(row);
}

bool Grid::rowIsVisible(int row) const {
    checkRow(row);
    if (row < model_->fixedRows) return model_->fixedRows > 0;
    const RowRec& rec = model_->rows[size_t(row)];
    if (rec.hidden || (rec.heightTw >= 0 && twips::toPxY(rec.heightTw) == 0)) return false;
    const int vr = row - model_->fixedRows;
    const int y = rowViewportPosition(vr);
    return y + QTableView::rowHeight(vr) > 0 && y < viewport()->height();
}

int Grid::topRow() const {
    const int vr = rowAt(0);
    return (vr < 0 ? 0 : vr) + model_->fixedRows;
}

void Grid::setTopRow(int row) {
    checkRow(row);
    if (row < model_->fixedRows) return;
    // A grid not yet shown has no scroll range: the row goes to the top when it is.
    pendingTop_ = row;
    applyTopRow();
}

void Grid::applyTopRow() {
    if (pendingTop_ < 0 || model_->bulk || !isVisible()) return;
    if (pendingTop_ < rows() && cols() > 0) {
        updateGeometries();
        scrollTo(model_->index(pendingTop_ - model_->fixedRows, std::clamp(col_, 0, cols() - 1)),
                 QAbstractItemView::PositionAtTop);
    }
    pendingTop_ = -1;
}

void Grid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    applyTopRow();
}

int Grid::row() const {
    return row_;
}

void Grid::setRow(int row) {
    if (row < 0 || row >= rows()) throw Failure(kInvalidRow, QStringLiteral("Invalid Row value"));
    row_ = row;
    syncCurrent();
}

int Grid::col() const {
    return col_;
}

void Grid::setCol(int col) {
    if (col < 0 || col >= cols()) throw Failure(kInvalidCol, QStringLiteral("Invalid Col value"));
    col_ = col;
    syncCurrent();
}

int Grid::mouseRow() const {
    return mouseRow_;
}
int Grid::mouseCol() const {
    return mouseCol_;
}

QColor Grid::cellForeColor(int row, int col) const {
    checkRow(row);
    checkCol(col);
    return model_->rows[size_t(row)].fore.value(col);
}

void Grid::setCellForeColor(int row, int col, const QColor& color) {
    checkRow(row);
    checkCol(col);
    auto& fore = model_->rows[size_t(row)].fore;
    if (color.isValid())
        fore.insert(col, color);
    else
        fore.remove(col);
    model_->cellChanged(row, col);
}

QColor Grid::cellBackColor(int row, int col) const {
    checkRow(row);
    checkCol(col);
    return model_->rows[size_t(row)].back.value(col);
}

void Grid::setCellBackColor(int row, int col, const QColor& color) {
    checkRow(row);
    checkCol(col);
    auto& back = model_->rows[size_t(row)].back;
    if (color.isValid())
        back.insert(col, color);
    else
        back.remove(col);
    model_->cellChanged(row, col);
}

int Grid::colWidth(int col) const {
    checkCol(col);
    const int w = model_->cols[size_t(col)].widthTw;
    return w >= 0 ? w : twips::fromPxX(horizontalHeader()->defaultSectionSize());
}

void Grid::setColWidth(int col, int widthTw) {
    checkCol(col);
    model_->cols[size_t(col)].widthTw = std::max(0, widthTw);
    if (!model_->bulk) applyColumn(col);
}

Grid::Align Grid::colAlignment(int col) const {
    checkCol(col);
    return model_->cols[size_t(col)].align;
}

void Grid::setColAlignment(int col, Align align) {
    checkCol(col);
    model_->cols[size_t(col)].align = align;
    model_->allChanged();
}

bool Grid::colHidden(int col) const {
    checkCol(col);
    return model_->cols[size_t(col)].hidden;
}

void Grid::setColHidden(int col, bool hidden) {
    checkCol(col);
    model_->cols[size_t(col)].hidden = hidden;
    if (!model_->bulk) applyColumn(col);
}

void Grid::setSelectRows(bool on) {
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    syncCurrent();
}

bool Grid::selectRows() const {
    return selectionBehavior() == QAbstractItemView::SelectRows;
}

void Grid::applyColumn(int col) {
    const ColRec& c = model_->cols[size_t(col)];
    horizontalHeader()->resizeSection(col, c.widthTw >= 0 ? twips::toPxX(c.widthTw)
                                                          : horizontalHeader()->defaultSectionSize());
    setColumnHidden(col, c.hidden);
}

void Grid::applyRow(int row) {
    if (row < model_->fixedRows) {
        applyHeader();
        return;
    }
    const RowRec& r = model_->rows[size_t(row)];
    const int vr = row - model_->fixedRows;
    QTableView::setRowHeight(vr, r.heightTw >= 0 ? twips::toPxY(r.heightTw)
                                                 : verticalHeader()->defaultSectionSize());
    QTableView::setRowHidden(vr, r.hidden);
}

void Grid::applyHeader() {
    QHeaderView* head = horizontalHeader();
    const int fixed = model_->fixedRows;
    head->setVisible(fixed > 0);
    bool custom = false;
    int px = 0;
    for (int r = 0; r < fixed; ++r) {
        const int h = model_->rows[size_t(r)].heightTw;
        custom = custom || h >= 0;
        px += h >= 0 ? twips::toPxY(h) : head->fontMetrics().height() + 6;
    }
    if (custom) {
        head->setFixedHeight(px);
    } else {
        head->setMinimumHeight(0);
        head->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void Grid::applyLayout(int fromRow) {
    for (int c = 0; c < cols(); ++c)
        applyColumn(c);
    applyHeader();
    const int n = rows();
    for (int r = std::max(fromRow, model_->fixedRows); r < n; ++r) {
        const RowRec& rec = model_->rows[size_t(r)];
        if (rec.heightTw >= 0 || rec.hidden) applyRow(r);
    }
}

void Grid::syncCurrent() {
    if (model_->bulk) return;
    syncing_ = true;
    if (row_ >= model_->fixedRows && row_ < rows() && col_ >= 0 && col_ < cols()) {
        const QModelIndex i = model_->index(row_ - model_->fixedRows, col_);
        selectionModel()->setCurrentIndex(
            i, QItemSelectionModel::ClearAndSelect |
                   (selectRows() ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    } else {
        selectionModel()->clear();
    }
    syncing_ = false;
}

void Grid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (syncing_ || model_->bulk || !current.isValid()) return;
    row_ = current.row() + model_->fixedRows;
    col_ = current.column();
    emit rowColChange();
}

void Grid::keyPressEvent(QKeyEvent* event) {
    event->ignore();
    emit keyDown(event);
    if (event->isAccepted()) return;
    QTableView::keyPressEvent(event);
}

void Grid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex i = indexAt(event->position().toPoint());
    mouseRow_ = i.isValid() ? i.row() + model_->fixedRows : -1;
    mouseCol_ = i.isValid() ? i.column() : -1;
    QTableView::mousePressEvent(event);
}

void Grid::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    // A press on the blank area beyond the cells is no click on the grid.
    if (event->button() == Qt::LeftButton && mouseRow_ >= 0) emit click();
}

void Grid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (mouseRow_ >= 0) emit dblClick();
}
