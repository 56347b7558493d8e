#pragma once

#include "purchase_summary/purchase_query.h"
#include "purchase_summary/purchase_report.h"
#include "purchase_summary/windows/fmDetail.h"

#include <QPointer>
#include <QWidget>

#include <functional>

struct FieldCheck;
class Grid;
class Panel;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class PurchaseDetailRun;
class PurchaseQueryRun;
class QShortcut;
class TabControl;

// The purchase summary's query window: criteria on the first tab, the result
// grid on the second, the printed report through the preview window.
class fmMTL630 : public QWidget {
    Q_OBJECT
public:
    explicit fmMTL630(QWidget* parent = nullptr);

    Panel* elaHead;
    QLabel* lblHead[3];
    TabControl* tabPage;
    QWidget* vsElastic1;
    QFrame* fraMain;
    QWidget* vsElastic2;
    Grid* fgList;
    QLabel* Label7;
    QLineEdit* txtTotalAmt;
    Panel* elaSBar;
    QLabel* lblMode;
    Panel* elaMsg;
    QLabel* lblStatus;
    QPushButton* cmdExit;
    // While a query or a detail runs: stops it (Esc does the same).
    QPushButton* cmdCancel;
    QPushButton* cmdPrint;
    QLineEdit* txtDateB;
    QLineEdit* txtDateE;
    QLineEdit* txtGLCOM1;
    QLineEdit* txtGLComName1;
    QLineEdit* txtGLCOM2;
    QLineEdit* txtGLComName2;
    QLineEdit* txtSuppNo1;
    QLineEdit* txtSuppName1;
    QLineEdit* txtSuppNo2;
    QLineEdit* txtSuppName2;
    QMenu* pupFGMenu;

    void Form_Load();
    void InitForm();
    void cmdExit_Click();
    void cmdPrint_Click();
    void tabPage_Switch(int oldTab, int newTab, bool& cancel);
    void elaMsg_Click();
    void cmdCancel_Click();
    // Runs the query into the grid and the total; false when it failed (the
    // failure has been reported, the grid holds its header alone) or was
    // cancelled (the status line says so). The query runs on a thread and a
    // connection of its own while the window keeps drawing, shows in the
    // status line how many suppliers it has read, and takes 取消 or Esc.
    bool QryData();
    PurchaseQueryRun* queryRun() const { return queryRun_; }

    // Validation on leaving a field; cancel keeps the focus in it.
    void txtDateB_Validate(bool& cancel);
    void txtDateE_Validate(bool& cancel);
    void txtGLCOM1_Validate(bool& cancel);
    void txtGLCOM2_Validate(bool& cancel);
    void txtSuppNo1_Validate(bool& cancel);
    void txtSuppNo2_Validate(bool& cancel);
    void txtDateB_DblClick();
    void txtDateE_DblClick();
    void txtGLCOM1_DblClick();
    void txtGLCOM2_DblClick();
    void txtSuppNo1_DblClick();
    void txtSuppNo2_DblClick();

    // The criteria of the last query the user ran, kept per user of the
    // suite and per program in the settings store; restore fills them in
    // (nothing for a user who never ran one).
    void saveCriteria() const;
    void restoreCriteria();
    // F4 in a date field: the quick periods, filling both date fields.
    QMenu* periodMenu() const { return periodMenu_; }
    void showPeriods(QLineEdit* field);
    // F1: the keys of the window in a tooltip-like panel.
    void showKeyHelp();

    // Enter or a double click on a row of the result: the purchase-slip lines
    // behind it (of its item, or of the whole supplier on the supplier's own
    // rows) in the 進貨明細 window; Esc there returns to the row. The lines are
    // read as the query runs, on a thread and a connection of their own: the
    // status line counts them, 取消 or Esc stops the reading (the status line
    // says so, and the detail window is not opened), a failure is reported
    // and opens nothing either.
    void fgList_DblClick();
    void showDetail(int row);
    fmDetail* detailWindow() const { return detailWindow_; }
    PurchaseDetailRun* detailRun() const { return detailRun_; }

    PurchaseCriteria criteria() const;
    ReportFields fields() const;
    // Runs a field's validation as leaving it would; false when refused.
    bool validateField(QLineEdit* field);
    // Before the query or the report runs: the typed field that has the focus
    // is validated as if it were left; false when it is refused (the focus
    // stays in it).
    bool validateFocusedField();
    // The double click of a typed field (F8 in the number fields does the same).
    void dblClick(QLineEdit* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    // Shows what a field's rule decided; a failing rule is reported under label.
    void applyCheck(QLineEdit* field, QLineEdit* name, const std::function<FieldCheck()>& check, bool& cancel,
                    const QString& label);
    void layoutResult();
    // The window while a query runs: only 取消 (and Esc) is taken.
    void setQueryRunning(bool on);
    void queryRun_Progress(int read, int of);
    void detailRun_Progress(int lines);
    void pickDate(QLineEdit* field);
    void pick(QLineEdit* field, QLineEdit* name, const QString& sqlText, bool supplierTitles);
    bool isTyped(QObject* o) const;
    // The window's place for its next opening (SaveFormPos).
    void savePlace();

    bool loaded_ = false;
    bool validating_ = false;
    QLineEdit* refused_ = nullptr; // the field refused last, with the text it was refused with
    QString refusedText_;
    QLineEdit* checkField_ = nullptr; // the field whose refusal elaMsg shows
    QString checkMessage_;
    QMenu* periodMenu_ = nullptr;
    fmDetail* detailWindow_ = nullptr;
    PurchaseCriteria ranCriteria_; // of the result shown
    PurchaseQueryRun* queryRun_ = nullptr;
    PurchaseDetailRun* detailRun_ = nullptr;
    QShortcut* cancelKey_ = nullptr;
    QPointer<QWidget> focusBeforeQuery_;
};
