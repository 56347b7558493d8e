// Long documents in the preview window: shown while laid out, dropped with
// Esc, saved with a progress window that can stop a save.
#include "report/windows/frmPrint.h"

#include "app/globals.h"
#include "platform/core/big5.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "platform/document/grid_table.h"
#include "platform/printing/report_dialogs.h"
#include "report/csv.h"
#include "report_test_support.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"
#include "testing/windows/modal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

using testing_support::readAll;
using testing_support::RecordingDialogs;
using testing_support::TempInstall;
using testing_support::whenModal;
using namespace report_test;

namespace {

// Blocks enough for a report well past the pages shown while laid out.
constexpr int kLongBlocks = 20, kRowsPerBlock = 40;

// Collects each page's text in page order, so two layouts can be compared page by page with one
// equality check.
QList<QStringList> pageTexts(const engine::ReportEngine& e) {
    QList<QStringList> out;
    for (const engine::Page& page : e.pages())
        out << page.allText();
    return out;
}

// What the window showed at each page the layout finished.
struct Seen {
    // Number of pages finished when this record was taken; the first record has done equal to 1 if
    // the handler fires once per page.
    int done = 0;
    bool visible = false, docOpen = false, layingOut = false, busy = false;
    bool pdfEnabled = false, printEnabled = false, csvEnabled = false;
    QString status, pageBox, pageText;
};

// Each test starts from a clean preview state in a temporary install, and the save-path asker is
// replaced so save commands write to answerPath without asking.
class LongPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        startFromCleanPreviewState(install);
        // The lambda reads answerPath at each call, so a test can change the target between saves
        // without installing the asker again.
        engine::setSavePathAsker([this](QWidget*, const QString&, const QString&) { return answerPath; });
    }
    void TearDown() override {
        // Reset here because the installed asker captures this fixture, which is destroyed after
        // TearDown.
        engine::setSavePathAsker({});
        program::setNowForTesting({});
    }
    // Records the window after its own handling of each finished page and
    // then runs `also` with the pages done.
    void watch(frmPrint& w, std::vector<Seen>& seen, const std::function<void(int)>& also = {}) {
        // the window's own handler, also when watched again
        if (!own.count(&w)) own[&w] = w.vsp->onLaidOut;
        // Only the window's own handler is kept, never an earlier wrapper, so watching the same
        // window again does not chain onto records that point at vectors from earlier loop rounds.
        auto windows = own[&w];
        // seen and w are captured by reference, so both must outlive any layout that runs while
        // this handler is installed.
        w.vsp->onLaidOut = [&w, &seen, windows, also](int done) {
            // The window's handler runs first, so each record shows the state the window itself
            // left for that page.
            windows(done);
            Seen s;
            s.done = done;
            s.visible = w.isVisible();
            s.docOpen = w.vsp->isDocOpen();
            s.layingOut = w.isLayingOut();
            s.busy = w.property("busy").toBool();
            s.pdfEnabled = w.cmdSavePdf->isEnabled();
            s.printEnabled = w.cmdPrint->isEnabled();
            s.csvEnabled = w.cmdSaveDoc->isEnabled();
            s.status = w.lblStatus->text();
            s.pageBox = w.txtPage->text();
            s.pageText = w.view->pageText();
            seen.push_back(s);
            if (also) also(done);
        };
    }

    TempInstall install;
    // Each test ends by expecting its boxes list to be empty, meaning no message box was raised
    // along the way.
    RecordingDialogs boxes;
    QString answerPath;
    // Keyed by window, so several watched windows each keep their own original handler.
    std::map<frmPrint*, std::function<void(int)>> own;
};

TEST_F(LongPreviewTest, TheFirstPagesShowWhileTheRestIsLaidOutAndCountIt) {
    frmPrint w;
    std::vector<Seen> seen;
    int lastWhileOpen = 0;
    // Returns early once the document is closed. That leaves lastWhileOpen at the last page
    // reported while still open, and the paging check below runs only during layout.
    watch(w, seen, [&](int done) {
        if (!w.vsp->isDocOpen()) return;
        lastWhileOpen = done;
        // paging reaches the finished pages only
        if (done == frmPrint::kShowWhileLayingOutFrom + 2) {
            w.cmdLast_Click();
            EXPECT_EQ(w.vsp->previewPage(), done);
            w.cmdNext_Click();
            EXPECT_EQ(w.vsp->previewPage(), done);
            w.txtPage->setText(QStringLiteral("999"));
            w.txtPage_ReturnPressed();
            EXPECT_EQ(w.vsp->previewPage(), done);
            w.cmdFirst_Click();
        }
    });
    buildReport(w, kLongBlocks, kRowsPerBlock);
    const int n = w.vsp->pageCount();
    // More than threshold plus three pages, so the paging check above runs while pages are still
    // left to lay out.
    ASSERT_GT(n, frmPrint::kShowWhileLayingOutFrom + 3);
    // One record per finished page, including the final one after the document closes.
    ASSERT_EQ(int(seen.size()), n);

    for (const Seen& s : seen) {
        SCOPED_TRACE(s.done);
        if (s.done < frmPrint::kShowWhileLayingOutFrom) {
            // a short document would be whole by now: nothing shows yet
            EXPECT_FALSE(s.visible);
            EXPECT_FALSE(s.layingOut);
            EXPECT_TRUE(s.status.isEmpty());
        } else if (s.docOpen) {
            EXPECT_TRUE(s.visible);
            EXPECT_TRUE(s.layingOut);
            EXPECT_TRUE(s.busy);
            EXPECT_EQ(s.status, QString::fromUtf8("排版中：已排好 %1 頁（Esc 取消）").arg(s.done));
            EXPECT_EQ(s.pageBox, QStringLiteral("1 / %1").arg(s.done));
            EXPECT_TRUE(s.pageText.startsWith(QString::fromUtf8("第 1 頁"))) << s.pageText.toStdString();
            EXPECT_TRUE(s.pageText.contains(QStringLiteral("B001"))) << s.pageText.toStdString();
            // what needs the whole document waits
            EXPECT_FALSE(s.pdfEnabled);
            EXPECT_FALSE(s.printEnabled);
            EXPECT_FALSE(s.csvEnabled);
        }
    }
    // The last finished page is reported with the document already closed, so the last open report
    // is n - 1.
    EXPECT_EQ(lastWhileOpen, n - 1);
    // the end: headers and footers drawn, everything enabled, the count whole
    const Seen& end = seen.back();
    EXPECT_FALSE(end.docOpen);
    EXPECT_FALSE(end.layingOut);
    EXPECT_FALSE(end.busy);
    EXPECT_TRUE(end.status.isEmpty());
    EXPECT_TRUE(end.pdfEnabled && end.printEnabled && end.csvEnabled);
    EXPECT_EQ(end.pageBox, QStringLiteral("1 / %1").arg(n));
    EXPECT_TRUE(w.vsp->pages().back().allText().contains(QStringLiteral("頁次:%1/%1").arg(n)));

    // the window is there already; the modal show waits for the user as always
    whenModal([&](QWidget* dialog) {
        EXPECT_EQ(dialog, &w);
        w.cmdExit_Click();
    });
    w.showModal();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(LongPreviewTest, ADocumentShownWhileLaidOutIsTheOneLaidOutInOneGo) {
    frmPrint w;
    std::vector<Seen> seen;
    watch(w, seen);
    buildReport(w, kLongBlocks, kRowsPerBlock);
    // Guards the comparison below: it only means something if the window really was shown during
    // layout.
    ASSERT_TRUE(std::any_of(seen.begin(), seen.end(), [](const Seen& s) { return s.layingOut; }));

    // A PrintDocument built with the same blocks and rows is the reference laid out in one go.
    PrintDocument whole;
    buildReport(whole, kLongBlocks, kRowsPerBlock);
    ASSERT_EQ(w.vsp->pageCount(), whole.vsp->pageCount());
    EXPECT_EQ(pageTexts(*w.vsp), pageTexts(*whole.vsp));
    for (int p = 0; p < whole.vsp->pageCount(); ++p)
        EXPECT_EQ(w.vsp->pages()[p].readingLines(), whole.vsp->pages()[p].readingLines()) << p + 1;
    // Besides page text, the reading lines of each page and the stored rows behind the saved files
    // must match too.
    EXPECT_EQ(w.lineStoreRows(), whole.lineStoreRows());

    const QString shownPdf = install.root() + "/shown.pdf", wholePdf = install.root() + "/whole.pdf";
    engine::writePdf(w.vsp->pages(), shownPdf);
    engine::writePdf(whole.vsp->pages(), wholePdf);
    // Comparing the written PDFs checks the drawn output, not just the engine's page model.
    const QStringList shown = pdfPages(shownPdf);
    EXPECT_EQ(shown.size(), whole.vsp->pageCount());
    EXPECT_EQ(shown, pdfPages(wholePdf));
    w.hide();
}

TEST_F(LongPreviewTest, EscWhileLaidOutLeavesTheWindowAsItWas) {
    frmPrint w;
    // the report before: short, seen and left
    buildReport(w, 2, 30);
    w.fvHeader = QString::fromUtf8("上一份報表");
    w.filePeriod = QStringLiteral("20240401-20240430");
    w.vsp->setPreviewPage(2);
    const QList<QStringList> earlierPages = pageTexts(*w.vsp);
    const QList<QStringList> earlierLines = w.lineStoreRows();
    ASSERT_GE(earlierPages.size(), 2);
    ASSERT_FALSE(w.isVisible());

    // Esc pressed as page `at` is finished, delivered as the layout lets
    // events in; also 離開 and the window's close button
    struct Case {
        const char* how;
        int at;
    } cases[] = {{"esc", frmPrint::kShowWhileLayingOutFrom},
                 {"esc", frmPrint::kShowWhileLayingOutFrom + 3},
                 {"exit", frmPrint::kShowWhileLayingOutFrom + 1},
                 {"close", frmPrint::kShowWhileLayingOutFrom + 2}};
    // All cases reuse the same window, so each one also checks that the cancels before it left
    // nothing behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " at " + std::to_string(c.at));
        std::vector<Seen> seen;
        // The key, exit click or close is queued rather than sent directly. It takes effect only
        // when the layout lets events in, which is why one more page may be recorded.
        watch(w, seen, [&](int done) {
            if (done != c.at || !w.vsp->isDocOpen()) return;
            if (std::string(c.how) == "esc")
                QCoreApplication::postEvent(&w,
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            else if (std::string(c.how) == "exit")
                QMetaObject::invokeMethod(w.cmdExit, "click", Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(&w, "close", Qt::QueuedConnection);
        });
        buildReport(w, kLongBlocks, kRowsPerBlock);
        // the layout went no further than the page after the key
        ASSERT_FALSE(seen.empty());
        // With a case at threshold plus 3, the last record may be at most threshold plus 4.
        EXPECT_LE(seen.back().done, c.at + 1);
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(w.isLayingOut());
        EXPECT_FALSE(w.property("busy").toBool());

        // the report procedure goes on to show the window: it stays closed
        bool shownAgain = false;
        // The timer can only fire inside an event loop. If showModal returns at once it never
        // runs; if showModal blocks, it hides the window after 3 s and marks the failure.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            shownAgain = true;
            w.hide();
        });
        guard.start(3000);
        w.showModal();
        EXPECT_FALSE(shownAgain);
        EXPECT_FALSE(w.isVisible());

        EXPECT_EQ(pageTexts(*w.vsp), earlierPages);
        EXPECT_EQ(w.vsp->previewPage(), 2);
        EXPECT_EQ(w.lineStoreRows(), earlierLines);
        EXPECT_EQ(w.fvHeader, QString::fromUtf8("上一份報表"));
        // The default file name joins header and period with an underscore, so it shows the
        // earlier report's values came back.
        EXPECT_EQ(w.defaultFileName(), QString::fromUtf8("上一份報表_20240401-20240430"));
        EXPECT_TRUE(w.cmdSavePdf->isEnabled());
        EXPECT_TRUE(w.cmdSaveDoc->isEnabled());
        EXPECT_TRUE(w.cmdSaveDoc->isVisibleTo(&w));
        EXPECT_TRUE(w.lblStatus->text().isEmpty());
    }

    // the next report is laid out and shown whole
    std::vector<Seen> seen;
    watch(w, seen);
    buildReport(w, kLongBlocks, kRowsPerBlock);
    PrintDocument whole;
    buildReport(whole, kLongBlocks, kRowsPerBlock);
    EXPECT_EQ(pageTexts(*w.vsp), pageTexts(*whole.vsp));
    int shownPages = 0;
    whenModal([&](QWidget*) {
        // Read when the modal show begins, so it counts the pages ready before the user could act.
        shownPages = w.readyPages();
        w.cmdExit_Click();
    });
    w.showModal();
    EXPECT_EQ(shownPages, whole.vsp->pageCount());
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Watches for the save's progress window: records what it says when it
// appears, and clicks its 取消 when asked to.
class ProgressWatch : public QObject {
public:
    // The filter is application-wide for this object's lifetime, so each save is watched only
    // inside the scope that creates it.
    explicit ProgressWatch(bool cancel) : cancel_(cancel) { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    QStringList labels;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QProgressDialog*>(watched);
        // Only Show is handled, so each appearance of a progress window adds exactly one label.
        if (dialog && event->type() == QEvent::Show) {
            labels << dialog->labelText();
            if (cancel_)
                for (QPushButton* b : dialog->findChildren<QPushButton*>())
                    if (b->text() == QString::fromUtf8("取消"))
                        QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
        }
        // Returning false lets every event go on as usual; the filter only looks.
        return false;
    }

private:
    bool cancel_;
};

TEST_F(LongPreviewTest, SavingShowsProgressAndStoppingLeavesNoPartOfTheFile) {
    frmPrint w;
    buildReport(w, kLongBlocks, kRowsPerBlock);
    w.hide();
    // With zero delay the progress window is expected on every save here, as the label checks
    // below need.
    w.saveProgressAfterMs = 0;
    const int pages = w.vsp->pageCount();
    const int rows = w.fgList->rows();
    // More than 500 rows, because the CSV and Excel progress labels first report 500 rows written.
    ASSERT_GT(rows, 500);

    struct Case {
        const char* ext;
        std::function<void()> save;
        QString progress; // what the window says when it appears
    } cases[] = {
        {"pdf", [&] { w.cmdSavePdf_Click(); }, QString::fromUtf8("存PDF中：已寫 1 / %1 頁").arg(pages)},
        {"csv", [&] { w.cmdSaveDoc_Click(); }, QString::fromUtf8("存檔中：已寫 500 / %1 行").arg(rows)},
        {"xlsx", [&] { w.cmdSaveXlsx_Click(); }, QString::fromUtf8("存Excel中：已寫 500 / %1 列").arg(rows)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        QDir folder(install.root() + "/" + c.ext);
        ASSERT_TRUE(folder.mkpath("."));
        const QString existing = folder.filePath(QStringLiteral("old.") + c.ext);
        install.writeBytes(existing, "the earlier file");
        // Both an existing file and a new name are cancelled: the first must keep its bytes, the
        // second must not appear.
        for (const QString& path : {existing, folder.filePath(QStringLiteral("new.") + c.ext)}) {
            answerPath = path;
            ProgressWatch watch(true);
            c.save();
            EXPECT_EQ(watch.labels, QStringList{c.progress});
            EXPECT_EQ(w.lblStatus->text(), QString::fromUtf8("已取消存檔，檔案未寫入"));
            EXPECT_FALSE(w.cmdOpenSaved->isVisibleTo(&w));
        }
        // the earlier file as it was, no new one, no temporary file left
        EXPECT_EQ(readAll(existing), QByteArray("the earlier file"));
        // Hidden files are listed too, so a leftover temporary file from a stopped save would fail
        // the check.
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.") + c.ext});

        // not stopped: the whole file, and the status line says where
        answerPath = existing;
        ProgressWatch watch(false);
        c.save();
        EXPECT_EQ(watch.labels, QStringList{c.progress});
        EXPECT_TRUE(w.lblStatus->text().contains(QFileInfo(existing).fileName()));
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.") + c.ext});
    }
    EXPECT_EQ(pdfPages(install.root() + "/pdf/old.pdf").size(), pages);
    // The CSV holds the stored rows as CSV text, Big5-encoded.
    EXPECT_EQ(readAll(install.root() + "/csv/old.csv"), big5::encode(csvText(w.lineStoreRows())));
    // An xlsx file is a zip container, so a complete one starts with the zip signature "PK".
    EXPECT_TRUE(readAll(install.root() + "/xlsx/old.xlsx").startsWith("PK"));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

} // namespace
