/*
 * Shows purchase-slip lines in a dialog that keeps its place between openings. build makes the
 * grid, a read-only sum field and a save button once; showLines then takes a prepared table into
 * the grid by swapping contents, sizes every column and opens the dialog without blocking. The
 * title carries the row's supplier and, when the row has one, its item. Saving writes the grid's
 * table as .xlsx or CSV, chosen by the name's ending. Every close stores the window's place, which
 * the next showLines restores.
 */
#include "purchase_summary/windows/fmDetail.h"

#include "app/logs.h"
#include "app/windows/form_positions.h"
#include "platform/core/program.h"
#include "platform/document/twips.h"
#include "platform/printing/report_dialogs.h"
#include "platform/widgets/grid.h"
#include "purchase_summary/purchase_report.h"
#include "ui/export.h"
#include "ui/windows/fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

fmDetail::fmDetail(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmDetail"));
    build();
}

void fmDetail::build() {
    setWindowTitle(kDetailTitle);
    if (parentWidget()) setFont(parentWidget()->font());
    // The default size is 9600 by 6000 twips. The parent's font is taken over, so the dialog
    // matches the window that opens it.
    resize(twips::toPxX(9600), twips::toPxY(6000));
    fgDetail = new Grid(this);
    fgDetail->setObjectName(QStringLiteral("fgDetail"));
    fgDetail->setAccessibleName(kDetailTitle);
    auto* sumLabel = new QLabel(kTotalLabel, this);
    txtDetailAmt = new QLineEdit(this);
    txtDetailAmt->setObjectName(QStringLiteral("txtDetailAmt"));
    txtDetailAmt->setAccessibleName(QStringLiteral("明細合計"));
    txtDetailAmt->setReadOnly(true);
    txtDetailAmt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sumLabel->setBuddy(txtDetailAmt);
    cmdDetailSave = new QPushButton(QStringLiteral("&S 存檔"), this);
    cmdDetailSave->setObjectName(QStringLiteral("cmdDetailSave"));
    cmdDetailSave->setAutoDefault(false);
    connect(cmdDetailSave, &QPushButton::clicked, this, [this] { cmdDetailSave_Click(); });
    auto* lay = new QVBoxLayout(this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cmdDetailSave);
    bottom->addStretch(1);
    bottom->addWidget(sumLabel);
    bottom->addWidget(txtDetailAmt);
    lay->addWidget(fgDetail, 1);
    lay->addLayout(bottom);
    // Stores the place on every close, whether the dialog is accepted or rejected.
    connect(this, &QDialog::finished, this, [this] { savePlace(); });
}

void fmDetail::showLines(const DetailRow& row, GridTable& lines, const QString& sum) {
    // a place stored on a screen that is gone: the middle of the screen instead
    if (!restoreFormPlace(program::id(), *this) && testAttribute(Qt::WA_Moved)) FormCenter(this);
    GridTable& table = fgDetail->table();
    // The earlier redraw state is restored after the swap, so a table that already had redraw off
    // keeps it off.
    const bool redraw = table.redraw();
    table.setRedraw(false);
    // the header stays with the table, whatever it held before
    prepareDetailGrid(table);
    table.swapContents(lines);
    table.autoSize(0, table.cols() - 1);
    table.setRedraw(redraw);
    txtDetailAmt->setText(sum);
    // For example, supplier S001 with item A12 gives the title plus " - S001 A12"; a row without
    // an item ends at " - S001".
    setWindowTitle(kDetailTitle + QStringLiteral(" - ") + row.suppNo +
                   (row.stkNo ? QStringLiteral(" ") + *row.stkNo : QString()));
    open();
    fgDetail->setFocus(Qt::OtherFocusReason);
}

void fmDetail::cmdDetailSave_Click() {
    try {
        QString path = engine::askSavePath(this, QStringLiteral("csv檔案 (*.csv);;Excel 活頁簿 (*.xlsx)"),
                                           kDetailTitle + QStringLiteral(".csv"));
        if (path.isEmpty()) return;
        // the dialog has asked whether to replace a file that is there
        if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
            writeDetailXlsxFile(fgDetail->table(), path);
        else
            tellUnencodable(writeDetailCsvFile(fgDetail->table(), path));
    } catch (...) {
        // under the label the error log has always filed this save by
        WriteErr(QStringLiteral("fmMTL630_cmdDetailSave_Click"));
    }
}

void fmDetail::savePlace() {
    try {
        SaveFormPos(program::id(), *this);
    } catch (...) {
        // a store that cannot be written only costs the next opening its place
    }
}
