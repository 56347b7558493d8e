#pragma once

#include "purchase_summary/purchase_query.h"

#include <QDialog>

class Grid;
class QLineEdit;
class QPushButton;

// 進貨明細: the purchase-slip lines behind a row of the query window's
// result (of its item, or of the whole supplier on the supplier's own rows),
// their sum, and 存檔 to keep them as CSV or .xlsx. Opens where it was left.
class fmDetail : public QDialog {
    Q_OBJECT
public:
    explicit fmDetail(QWidget* parent = nullptr);

    Grid* fgDetail;
    QLineEdit* txtDetailAmt;
    QPushButton* cmdDetailSave;

    // The lines read for a row of the result (a table prepareDetailGrid made,
    // taken over whole: it is left with what the window showed before) and
    // their sum, shown in the window, opened without blocking.
    void showLines(const DetailRow& row, GridTable& lines, const QString& sum);
    // The detail as CSV or .xlsx, by the name the user gives.
    void cmdDetailSave_Click();

private:
    void build();
    // The window's place for its next opening (SaveFormPos).
    void savePlace();
};
