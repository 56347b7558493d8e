#pragma once

#include "platform/document/grid_table.h"

#include <QColor>
#include <QString>
#include <QTableView>
#include <QVariant>

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;

// The suite's grid control: a view of a GridTable, its own by default. Rows and
// columns count from 0 and include the fixed (heading) rows and columns;
// measures are in twips. Fixed rows are drawn as the column heading strip, so
// they stay in view while the data rows scroll. The data calls go to the
// table; what is changed through table() shows here as well.
// A row or column that does not exist raises a Failure, as the grid control did.
class Grid : public QTableView {
    Q_OBJECT
public:
    using Align = GridTable::Align;
    using enum GridTable::Align;
    static constexpr int DTDate = GridTable::DTDate;
    static constexpr int DTString = GridTable::DTString;
    static constexpr int DTVariant = GridTable::DTVariant;

    static constexpr long kInvalidRow = GridTable::kInvalidRow;
    static constexpr long kInvalidCol = GridTable::kInvalidCol;
    static constexpr long kSubscript = GridTable::kSubscript;

    explicit Grid(QWidget* parent = nullptr);
    ~Grid() override;

    // The data this grid shows.
    GridTable& table() { return *table_; }
    const GridTable& table() const { return *table_; }

    int rows() const;
    void setRows(int n);
    int cols() const;
    void setCols(int n);
    int fixedRows() const;
    void setFixedRows(int n);
    int fixedCols() const;
    void setFixedCols(int n);

    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    // The current cell's text.
    QString text() const;
    void setText(const QString& text);

    QVariant rowData(int row) const;
    void setRowData(int row, const QVariant& value);
    QVariant colData(int col) const;
    void setColData(int col, const QVariant& value);
    int colDataType(int col) const;
    void setColDataType(int col, int type);

    // Adds a row from tab-separated text; index -1 adds it at the end.
    // Texts beyond the last column are dropped.
    void addItem(const QString& tabText, int index = -1);
    // Adds a row at the end holding these texts from column 0 on (texts
    // beyond the last column are dropped) and this row data: one step for a
    // row that setRows and setTextMatrix would fill cell by cell.
    void appendRow(QStringList cells, const QVariant& data = {});
    void removeItem(int row);
    // Empties every cell's text and colour; rows and columns stay.
    void clear();

    // Painting off: changes are kept and shown all at once when it comes back on.
    bool redraw() const;
    void setRedraw(bool on);

    // Widens columns col1..col2 (col2 -1: col1 only) to their longest text.
    void autoSize(int col1, int col2 = -1);

    // "^Head|<Head|>Head" sets the columns, their headings and alignment;
    // a part after ";" gives the headings of the data rows in column 0.
    void setFormatString(const QString& format);
    QString formatString() const;

    // First row from startRow (-1: the first data row) whose cell in col equals
    // text (or begins with it when fullMatch is false); -1 when none does.
    int findRow(const QString& text, int startRow = -1, int col = 0, bool caseSensitive = true,
                bool fullMatch = true) const;

    int rowHeight(int row) const; // twips
    void setRowHeight(int row, int heightTw);
    bool rowHidden(int row) const;
    void setRowHidden(int row, bool hidden);
    bool rowIsVisible(int row) const;
    int topRow() const;
    void setTopRow(int row);

    // Current row and column; 0 when the grid has no data row.
    int row() const;
    void setRow(int row);
    int col() const;
    void setCol(int col);
    // Row and column of the last mouse press; -1 outside the cells.
    int mouseRow() const;
    int mouseCol() const;

    QColor cellForeColor(int row, int col) const;
    void setCellForeColor(int row, int col, const QColor& color);
    QColor cellBackColor(int row, int col) const;
    void setCellBackColor(int row, int col, const QColor& color);

    int colWidth(int col) const; // twips
    void setColWidth(int col, int widthTw);
    Align colAlignment(int col) const;
    void setColAlignment(int col, Align align);
    bool colHidden(int col) const;
    void setColHidden(int col, bool hidden);

    // Columns that share the view's width left over by the others (or give up
    // what is missing, down to a few characters): the name columns of a
    // result, so that every column is in view and a wider window widens the
    // names. Only the view's widths follow; the table keeps its own. None
    // (the default): every column as wide as set.
    void setStretchCols(const QList<int>& cols);
    QList<int> stretchCols() const { return stretchCols_; }
    // Width in pixels the view gives a column.
    int shownColWidth(int col) const;
    // The full text of a cell the view shows cut short; empty when it shows
    // it whole. The cell's tooltip.
    QString cellToolTip(int row, int col) const;

    // Finding: Ctrl+F opens a find bar under the cells; Enter or F3 there (F3
    // in the cells too) goes to the next cell, after the current one, whose
    // text as shown holds what was typed, in any case, wrapping at the end.
    // The bar says when nothing holds it; Esc closes it.
    bool findNext(const QString& text);
    void openFind();
    QFrame* findBar() const { return findBar_; }
    QLineEdit* findField() const { return findEdit_; }
    QString findNote() const;

    // The selected cells (the current one when none is) as tab-separated
    // lines of their texts as shown, hidden rows and columns left out: what
    // Ctrl+C puts on the clipboard, for a spreadsheet to paste as cells.
    QString selectedText() const;
    void copy();

    // Whole-row highlight of the current row instead of a single cell.
    void setSelectRows(bool on);
    bool selectRows() const;

    QString tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }

signals:
    // Mouse release over the grid, after the current cell has followed the press.
    void click();
    void dblClick();
    // Emitted before the grid handles the key; accept the event to swallow it.
    void keyDown(QKeyEvent* event);
    void rowColChange();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followShape();
    void followReset();
    void giveViewMeasures();
    void applyLayout(int fromRow = 0);
    void applyRow(int row);
    void applyColumn(int col);
    void applyHeader();
    void syncCurrent();
    void applyTopRow();
    void fitColumns();
    void placeFindBar();

    GridTable* table_;
    int shownRows_ = 0; // the table's rows when the current row last followed them
    int row_ = 0;
    int col_ = 0;
    int mouseRow_ = -1;
    int mouseCol_ = -1;
    int pendingTop_ = -1;
    bool syncing_ = false;
    bool fitting_ = false;
    QList<int> stretchCols_;
    QFrame* findBar_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QLabel* findNote_ = nullptr;
    QString tag_;
};
