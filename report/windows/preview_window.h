#pragma once

#include "platform/printing/printer.h"
#include "platform/widgets/report_view.h"
#include "report/report_document.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class GridTable;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// What the two report preview windows share: the page area `view` showing
// their document (engine `vsp`, line store `fgList`), the button strip, and
// the operations with which a report procedure builds the document through the
// window. The windows differ in their document's page header and footer and in
// the labels their failures are recorded under.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    ~PreviewWindow() override;

    // The document the window shows and its parts, under the names report
    // procedures use.
    ReportDocument& document() { return *document_; }
    engine::ReportEngine* const vsp;
    GridTable* const fgList;
    QString& fvHeader;
    QString& filePeriod;
    QString& gvCustApp;
    QString& gvReportHeader;

    engine::ReportView* view = nullptr;
    // Where 列印 sends the document; 印表機設定 and 版面設定 change it.
    engine::Printer printer;

    QFrame* vsFrame = nullptr;
    QPushButton* cmdSetupPrinter = nullptr;
    QPushButton* cmdFirst = nullptr;
    QPushButton* cmdPrevious = nullptr;
    // "N / M"; a page number typed and Enter go there.
    QLineEdit* txtPage = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdLast = nullptr;
    // 整頁, 頁寬 or a percentage; the choice is kept for the next preview.
    QLabel* lblZoom = nullptr;
    QComboBox* cboZoom = nullptr;
    QPushButton* cmdSaveDoc = nullptr;
    QPushButton* cmdSaveXlsx = nullptr;
    QPushButton* cmdPrintPage = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdSavePdf = nullptr;
    QPushButton* cmdExit = nullptr;
    QFrame* elaMin = nullptr;
    // The status line: where the last file was saved, and 開啟 to open it
    // with the desktop's program for its type. Its text is also its
    // accessible name (狀態列 while it is empty).
    QLabel* lblStatus = nullptr;
    QPushButton* cmdOpenSaved = nullptr;

    void ResetPage(std::optional<int> pvFGCols = std::nullopt) { document_->ResetPage(pvFGCols); }
    void AddFGLine(const QString& pvLine) { document_->AddFGLine(pvLine); }
    void addFGText(const QString& text) { document_->addFGText(text); }
    // pTxtCtrl is a QPlainTextEdit, QTextEdit or QLineEdit.
    void PrintTXT(const QWidget* pTxtCtrl, const QString& pvPaperType = {});
    void SaveCSV(const QString& pvPath, const std::optional<QString>& pvFileName = std::nullopt) {
        document_->SaveCSV(pvPath, pvFileName);
    }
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
    void txtPage_ReturnPressed();
    void cmdOpenSaved_Click();
    void cboZoom_Activated(int index);
    void vsp_EndDoc() { document_->vsp_EndDoc(); }

    // A document that runs to this many pages is shown while the rest of it is
    // laid out: its first pages can be read and paged, the status line counts
    // the pages laid out, and Esc drops it, leaving the window as it was.
    // Shorter ones appear whole, as they take no longer than a blink.
    static constexpr int kShowWhileLayingOutFrom = 10;
    bool isLayingOut() const { return layingOut_; }
    // The pages that can be shown: those finished while laying out.
    int readyPages() const { return layingOut_ ? pagesDone_ : vsp->pageCount(); }
    // How long a save runs before its progress window shows, in ms.
    int saveProgressAfterMs = 400;

    QString defaultFileName() const { return document_->defaultFileName(); }
    QList<QStringList> lineStoreRows() const { return document_->lineStoreRows(); }
    static QString printTimeText() { return ReportDocument::printTimeText(); }

    void reject() override;

protected:
    PreviewWindow(std::unique_ptr<ReportDocument> document, QWidget* parent);
    QString label(const QString& what) const { return document_->label(what); }
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Gives a strip control another width, in twips.
    void setStripWidth(QWidget* w, int width);

private:
    // A strip control: the room before it and its size, in twips.
    struct StripItem {
        QWidget* widget;
        int gap, width, height;
    };
    // Lays the strip's shown controls out left to right, wrapping onto
    // another row where the window is too narrow; returns the strip's height.
    int layoutStrip(int width);
    void showPageAndZoom();
    void saveZoom() const;
    // The save dialog's answer, proposing the title and period with the
    // extension in the folder last saved to; the extension is added when the
    // name typed has none and names no existing file. Empty when cancelled.
    QString askSaveFile(const QString& filter, const QString& extension);
    // Remembers the folder and tells the status line.
    void saved(const QString& path);
    void setStatus(const QString& text);
    // Inside a catch block of a print action: when no printer can be reached,
    // records the failure under what and tells the user to save a PDF
    // instead; false for any other failure, which is the caller's to report.
    bool toldNoPrinter(const QString& what);
    QString savedPath_;
    void restoreZoom();
    void vsp_LaidOut(int pagesDone);
    void setLayingOut(bool on);
    // Runs write with a progress window ("what" takes the count done and of
    // all); false when the user stopped it, the file then left as it was.
    bool writeWithProgress(const QString& what,
                           const std::function<void(const engine::WriteProgress&)>& write);
    bool layingOut_ = false;
    bool layoutCancelled_ = false;
    int pagesDone_ = 0;
    std::vector<StripItem> strip_;
    std::unique_ptr<ReportDocument> document_;
};
