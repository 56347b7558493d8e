/*
 * Shows a GridTable in a table view where the table's leading fixed rows are drawn by the
 * horizontal header, so grid row r is view row r minus the fixed count. The grid keeps its own
 * current cell in row_ and col_, which may sit on a heading; syncCurrent pushes it to the view and
 * currentChanged takes the user's moves back, with syncing_ stopping the loop. The table stores
 * sizes in twips, and applyColumn, applyRow and applyHeader turn them into pixels. While the
 * table's redraw is off, syncing, layout and pending scrolls wait. Copy, find, clipped-text tool
 * tips and click tracking sit on top.
 */
#include "platform/widgets/grid.h"

#include "platform/core/failure.h"
#include "platform/document/twips.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <climits>

Grid::Grid(QWidget* parent) : QTableView(parent), table_(new GridTable(this)) {
    setModel(table_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Shift with the arrows or a click selects a range to copy.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    // Tab and Shift+Tab leave the grid as they leave every other list; the
    // arrows move between cells.
    setTabKeyNavigation(false);
    // The headings are drawn by the horizontal header, so the view's row header has nothing to
    // show.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row heights come only from applyRow; a minimum of zero lets a row sized to zero twips shrink
    // to nothing, which rowIsVisible counts as not visible.
    verticalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    giveViewMeasures();
    // Connected after the view's own: the rows and sections are there when
    // the grid lays them out.
    connect(table_, &GridTable::shapeChanged, this, &Grid::followShape);
    connect(table_, &QAbstractItemModel::modelReset, this, &Grid::followReset);
    connect(table_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // a new section is already as a row never sized or hidden is drawn
        for (int r = first + table_->fixedRows(); r <= last + table_->fixedRows(); ++r)
            if (table_->rowHeightSet(r) || table_->rowHidden(r)) applyRow(r);
    });
    connect(table_, &GridTable::rowLayoutChanged, this, &Grid::applyRow);
    connect(table_, &GridTable::colLayoutChanged, this, &Grid::applyColumn);
    // shownRows_ remembers the row count so followShape can tell rows added from rows cut.
    shownRows_ = table_->rows();
    // The current row starts below one heading row; syncCurrent clears the selection while that is
    // no data row.
    row_ = 1;
    applyLayout();
    syncCurrent();
}

Grid::~Grid() = default;

// The table measures texts in the grid's fonts, and a row or column never
// sized measures what the view draws.
void Grid::giveViewMeasures() {
    table_->setFonts(font(), horizontalHeader()->font());
    table_->setDefaultSizes(twips::fromPxY(verticalHeader()->defaultSectionSize()),
                            twips::fromPxX(horizontalHeader()->defaultSectionSize()));
}

void Grid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // A new font or style changes the default section sizes and text widths, so the table is
    // handed them again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) giveViewMeasures();
}

// Rows added put the current row on the first data row when it was on the
// headings; rows cut keep it inside the grid.
void Grid::followShape() {
    // Example: with one fixed row and row_ 0, growing from 1 to 5 rows moves row_ to 1; shrinking
    // from 5 to 3 with row_ 4 moves it to 2; shrinking to the heading alone leaves row_ 0.
    const int n = table_->rows();
    const int fixed = table_->fixedRows();
    if (n > shownRows_) {
        if (row_ < fixed && n > fixed) row_ = fixed;
    } else if (row_ >= n) {
        row_ = n > fixed ? n - 1 : 0;
    }
    shownRows_ = n;
    // col_ falls back to the last column, or to 0 when there is none.
    if (col_ >= cols()) col_ = std::max(0, cols() - 1);
    syncCurrent();
}

void Grid::followReset() {
    // While redraw is off a reset leaves the view as it is; with redraw on, the whole layout is
    // applied, then the current cell, then any top row that waited.
    if (!table_->redraw()) return;
    applyLayout();
    syncCurrent();
    applyTopRow();
}

int Grid::rows() const {
    return table_->rows();
}

void Grid::setRows(int n) {
    table_->setRows(n);
    const int fixed = table_->fixedRows();
    // The current row is clamped to the last row, or to 0 when only headings remain, and moved off
    // the headings onto the first data row when data rows exist.
    if (row_ >= n)
        row_ = n > fixed ? n - 1 : 0;
    else if (row_ < fixed && n > fixed)
        row_ = fixed;
    syncCurrent();
}

int Grid::cols() const {
    return table_->cols();
}

void Grid::setCols(int n) {
    table_->setCols(n);
}

int Grid::fixedRows() const {
    return table_->fixedRows();
}

void Grid::setFixedRows(int n) {
    table_->setFixedRows(n);
    // Example: with row_ 0 and three fixed rows over five rows, row_ becomes 3; with only the
    // three fixed rows it becomes 0.
    if (row_ < n) row_ = rows() > n ? n : 0;
    syncCurrent();
}

int Grid::fixedCols() const {
    return table_->fixedCols();
}

void Grid::setFixedCols(int n) {
    table_->setFixedCols(n);
}

QString Grid::textMatrix(int row, int col) const {
    return table_->textMatrix(row, col);
}

void Grid::setTextMatrix(int row, int col, const QString& text) {
    table_->setTextMatrix(row, col, text);
}

QString Grid::text() const {
    // Reads the cell at the grid's own current row and column, which may be a heading cell.
    return textMatrix(row_, col_);
}

void Grid::setText(const QString& text) {
    setTextMatrix(row_, col_, text);
}

QVariant Grid::rowData(int row) const {
    return table_->rowData(row);
}

void Grid::setRowData(int row, const QVariant& value) {
    table_->setRowData(row, value);
}

QVariant Grid::colData(int col) const {
    return table_->colData(col);
}

void Grid::setColData(int col, const QVariant& value) {
    table_->setColData(col, value);
}

int Grid::colDataType(int col) const {
    return table_->colDataType(col);
}

void Grid::setColDataType(int col, int type) {
    table_->setColDataType(col, type);
}

void Grid::addItem(const QString& tabText, int index) {
    table_->addItem(tabText, index);
}

void Grid::appendRow(QStringList cells, const QVariant& data) {
    table_->appendRow(std::move(cells), data);
}

void Grid::removeItem(int row) {
    table_->removeItem(row);
}

void Grid::clear() {
    table_->clear();
}

bool Grid::redraw() const {
    return table_->redraw();
}

void Grid::setRedraw(bool on) {
    table_->setRedraw(on);
}

void Grid::autoSize(int col1, int col2) {
    giveViewMeasures();
    table_->autoSize(col1, col2);
}

void Grid::setFormatString(const QString& format) {
    giveViewMeasures();
    // Whether heading rows existed is read before the format, which may add them.
    const bool headings = table_->fixedRows() > 0;
    table_->setFormatString(format);
    // a grid that gets its heading row here leaves the current row on it only
    // when there is no data row
    if (!headings && row_ < 1) row_ = rows() > 1 ? 1 : 0;
    if (table_->redraw()) applyLayout();
}

QString Grid::formatString() const {
    return table_->formatString();
}

int Grid::findRow(const QString& text, int startRow, int col, bool caseSensitive, bool fullMatch) const {
    return table_->findRow(text, startRow, col, caseSensitive, fullMatch);
}

// A row never sized is as tall as the view draws it.
int Grid::rowHeight(int row) const {
    if (table_->rowHeightSet(row)) return table_->rowHeight(row);
    // A heading row never sized takes the header's hinted height, a data row the view's default
    // row height, both turned into twips.
    if (row < table_->fixedRows()) return twips::fromPxY(horizontalHeader()->sizeHint().height());
    return twips::fromPxY(verticalHeader()->defaultSectionSize());
}

void Grid::setRowHeight(int row, int heightTw) {
    table_->setRowHeight(row, heightTw);
}

bool Grid::rowHidden(int row) const {
    return table_->rowHidden(row);
}

void Grid::setRowHidden(int row, bool hidden) {
    table_->setRowHidden(row, hidden);
}

bool Grid::rowIsVisible(int row) const {
    // Heading rows count as visible; a data row must be neither hidden nor sized to zero pixels,
    // and some part of it must lie inside the viewport.
    table_->checkRow(row);
    const int fixed = table_->fixedRows();
    if (row < fixed) return fixed > 0;
    if (table_->rowHidden(row) || (table_->rowHeightSet(row) && twips::toPxY(table_->rowHeight(row)) == 0))
        return false;
    const int vr = row - fixed;
    const int y = rowViewportPosition(vr);
    // Example: a 20-pixel row at y = -15 still shows its lower 5 pixels and counts; at y = -20 it
    // does not.
    return y + QTableView::rowHeight(vr) > 0 && y < viewport()->height();
}

int Grid::topRow() const {
    // rowAt(0) is -1 when no data row lies at the top of the viewport; the answer then is the
    // first data row.
    const int vr = rowAt(0);
    return (vr < 0 ? 0 : vr) + table_->fixedRows();
}

void Grid::setTopRow(int row) {
    table_->checkRow(row);
    // A heading row is ignored without error, as headings never scroll.
    if (row < table_->fixedRows()) return;
    // A grid not yet shown has no scroll range: the row goes to the top when it is.
    pendingTop_ = row;
    applyTopRow();
}

void Grid::applyTopRow() {
    // Also called from showEvent and followReset, so a row asked for while the grid was hidden or
    // redraw was off is scrolled to once the grid can; after that the request is forgotten.
    if (pendingTop_ < 0 || !table_->redraw() || !isVisible()) return;
    // A row beyond the row count, or a grid with no columns, drops the request without scrolling.
    if (pendingTop_ < rows() && cols() > 0) {
        // The scroll range is brought up to date first, so rows just added can be scrolled to.
        updateGeometries();
        // col_ is clamped so the index is valid even when the current column was cut.
        scrollTo(table_->index(pendingTop_ - table_->fixedRows(), std::clamp(col_, 0, cols() - 1)),
                 QAbstractItemView::PositionAtTop);
    }
    pendingTop_ = -1;
}

void Grid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    giveViewMeasures();
    // Any top row that waited for the grid to be shown is scrolled to now.
    applyTopRow();
}

int Grid::row() const {
    return row_;
}

void Grid::setRow(int row) {
    // Any row may be current, heading rows included; a row outside the grid throws Failure.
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
    return table_->cellForeColor(row, col);
}

void Grid::setCellForeColor(int row, int col, const QColor& color) {
    table_->setCellForeColor(row, col, color);
}

QColor Grid::cellBackColor(int row, int col) const {
    return table_->cellBackColor(row, col);
}

void Grid::setCellBackColor(int row, int col, const QColor& color) {
    table_->setCellBackColor(row, col, color);
}

int Grid::colWidth(int col) const {
    // A column never sized reports the view's default width in twips.
    if (!table_->colWidthSet(col)) return twips::fromPxX(horizontalHeader()->defaultSectionSize());
    return table_->colWidth(col);
}

void Grid::setColWidth(int col, int widthTw) {
    table_->setColWidth(col, widthTw);
}

Grid::Align Grid::colAlignment(int col) const {
    return table_->colAlignment(col);
}

void Grid::setColAlignment(int col, Align align) {
    table_->setColAlignment(col, align);
}

bool Grid::colHidden(int col) const {
    return table_->colHidden(col);
}

void Grid::setColHidden(int col, bool hidden) {
    table_->setColHidden(col, hidden);
}

void Grid::setSelectRows(bool on) {
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // The current cell is selected again so the whole row is highlighted at once when rows are
    // selected.
    syncCurrent();
}

bool Grid::selectRows() const {
    return selectionBehavior() == QAbstractItemView::SelectRows;
}

void Grid::applyColumn(int col) {
    // The pixel width comes from the stored twips or the default section size; fitColumns then
    // shares the remaining width among stretch columns.
    horizontalHeader()->resizeSection(col, table_->colWidthSet(col)
                                               ? twips::toPxX(table_->colWidth(col))
                                               : horizontalHeader()->defaultSectionSize());
    setColumnHidden(col, table_->colHidden(col));
    fitColumns();
}

void Grid::setStretchCols(const QList<int>& cols) {
    stretchCols_ = cols;
    applyLayout();
}

int Grid::shownColWidth(int col) const {
    table_->checkCol(col);
    return columnWidth(col);
}

void Grid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitColumns();
    placeFindBar();
}

void Grid::fitColumns() {
    // fitting_ keeps a resize caused by the section resizes below from starting a second pass
    // inside this one.
    if (stretchCols_.isEmpty() || fitting_ || !table_->redraw()) return;
    fitting_ = true;
    const auto own = [this](int c) {
        return table_->colWidthSet(c) ? twips::toPxX(table_->colWidth(c))
                                      : horizontalHeader()->defaultSectionSize();
    };
    QList<int> stretch;
    int others = 0;
    int natural = 0;
    for (int c = 0; c < cols(); ++c) {
        if (table_->colHidden(c)) continue;
        if (stretchCols_.contains(c)) {
            stretch << c;
            natural += own(c);
        } else {
            others += own(c);
        }
    }
    // the vertical scroll bar may come and go with the rows: its room is kept
    const int bar = verticalScrollBar()->isVisible() ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Example: a 600-pixel viewport with the bar shown and 200 pixels of other columns leaves 398
    // pixels for the stretch columns.
    const int room = viewport()->width() - bar - 2 - others;
    const int least = fontMetrics().averageCharWidth() * 4;
    int left = room;
    for (qsizetype i = 0; i < stretch.size(); ++i) {
        const int c = stretch[i];
        // Each stretch column gets room in proportion to its own width; with widths 100 and 300
        // and 398 pixels of room the first gets 99 and the last takes the remaining 299, so
        // rounding leaves no gap.
        int w = natural > 0 ? int(qint64(room) * own(c) / natural) : room / int(stretch.size());
        if (i + 1 == stretch.size()) w = left;
        // No stretch column goes below four average characters, even when that makes the columns
        // wider than the room.
        w = std::max(w, least);
        left -= w;
        horizontalHeader()->resizeSection(c, w);
    }
    fitting_ = false;
}

QString Grid::cellToolTip(int row, int col) const {
    table_->checkRow(row);
    table_->checkCol(col);
    // Headings never get a tip; a data cell gets its full text only when the text is wider than
    // the cell less its margins.
    if (row < table_->fixedRows()) return {};
    QString text = table_->textMatrix(row, col);
    const QRect cell = visualRect(table_->index(row - table_->fixedRows(), col));
    // the view draws a text inside a margin on either side
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    if (text.isEmpty() || fontMetrics().horizontalAdvance(text) + 2 * margin <= cell.width()) return {};
    return text;
}

bool Grid::viewportEvent(QEvent* event) {
    // Tool tips are answered here for every cell and the event is taken either way, so the view's
    // own tool tip handling does not run.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex i = indexAt(help->pos());
        const QString tip = i.isValid() ? cellToolTip(i.row() + table_->fixedRows(), i.column()) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(i));
        return true;
    }
    return QTableView::viewportEvent(event);
}

void Grid::applyRow(int row) {
    // Heading rows are not view rows: any change to one is laid out through the header instead.
    if (row < table_->fixedRows()) {
        applyHeader();
        return;
    }
    const int vr = row - table_->fixedRows();
    QTableView::setRowHeight(vr, table_->rowHeightSet(row) ? twips::toPxY(table_->rowHeight(row))
                                                           : verticalHeader()->defaultSectionSize());
    QTableView::setRowHidden(vr, table_->rowHidden(row));
}

void Grid::applyHeader() {
    QHeaderView* head = horizontalHeader();
    const int fixed = table_->fixedRows();
    head->setVisible(fixed > 0);
    bool custom = false;
    int px = 0;
    // Example: two heading rows, one set to 300 twips (20 px at 96 DPI) and one unsized with a
    // 16-px header font, fix the header at 20 + 22 = 42 px.
    for (int r = 0; r < fixed; ++r) {
        const bool set = table_->rowHeightSet(r);
        custom = custom || set;
        px += set ? twips::toPxY(table_->rowHeight(r)) : head->fontMetrics().height() + 6;
    }
    // Only when some heading row was sized is the height fixed; otherwise the header sizes itself.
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
    // Only data rows carrying a set height or a hidden flag are touched, from fromRow on but never
    // before the first data row; the others keep the view's default.
    for (int r = std::max(fromRow, table_->fixedRows()); r < n; ++r)
        if (table_->rowHeightSet(r) || table_->rowHidden(r)) applyRow(r);
}

void Grid::syncCurrent() {
    if (!table_->redraw()) return;
    // syncing_ makes currentChanged ignore the change caused here, so row_ and col_ are not
    // rewritten and rowColChange is not emitted.
    syncing_ = true;
    // A current cell on a heading or outside the grid has no view index, so the selection is
    // cleared instead.
    if (row_ >= table_->fixedRows() && row_ < rows() && col_ >= 0 && col_ < cols()) {
        const QModelIndex i = table_->index(row_ - table_->fixedRows(), col_);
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
    // An invalid index, as when the view loses its current cell, leaves the grid's own current
    // cell as it was.
    if (syncing_ || !table_->redraw() || !current.isValid()) return;
    row_ = current.row() + table_->fixedRows();
    col_ = current.column();
    emit rowColChange();
}

// The view moves the current cell off removed rows to the nearest row shown
// only when it selects single cells; a grid that selects ranges moves it the
// same way.
void Grid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    const SelectionMode mode = selectionMode();
    QAbstractItemView::setSelectionMode(SingleSelection);
    QTableView::rowsAboutToBeRemoved(parent, start, end);
    // The mode is restored right away, so only the base class's handling of this removal sees
    // single selection.
    QAbstractItemView::setSelectionMode(mode);
}

void Grid::keyPressEvent(QKeyEvent* event) {
    // Listeners of keyDown get the key first with acceptance cleared; one that accepts it stops
    // all grid handling, copy and find included.
    event->ignore();
    emit keyDown(event);
    if (event->isAccepted()) return;
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::Find)) {
        openFind();
        return;
    }
    // F3 without modifiers repeats the last search while the find field holds text, else opens the
    // find bar.
    if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier) {
        if (findEdit_ && !findEdit_->text().isEmpty())
            findNext(findEdit_->text());
        else
            openFind();
        return;
    }
    QTableView::keyPressEvent(event);
}

void Grid::openFind() {
    // The bar is built once on first use and only shown again afterwards; its field's keys are
    // handled in eventFilter.
    if (!findBar_) {
        findBar_ = new QFrame(this);
        findBar_->setObjectName(QStringLiteral("findBar"));
        findBar_->setFrameShape(QFrame::StyledPanel);
        findBar_->setAutoFillBackground(true);
        auto* lay = new QHBoxLayout(findBar_);
        lay->setContentsMargins(4, 2, 4, 2);
        auto* caption = new QLabel(QStringLiteral("尋找"), findBar_);
        findEdit_ = new QLineEdit(findBar_);
        findEdit_->setObjectName(QStringLiteral("findField"));
        findEdit_->setAccessibleName(QStringLiteral("尋找"));
        caption->setBuddy(findEdit_);
        findNote_ = new QLabel(findBar_);
        findNote_->setObjectName(QStringLiteral("findNote"));
        findNote_->setAccessibleName(QStringLiteral("尋找結果"));
        lay->addWidget(caption);
        lay->addWidget(findEdit_, 1);
        lay->addWidget(findNote_, 1);
        findEdit_->installEventFilter(this);
    }
    placeFindBar();
    findBar_->show();
    findBar_->raise();
    findEdit_->setFocus(Qt::ShortcutFocusReason);
    // Selecting the old text lets typing replace the previous search.
    findEdit_->selectAll();
}

void Grid::placeFindBar() {
    if (!findBar_) return;
    const int h = findBar_->sizeHint().height();
    const QRect area = viewport()->geometry();
    // The bar lies over the bottom of the viewport at full width; resizeEvent places it again so
    // it follows the grid's size.
    findBar_->setGeometry(area.left(), area.bottom() + 1 - h, area.width(), h);
}

QString Grid::findNote() const {
    return findNote_ ? findNote_->text() : QString();
}

bool Grid::eventFilter(QObject* watched, QEvent* event) {
    // Return, Enter and F3 in the field search onward from the current cell; Escape hides the bar
    // and gives focus back to the grid; other keys reach the field.
    if (watched == findEdit_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F3:
            findNext(findEdit_->text());
            return true;
        case Qt::Key_Escape:
            findBar_->hide();
            setFocus(Qt::OtherFocusReason);
            return true;
        default:
            break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

bool Grid::findNext(const QString& text) {
    if (findNote_) findNote_->clear();
    const int fixed = table_->fixedRows();
    const int dataRows = rows() - fixed;
    const int n = cols();
    if (text.isEmpty() || dataRows <= 0 || n <= 0) return false;
    // Cells are numbered row by row over data rows only, so with 3 data rows, 4 columns and one
    // heading, row_ 2 and col_ 3 give 7 and the first cell tried is 8, the first of the last data
    // row; on a heading from is -1, so the first data cell is tried first.
    const int from = (row_ >= fixed ? row_ - fixed : 0) * n + (row_ >= fixed ? col_ : -1);
    const int cells = dataRows * n;
    // Each cell is tried at most once, the current cell last, so a match there is found only after
    // a full round.
    for (int step = 1; step <= cells; ++step) {
        const int i = (from + step) % cells;
        const int r = i / n + fixed;
        const int c = i % n;
        if (table_->rowHidden(r) || table_->colHidden(c)) continue;
        // Matching ignores case and looks for the text anywhere in the cell; hidden rows and
        // columns are skipped.
        if (!table_->textMatrix(r, c).contains(text, Qt::CaseInsensitive)) continue;
        // from + step reaching the cell count means the search passed the last cell and started
        // over.
        if (findNote_ && from + step >= cells) findNote_->setText(QStringLiteral("已從頭找起"));
        row_ = r;
        col_ = c;
        // syncCurrent keeps rowColChange quiet, so it is emitted here by hand.
        syncCurrent();
        scrollTo(table_->index(r - fixed, c));
        emit rowColChange();
        return true;
    }
    if (findNote_) findNote_->setText(QStringLiteral("找不到「%1」").arg(text));
    return false;
}

QString Grid::selectedText() const {
    const int fixed = table_->fixedRows();
    int top = row_, bottom = row_, left = col_, right = col_;
    const QItemSelection sel = selectionModel() ? selectionModel()->selection() : QItemSelection();
    // With no selection the current cell alone is copied, or nothing when it is a heading or
    // outside the grid.
    if (!sel.isEmpty()) {
        // All ranges are merged into one bounding rectangle, so ranges on rows 1 to 2 and on row 5
        // copy rows 1 to 5, the rows between included.
        top = left = INT_MAX;
        bottom = right = -1;
        for (const QItemSelectionRange& range : sel) {
            top = std::min(top, range.top() + fixed);
            bottom = std::max(bottom, range.bottom() + fixed);
            left = std::min(left, range.left());
            right = std::max(right, range.right());
        }
    } else if (row_ < fixed || row_ >= rows() || col_ >= cols()) {
        return {};
    }
    QStringList lines;
    for (int r = top; r <= bottom; ++r) {
        if (table_->rowHidden(r)) continue;
        QStringList cells;
        for (int c = left; c <= right; ++c)
            if (!table_->colHidden(c)) cells << table_->textMatrix(r, c);
        // A row whose columns are all hidden still adds an empty line.
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void Grid::copy() {
    const QString text = selectedText();
    // An empty text leaves the clipboard unchanged.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void Grid::mousePressEvent(QMouseEvent* event) {
    // The cell is stored in grid rows before the view handles the press, so handlers of click,
    // dblClick and any rowColChange the press raises can read it; a press outside any cell stores
    // -1.
    const QModelIndex i = indexAt(event->position().toPoint());
    mouseRow_ = i.isValid() ? i.row() + table_->fixedRows() : -1;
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
    // mouseRow_ still holds the first press of the pair, so a double click on blank area emits
    // nothing.
    if (mouseRow_ >= 0) emit dblClick();
}
