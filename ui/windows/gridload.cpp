/*
 * Fills grids from SQL statements run on the shared connection gCnn. Loaders turn each record into
 * one tab-joined row with rowText and mark it Loaded in the row data, with PaintingOff keeping
 * painting off meanwhile. Failures are caught, any held recordset is closed quietly, the error is
 * logged with WriteErr, and the loader returns false. FGAddItem and FGDelItem keep the row states
 * Added, Loaded, Changed and Deleted and renumber an optional numbering column.
 */
#include "ui/windows/gridload.h"

#include "app/globals.h"
#include "app/logs.h"
#include "dates/dates.h"
#include "platform/core/dialogs.h"
#include "platform/core/failure.h"
#include "platform/database/database.h"
#include "platform/widgets/grid.h"

#include <memory>

namespace {

const QString kDelAgain = QStringLiteral("ErrorFGDelItem");
constexpr long kObjectClosed = 3704;
// Row height in twips that FGDelItem gives a row it marks Deleted; the row stays in the grid.
constexpr int kHiddenRowTw = 1;

// Painting stays off while the grid fills and always comes back on.
class PaintingOff {
public:
    // The destructor restores painting on every exit, exceptions included; the Grid constructor
    // works on the grid's table.
    explicit PaintingOff(GridTable* fg) : fg_(fg) { fg_->setRedraw(false); }
    explicit PaintingOff(Grid* fg) : PaintingOff(&fg->table()) {}
    ~PaintingOff() { fg_->setRedraw(true); }
    PaintingOff(const PaintingOff&) = delete;
    PaintingOff& operator=(const PaintingOff&) = delete;

private:
    GridTable* fg_;
};

// Takes const void* so one check serves both Grid and GridTable pointers.
void requireGrid(const void* fg) {
    if (!fg) throw Failure(91, QStringLiteral("Object variable or With block variable not set"));
}

std::shared_ptr<sql::Recordset> runQuery(const QString& sqlText) {
    if (!gCnn || !gCnn->isOpen())
        throw Failure(kObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    return gCnn->execute(sqlText);
}

bool hasRecords(const std::shared_ptr<sql::Recordset>& rs) {
    return rs && rs->isOpen() && !rs->eof();
}

void closeQuietly(const std::shared_ptr<sql::Recordset>& rs) {
    try {
        if (rs && rs->isOpen()) rs->close();
    } catch (...) {
        // called on the way out of a failure that is being reported already
    }
}

enum class Dates { AsIs, Display };

// PostgreSQL folds unquoted column names to lower case, so the audit columns
// are known by name without regard to case.
bool isAuditColumn(const QString& name) {
    return name.compare(QLatin1String("FileDate"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("UpdDate"), Qt::CaseInsensitive) == 0;
}

// One record as the grid's row text: every value followed by a tab.
QString rowText(const sql::Recordset& rs, Dates dates) {
    QString line;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const sql::Field f = rs.field(i);
        // With Dates::Display, DBDate values and Date or DBTimeStamp values outside FileDate and
        // UpdDate go through DBDateDisp. All other values keep their plain text.
        const bool stamp = f.type == sql::type::DBTimeStamp || f.type == sql::type::Date;
        if (dates == Dates::Display && ((stamp && !isAuditColumn(f.name)) || f.type == sql::type::DBDate))
            line += DBDateDisp(f.value);
        else
            line += f.text();
        line += QLatin1Char('\t');
    }
    return line;
}

int stateOf(const Grid* fg, int row) {
    return fg->rowData(row).toInt();
}

void cutToFixedRows(Grid* fg) {
    fg->setRows(fg->fixedRows());
}

void firstRowCurrent(Grid* fg) {
    if (fg->rows() >= 2) fg->setRow(1);
}

int listType(int fieldType) {
    switch (fieldType) {
    case sql::type::Date:
    case sql::type::DBTimeStamp:
        return GridTable::DTDate;
    case sql::type::Char:
    case sql::type::WChar:
    case sql::type::VarChar:
    case sql::type::VarWChar:
        return GridTable::DTString;
    default:
        return GridTable::DTVariant;
    }
}

// Field names into the heading row; column types by the given rule.
template <typename TypeOf> void headings(GridTable* fg, const sql::Recordset& rs, TypeOf typeOf) {
    // Only the heading row remains, so earlier data is dropped.
    fg->setRows(1);
    fg->setCols(rs.fieldCount());
    for (int c = 0; c < rs.fieldCount(); ++c) {
        const sql::Field f = rs.field(c);
        fg->setTextMatrix(0, c, f.name);
        fg->setColDataType(c, typeOf(f.type));
    }
}

long appendRecords(GridTable* fg, sql::Recordset& rs, Dates dates) {
    long n = 0;
    while (!rs.eof()) {
        fg->addItem(rowText(rs, dates));
        fg->setRowData(fg->rows() - 1, rowstate::Loaded);
        ++n;
        rs.moveNext();
    }
    return n;
}

// The current row gives way to the records; each inserted row is loaded.
bool loadInPlace(Grid* fg, const QString& sqlText, long* recCount, Dates dates) {
    requireGrid(fg);
    // Needs a current data row; otherwise nothing is run. For example, with row 3 current and two
    // records, row 3 is removed, the records become rows 3 and 4, row 4 becomes current, and
    // recCount gets 2. An empty result changes nothing.
    if (fg->rows() <= fg->fixedRows() || fg->row() < fg->fixedRows()) return false;
    const auto rs = runQuery(sqlText);
    if (!hasRecords(rs)) {
        closeQuietly(rs);
        return false;
    }
    PaintingOff off(fg);
    int at = fg->row();
    fg->removeItem(at);
    long n = 0;
    while (!rs->eof()) {
        fg->addItem(rowText(*rs, dates), at);
        fg->setRowData(at, rowstate::Loaded);
        ++at;
        ++n;
        rs->moveNext();
    }
    rs->close();
    fg->setRow(at - 1);
    if (recCount) *recCount = n;
    return true;
}

} // namespace

QString labelWithSQL(const QString& label, const QString& sqlText) {
    return label + QStringLiteral("\r\npvSQL:") + sqlText;
}

// The raw field types become column data types. The recordset is read to its end but left open.
bool FGLoadRST(GridTable* fg, sql::Recordset& rs, long* recCount) {
    try {
        requireGrid(fg);
        if (!rs.isOpen() || rs.eof()) return false;
        PaintingOff off(fg);
        headings(fg, rs, [](int type) { return type; });
        const long n = appendRecords(fg, rs, Dates::AsIs);
        if (recCount) *recCount = n;
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("FGLoadRST"));
        return false;
    }
}

// Rewrites the headings from the field names and returns true only when a record was read; an open
// but empty result still leaves the headings.
bool FGList(GridTable* fg, const QString& sqlText, long* recCount) {
    std::shared_ptr<sql::Recordset> rs;
    try {
        requireGrid(fg);
        rs = runQuery(sqlText);
        if (!rs->isOpen()) return false;
        PaintingOff off(fg);
        headings(fg, *rs, listType);
        const long n = appendRecords(fg, *rs, Dates::AsIs);
        rs->close();
        if (recCount) *recCount = n;
        return n > 0;
    } catch (...) {
        closeQuietly(rs);
        WriteErr(labelWithSQL(QStringLiteral("FGList"), sqlText));
        return false;
    }
}

// The grid is cut to its fixed rows even when the result is empty. recCount receives the row count
// including fixed rows, so one fixed row and five records give 6.
bool FGLoad(Grid* fg, const QString& sqlText, long* recCount) {
    std::shared_ptr<sql::Recordset> rs;
    try {
        requireGrid(fg);
        rs = runQuery(sqlText);
        PaintingOff off(fg);
        cutToFixedRows(fg);
        if (!hasRecords(rs)) {
            closeQuietly(rs);
            return false;
        }
        fg->setCols(rs->fieldCount());
        appendRecords(&fg->table(), *rs, Dates::AsIs);
        rs->close();
        if (recCount) *recCount = fg->rows();
        firstRowCurrent(fg);
        return true;
    } catch (...) {
        closeQuietly(rs);
        WriteErr(labelWithSQL(QStringLiteral("FGLoad"), sqlText));
        return false;
    }
}

// With append false the data rows are cleared first; with true the records follow them. The first
// data row becomes current even when nothing loaded.
bool LoadFG(Grid* fg, const QString& sqlText, bool append) {
    std::shared_ptr<sql::Recordset> rs;
    try {
        requireGrid(fg);
        rs = runQuery(sqlText);
        bool loaded = false;
        {
            PaintingOff off(fg);
            if (!append) cutToFixedRows(fg);
            if (hasRecords(rs)) {
                fg->setCols(rs->fieldCount());
                appendRecords(&fg->table(), *rs, Dates::Display);
                loaded = true;
            }
            closeQuietly(rs);
        }
        firstRowCurrent(fg);
        return loaded;
    } catch (...) {
        closeQuietly(rs);
        WriteErr(labelWithSQL(QStringLiteral("LoadFG"), sqlText));
        return false;
    }
}

bool FGLoadRow(Grid* fg, const QString& sqlText, long* recCount) {
    try {
        return loadInPlace(fg, sqlText, recCount, Dates::AsIs);
    } catch (...) {
        WriteErr(QStringLiteral("basADOFG_FGLoadRow"));
        return false;
    }
}

bool LoadFGRow(Grid* fg, const QString& sqlText, long* recCount) {
    try {
        return loadInPlace(fg, sqlText, recCount, Dates::Display);
    } catch (...) {
        WriteErr(QStringLiteral("basADOFG_LoadFGRow"));
        return false;
    }
}

// The number is the count of rows not marked Deleted, plus one, placed after numCol tabs. For
// example, numCol 2 with three live rows adds "\t\t4". A negative numCol adds "-1" in the first
// cell.
void FGAddItem(Grid* fg, int numCol) {
    try {
        requireGrid(fg);
        long live = 0;
        for (int r = fg->fixedRows(); r < fg->rows(); ++r)
            if (stateOf(fg, r) != rowstate::Deleted) ++live;
        const QString number = QString::number(live + 1);
        if (numCol < 0)
            fg->addItem(QStringLiteral("-1"));
        else
            fg->addItem(QString(numCol, QLatin1Char('\t')) + number);
        fg->setRowData(fg->rows() - 1, rowstate::Added);
        fg->setRow(fg->rows() - 1);
    } catch (...) {
        WriteErr(QStringLiteral("FGAddItem"));
        try {
            if (fg && fg->rows() > 0) fg->setRow(fg->rows() - 1);
        } catch (...) {
            // the failure above is logged; only the cursor stays where it was
        }
    }
}

// Added rows are removed outright, and Loaded or Changed rows are marked Deleted and shrunk. A row
// already Deleted only brings up a message. A row in any other state stays, but the renumbering
// still runs.
void FGDelItem(Grid* fg, int numCol) {
    try {
        requireGrid(fg);
        const int fixed = fg->fixedRows();
        if (fg->rows() <= fixed) return;
        const int old = fg->row();
        const int state = stateOf(fg, old);
        bool removed = false;
        if (state == rowstate::Added) {
            fg->removeItem(old);
            removed = true;
        } else if (state == rowstate::Loaded || state == rowstate::Changed) {
            fg->setRowData(old, rowstate::Deleted);
            fg->setRowHeight(old, kHiddenRowTw);
        } else if (state == rowstate::Deleted) {
            dlg::MsgBox(kDelAgain, dlg::Icon::Question, dlg::Buttons::Ok);
            return;
        }

        PaintingOff off(fg);
        if (fg->rows() <= fixed || numCol < 0) return;
        // Live rows are numbered from 1 in numCol, and a Loaded row whose number changes becomes
        // Changed. For example, with live rows 1, 2, 3 and row 2 deleted, row 3 gets 2.
        long number = 0;
        for (int r = fixed; r < fg->rows(); ++r) {
            const int rowState = stateOf(fg, r);
            if (rowState == rowstate::Deleted) continue;
            const QString wanted = QString::number(++number);
            if (fg->textMatrix(r, numCol) != wanted) {
                fg->setTextMatrix(r, numCol, wanted);
                if (rowState == rowstate::Loaded) fg->setRowData(r, rowstate::Changed);
            }
        }
        // After a removal the current row is left as is. Otherwise the cursor goes to the first
        // live row at or after the deleted one, else the nearest live row before it, else row 0.
        if (removed) return;
        int target = -1;
        for (int r = old; r < fg->rows() && target < 0; ++r)
            if (stateOf(fg, r) != rowstate::Deleted) target = r;
        for (int r = old - 1; r >= fixed && target < 0; --r)
            if (stateOf(fg, r) != rowstate::Deleted) target = r;
        fg->setRow(target < 0 ? 0 : target);
    } catch (...) {
        if (fg) fg->setRedraw(true);
        WriteErr(QStringLiteral("FGDelItem"));
    }
}
