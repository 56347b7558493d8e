#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

// A row of a grid as a query makes it, apart from any table: plain values that
// a worker thread fills while the table, a model its views watch, stays with
// the thread that owns it; that thread takes the rows over whole
// (GridTable::appendRows), so every notice of the model is sent there.
struct GridRow {
    QStringList cells; // from column 0 on; may be shorter than the column count
    QVariant data;     // rowData
    int kind = 0;      // rowKind
};
using GridRows = std::vector<GridRow>;

// The data of the suite's grid control, without a window: what a query fills
// and what the report assembly, the exports and grid printing read. Rows and
// columns count from 0 and include the fixed (heading) rows and columns;
// measures are in twips. A row or column that does not exist raises a Failure,
// as the grid control did.
//
// As a model, the table shows the rows below the fixed ones, and the fixed rows
// come back as the column headings; a Grid shows its table through it.
class GridTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Align { AlignGeneral = 0, AlignLeft, AlignCenter, AlignRight };
    // Column data types of the grid itself; a column may also carry a
    // recordset's own type code.
    static constexpr int DTDate = 7;
    static constexpr int DTString = 8;
    static constexpr int DTVariant = 12;

    // Failure numbers of the grid control.
    static constexpr long kInvalidRow = 30009;
    static constexpr long kInvalidCol = 30010;
    static constexpr long kSubscript = 381;

    explicit GridTable(QObject* parent = nullptr);
    ~GridTable() override;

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

    QVariant rowData(int row) const;
    void setRowData(int row, const QVariant& value);
    // What the program that filled a row made it (a heading, an item, a
    // total, ...), in that program's own numbers; 0 when never set. Never
    // shown nor exported: a row is known by it where its texts may hold
    // whatever the data holds.
    int rowKind(int row) const;
    void setRowKind(int row, int kind);
    QVariant colData(int col) const;
    void setColData(int col, const QVariant& value);
    int colDataType(int col) const;
    void setColDataType(int col, int type);

    // Adds a row from tab-separated text; index -1 adds it at the end.
    // Texts beyond the last column are dropped.
    void addItem(const QString& tabText, int index = -1);
    // Adds a row at the end holding these texts from column 0 on (texts
    // beyond the last column are dropped), this row data and kind: one step
    // for a row that setRows and setTextMatrix would fill cell by cell.
    void appendRow(QStringList cells, const QVariant& data = {}, int kind = 0);
    // Adds these rows at the end, as appendRow would one by one, under one
    // notice; takes their contents. Called on the table's own thread.
    void appendRows(GridRows&& rows);
    // Exchanges the rows and columns, with their settings and the fixed
    // counts, with another table's: a report keeps its earlier lines aside
    // without copying them.
    void swapContents(GridTable& other);
    void removeItem(int row);
    // Empties every cell's text and colour; rows and columns stay.
    void clear();

    // Off: the views are not told of changes one by one, but all at once when
    // it comes back on (a grid shows nothing new until then).
    bool redraw() const;
    void setRedraw(bool on);

    // The fonts texts are measured in by autoSize and setFormatString: the
    // cells' and the column headings'. A Grid gives its own; a table alone
    // measures in the application's font.
    void setFonts(const QFont& cells, const QFont& headings);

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

    // Row heights and column widths in twips; a row or column never given one
    // has the default, which a Grid sets to what its view draws.
    int rowHeight(int row) const;
    void setRowHeight(int row, int heightTw);
    bool rowHeightSet(int row) const;
    bool rowHidden(int row) const;
    void setRowHidden(int row, bool hidden);
    int colWidth(int col) const;
    void setColWidth(int col, int widthTw);
    bool colWidthSet(int col) const;
    int defaultRowHeight() const { return defaultRowHeightTw_; }
    int defaultColWidth() const { return defaultColWidthTw_; }
    void setDefaultSizes(int rowHeightTw, int colWidthTw);

    Align colAlignment(int col) const;
    // How a cell's text is placed: by its column's alignment, and in a
    // general column texts to the left, numbers to the right.
    Qt::Alignment cellAlignment(int row, int col) const;
    void setColAlignment(int col, Align align);
    bool colHidden(int col) const;
    void setColHidden(int col, bool hidden);

    QColor cellForeColor(int row, int col) const;
    void setCellForeColor(int row, int col, const QColor& color);
    QColor cellBackColor(int row, int col) const;
    void setCellBackColor(int row, int col, const QColor& color);

    void checkRow(int row) const;
    void checkCol(int col) const;

    // The model the views show.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The number of rows, columns or fixed rows changed; also with redraw off.
    void shapeChanged();
    // A row's height or hiding, a column's width or hiding changed (not sent
    // with redraw off: the model's reset at its end covers them).
    void rowLayoutChanged(int row);
    void colLayoutChanged(int col);

private:
    struct RowRec {
        QStringList cells; // may be shorter than the column count
        QVariant data;     // row state of loaded grids, or a marker such as "START"
        int kind = 0;      // rowKind
        int heightTw = -1;
        bool hidden = false;
        QMap<int, QColor> fore;
        QMap<int, QColor> back;
    };
    struct ColRec {
        int widthTw = -1;
        Align align = AlignGeneral;
        bool hidden = false;
        int dataType = 0;
        QVariant data;
    };

    QString cell(int r, int c) const;
    template <typename F> void reshape(F&& change);
    void insertRow(int at, RowRec rec);
    void cellChanged(int r, int c);
    void allChanged();

    std::vector<RowRec> rows_;
    std::vector<ColRec> cols_;
    int fixedRows_ = 1;
    int fixedCols_ = 0;
    bool bulk_ = false;
    QString format_;
    std::optional<QFont> cellFont_, headFont_;
    int defaultRowHeightTw_;
    int defaultColWidthTw_;
};
