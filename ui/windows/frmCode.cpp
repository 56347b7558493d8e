/*
 * Drives the suite's single pick-list dialog. form() hands out the instance held by g_form,
 * discarding it first when the close box has marked it unloaded. The loader callback runs
 * Form_Load and logs any failure. ShowPick and PickItem fill the grid from a statement and run the
 * dialog modally; a click, Enter or Space on a data row goes through pick, which stores the code,
 * fills the caller's fields and hides the window, ending exec. Escape hides it without a pick.
 */
#include "ui/windows/frmCode.h"

#include "app/globals.h"
#include "app/logs.h"
#include "platform/core/failure.h"
#include "platform/database/database.h"
#include "platform/document/fonts.h"
#include "platform/document/twips.h"
#include "platform/widgets/grid.h"
#include "platform/widgets/windows.h"
#include "ui/windows/fields.h"
#include "ui/windows/gridload.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

const QString kDefaultTitle0 = QStringLiteral("代碼");
const QString kDefaultTitle1 = QStringLiteral("說明");
constexpr long kObjectClosed = 3704;

LoadedOnFirstUse<frmCode> g_form([](frmCode& window) {
    try {
        window.Form_Load();
    } catch (...) {
        WriteErr(QStringLiteral("載入代碼輸入輔助視窗"));
    }
});

} // namespace

frmCode& frmCode::form() {
    // a window that unloaded itself on closing is made afresh
    if (g_form.isLoaded() && g_form.get().unloaded_) Unload();
    return g_form.get();
}

void frmCode::Unload() {
    g_form.unload();
}

frmCode::frmCode()
    : QDialog(nullptr,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint) {
    setObjectName(QStringLiteral("frmCode"));
    setWindowTitle(QStringLiteral("輔助輸入視窗"));
    setFont(fonts::font(QStringLiteral("新細明體"), 12));
    resize(twips::toPxX(8475), twips::toPxY(7755));

    fgCode = new Grid(this);
    fgCode->setObjectName(QStringLiteral("fgCode"));
    fgCode->setAccessibleName(QStringLiteral("代碼清單"));
    fgCode->setGeometry(twips::toPx(30, 120, 8325, 7515));
    fgCode->setRows(1);
    fgCode->setCols(2);

    // The filter lets Form_KeyDown take Escape. Enter and Space still reach the grid and come back
    // through the keyDown connection below.
    fgCode->installEventFilter(this);
    connect(fgCode, &Grid::click, this, &frmCode::fgCode_Click);
    connect(fgCode, &Grid::keyDown, this, [this](QKeyEvent* e) {
        const int code = keyCodeOf(e);
        // Only Enter and Space are accepted and passed on; other keys are left to the grid.
        if (code == keycode::Enter || code == keycode::Space) {
            e->accept();
            fgCode_KeyDown(code);
        }
    });
}

void frmCode::Form_Load() {
    setWindowTitle(QStringLiteral("代碼輸入輔助視窗"));
    FormCenter(this);
    fgCode->setTextMatrix(0, 0, kDefaultTitle0);
    fgCode->setTextMatrix(0, 1, kDefaultTitle1);
}

// The grid is cut to its fixed rows before the result is examined, so an empty result leaves only
// the headings. Painting goes off only once records exist, and the failure path turns it back on.
bool frmCode::FGLoad_NoRedraw(Grid* pFG, const QString& pvSQL, long* pvRecCount) {
    try {
        if (!pFG) throw Failure(91, QStringLiteral("Object variable or With block variable not set"));
        if (!gCnn || !gCnn->isOpen())
            throw Failure(kObjectClosed,
                          QStringLiteral("Operation is not allowed when the object is closed."));
        const auto rs = gCnn->execute(pvSQL);
        pFG->setRows(pFG->fixedRows());
        if (!rs->isOpen() || rs->eof()) return false;
        pFG->setRedraw(false);
        long n = 0;
        while (!rs->eof()) {
            QString line;
            for (int i = 0; i < rs->fieldCount(); ++i)
                line += rs->text(i) + QLatin1Char('\t');
            pFG->addItem(line);
            pFG->setRowData(pFG->rows() - 1, rowstate::Loaded);
            ++n;
            rs->moveNext();
        }
        rs->close();
        if (pvRecCount) *pvRecCount = n + 1;
        pFG->setRedraw(true);
        return true;
    } catch (...) {
        WriteErr(labelWithSQL(QStringLiteral("FGLoad_NoRedraw"), pvSQL));
        if (pFG) pFG->setRedraw(true);
        return false;
    }
}

// Returns false without showing the window when the statement yields no data row. Headings change
// only when a label is given; otherwise the titles of an earlier call or Form_Load's defaults
// remain. ptxt1 and ptxt2 are QPointers, so a field destroyed meanwhile is not written.
bool frmCode::ShowPick(const QString& pvSQL, QLineEdit* txt1, QLineEdit* txt2,
                       const std::optional<QString>& pvLabel1, const std::optional<QString>& pvLabel2) {
    try {
        fvCode.clear();
        fgCode->setSelectRows(true);
        fgCode->setRows(fgCode->fixedRows());
        FGLoad_NoRedraw(fgCode, pvSQL);
        if (fgCode->rows() <= 1) return false;
        fgCode->setRow(1);
        ptxt1 = txt1;
        ptxt2 = txt2;
        if (pvLabel1) fgCode->setTextMatrix(0, 0, *pvLabel1);
        if (pvLabel2) fgCode->setTextMatrix(0, 1, *pvLabel2);
        fgCode->autoSize(0, 1);
        const windows::FocusReturn back;
        exec();
        FormCenter(this);
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("ShowPick"));
        return false;
    }
}

// fvCode is cleared first, so closing or Escape leaves it empty and the call returns false. With
// no target fields, pick only records the code.
bool frmCode::PickItem(const QString& pvSQL, QString& pvItem, const QString& pvStart) {
    try {
        fvCode.clear();
        ptxt1 = nullptr;
        ptxt2 = nullptr;
        FGLoad(fgCode, pvSQL);
        if (!pvStart.isEmpty() && fgCode->rows() > 1) {
            const int found = fgCode->findRow(pvStart, 1, 0, true, false);
            if (found > 0) {
                fgCode->setRow(found);
                fgCode->setTopRow(found);
            } else {
                fgCode->setRow(1);
            }
        }
        const windows::FocusReturn back;
        exec();
        if (fvCode.isEmpty()) return false;
        pvItem = fvCode;
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("PickItem"));
        return false;
    }
}

// Column 0 is the code and column 1, when present, the description. Hiding ends the running exec.
void frmCode::pick() {
    fvCode = fgCode->textMatrix(fgCode->row(), 0);
    if (ptxt1) ptxt1->setText(fvCode);
    if (ptxt2) ptxt2->setText(fgCode->cols() > 1 ? fgCode->textMatrix(fgCode->row(), 1) : QString());
    hide();
}

// Row 0 is the heading; clicking it picks nothing.
void frmCode::fgCode_Click() {
    try {
        if (fgCode->row() <= 0) return;
        pick();
    } catch (...) {
        WriteErr(QStringLiteral("fgCode_Click"));
    }
}

void frmCode::fgCode_KeyDown(int keyCode) {
    try {
        // With no data row the current row is the heading, which is no code.
        if ((keyCode == keycode::Enter || keyCode == keycode::Space) && fgCode->row() > 0) pick();
    } catch (...) {
        WriteErr(QStringLiteral("fgCode_KeyDown"));
    }
}

void frmCode::Form_KeyDown(int keyCode, bool& handled) {
    if (keyCode == keycode::Escape) {
        hide();
        handled = true;
    }
}

// The window sees the keys before its grid does.
bool frmCode::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == fgCode) {
        bool handled = false;
        Form_KeyDown(keyCodeOf(static_cast<QKeyEvent*>(event)), handled);
        if (handled) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// A dialog reject is routed through Form_KeyDown as Escape, so it only hides the window, as the
// filtered Escape does.
void frmCode::reject() {
    bool handled = false;
    Form_KeyDown(keycode::Escape, handled);
}

// The close box unloads the window: the next use starts afresh.
void frmCode::closeEvent(QCloseEvent* event) {
    // form() checks this flag on its next call and discards the window; clearing fvCode makes a
    // running PickItem return false.
    unloaded_ = true;
    fvCode.clear();
    hide();
    event->accept();
}
