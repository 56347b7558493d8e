#pragma once

#include "platform/printing/printer.h"
#include "platform/widgets/report_view.h"

#include <QDialog>
#include <QImage>

#include <memory>
#include <optional>

class Grid;
class QFrame;
class QPushButton;

// What the two report preview windows share: the engine `vsp` with its page
// view, the button strip, the line store `fgList` and the operations with
// which a report procedure builds a document. The windows differ in their
// page header and footer and in the labels their failures are recorded under.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    // labelPrefix names the window in its failure records.
    PreviewWindow(const QString& labelPrefix, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // The window's one document; the page area `view` shows it.
    engine::ReportEngine* vsp = nullptr;
    engine::ReportView* view = nullptr;
    // Where 列印 sends the document; 印表機設定 and 版面設定 change it.
    engine::Printer printer;
    // The report's lines for the comma-separated file, one cell per column,
    // kept out of sight under the preview.
    Grid* fgList = nullptr;

    QString fvHeader;
    QString gvCustApp;
    QString gvReportHeader;

    QFrame* vsFrame = nullptr;
    QPushButton* cmdSetupPrinter = nullptr;
    QPushButton* cmdFirst = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdLast = nullptr;
    QPushButton* cmdSaveDoc = nullptr;
    QPushButton* cmdSaveXlsx = nullptr;
    QPushButton* cmdPrintPage = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdSavePdf = nullptr;
    QPushButton* cmdExit = nullptr;
    QFrame* elaMin = nullptr;

    void ResetPage(std::optional<int> pvFGCols = std::nullopt);
    void AddFGLine(const QString& pvLine);
    // Appends a line to the line store as one cell, as it stands: for a
    // heading whose text may hold the separators.
    void addFGText(const QString& text);
    // pTxtCtrl is a QPlainTextEdit, QTextEdit or QLineEdit.
    void PrintTXT(const QWidget* pTxtCtrl, const QString& pvPaperType = {});
    void SaveCSV(const QString& pvPath, const std::optional<QString>& pvFileName = std::nullopt);
    // Maximised and modal; returns when the user leaves the window.
    void showModal();

    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void cmdPrint_Click();
    void cmdPrintPage_Click();
    void cmdSetupPrinter_Click();
    void cmdSetupPage_Click();
    void cmdSaveDoc_Click();
    // The line store as a spreadsheet (.xlsx): numbers and dates as such.
    void cmdSaveXlsx_Click();
    void cmdSavePdf_Click();
    void cmdExit_Click();
    void vsFrame_Click();

    // The name the save dialogs propose.
    QString defaultFileName() const;
    // Every row of the line store with all its columns.
    QList<QStringList> lineStoreRows() const;
    // "列印時間: " and the time in the system's date-and-time form.
    static QString printTimeText();

    void reject() override;

protected:
    virtual void vsp_EndDoc() = 0;
    // Load: the engine defaults every document starts from.
    void setEngineDefaults();
    // The stored parameter when a row exists (value "" when it does not);
    // true when the row holds a non-empty value.
    static bool readParam(const QString& name, QString& value);
    void readCustApp();
    // The title and the print time of a page header, on the page open for overlay.
    void printTitleAndTime();
    QString label(const QString& what) const { return labelPrefix_ + QLatin1Char('_') + what; }
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Places a strip button by twips.
    void place(QWidget* w, int left, int top, int width, int height);

private:
    void writeLineStore(const QString& path);
    std::unique_ptr<engine::ReportEngine> document_;
    QString labelPrefix_;
};
