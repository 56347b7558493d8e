#pragma once

#include "platform/document/report_engine.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class GridTable;

// A report as a report procedure builds it: the engine `vsp` with its laid-out
// pages, the line store `fgList` with the report's lines for the
// comma-separated file (one cell per column), and the page header and footer
// that finish the document. The preview windows show one; the headless report
// writes one's pages and lines to files without any window. The two kinds
// differ in their header and footer and in the labels their failures are
// recorded under.
class ReportDocument {
public:
    virtual ~ReportDocument();
    ReportDocument(const ReportDocument&) = delete;
    ReportDocument& operator=(const ReportDocument&) = delete;

    engine::ReportEngine* const vsp;
    // The line store: rows of cells, never shown.
    GridTable* const fgList;

    QString fvHeader;
    // The period the report covers, as it stands in saved files' names
    // ("20261101-20261130"); ResetPage empties it.
    QString filePeriod;
    // The report's data as a flat table for spreadsheets, heading row first:
    // what every row belongs to on the row itself, numbers as numbers. Empty
    // unless the report gives it; ResetPage empties it.
    QList<QStringList> flatTable;
    // The flat table's columns that stay text whatever they hold (codes).
    QList<bool> flatTextColumns;
    // The line store's columns that stay text in a spreadsheet whatever they
    // hold (codes, names); the others by what their cells read as. Empty
    // unless the report gives them; ResetPage empties it.
    QList<bool> lineStoreTextColumns;
    QString gvCustApp;
    QString gvReportHeader;

    // Starts a report: the engine's defaults, and a line store of pvFGCols
    // columns (100 without), emptied. Lines can be saved only when the
    // report gave its columns.
    void ResetPage(std::optional<int> pvFGCols = std::nullopt);
    void AddFGLine(const QString& pvLine);
    // Appends a line to the line store as one cell, as it stands: for a
    // heading whose text may hold the separators.
    void addFGText(const QString& text);
    void SaveCSV(const QString& pvPath, const std::optional<QString>& pvFileName = std::nullopt);
    // Every row of the line store with all its columns.
    QList<QStringList> lineStoreRows() const;
    // One row of it with all its columns.
    QStringList lineStoreRow(int row) const;
    // Writes the line store as a Big5 CSV file and says which characters
    // Big5 could not hold. Throws Failure. progress is told the rows written
    // and may throw to stop, leaving the target as it was.
    void writeLineStore(const QString& path, const engine::WriteProgress& progress = {}) const;
    // The same without telling: returns the characters Big5 could not hold,
    // each once. Rows are read from the store as they are written, never
    // copied whole.
    QString writeLineStoreFile(const QString& path, const engine::WriteProgress& progress = {}) const;
    // The name the save dialogs propose, without extension: the title and
    // the period.
    QString defaultFileName() const;
    // "列印時間: ", the date in the site's date style and the 24-hour time.
    static QString printTimeText();

    // The engine defaults every document starts from.
    void setEngineDefaults();
    // Called by ResetPage with whether the lines can be saved (a window shows
    // or hides its save buttons).
    std::function<void(bool)> onResetPage;
    // The record label of an operation of this document's window.
    QString label(const QString& what) const { return labelPrefix_ + QLatin1Char('_') + what; }
    // The header and footer of every page; run by the engine at the end of
    // the document.
    virtual void vsp_EndDoc() = 0;
    // Drops the report being laid out: when it ends, the document is again
    // the one before it (pages, lines, title and period), as if the report
    // had never been started.
    void cancelReport() { vsp->cancelDoc(); }

protected:
    explicit ReportDocument(const QString& labelPrefix);
    // The stored parameter when a row exists (value "" when it does not);
    // true when the row holds a non-empty value.
    static bool readParam(const QString& name, QString& value);
    void readCustApp();
    // The title and the print time of a page header, on the page open for overlay.
    void printTitleAndTime();

private:
    // What ResetPage replaces, kept until the report that follows ends.
    // (its lines wait in earlierLines_)
    struct Earlier {
        int previewPage = 1;
        QString fvHeader, filePeriod;
        QList<QStringList> flatTable;
        QList<bool> flatTextColumns;
        QList<bool> lineStoreTextColumns;
        bool linesSaveable = false;
    };
    void restoreEarlier();
    std::unique_ptr<engine::ReportEngine> engine_;
    std::unique_ptr<GridTable> lines_;
    QString labelPrefix_;
    std::optional<Earlier> earlier_;
    std::unique_ptr<GridTable> earlierLines_;
    bool linesSaveable_ = false;
};

// The report of the preview window frmPrint: company line, title, print time
// and page number at the head of each page.
class PrintDocument : public ReportDocument {
public:
    PrintDocument();
    void vsp_EndDoc() override;
};

// The report of frmPrintSign: the company logo at the head of each page and
// signature lines at its foot.
class SignedDocument : public ReportDocument {
public:
    SignedDocument();

    QString fvSignLine1;
    QString fvSignLine2;
    // The logo picture holder: drawn on every page.
    QImage imgLogo;
    // Its size in twips.
    QSizeF logoSize() const;

    // The signature line from the stored parameter, and the logo from the
    // logo file when it can be read. Throws Failure.
    void load();
    void vsp_EndDoc() override;

    static QString defaultSignLine();
    static QImage builtInLogo();
};
