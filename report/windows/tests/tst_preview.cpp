/*
 * Drives the report preview windows, frmPrint and frmPrintSign, through PreviewWindow the way a
 * user would: filling the line store with ResetPage and AddFGLine, saving it as Big5 CSV, PDF or
 * Excel, turning pages, zooming, reaching the controls by keyboard and screen reader, and printing
 * to PDF printers or to none. Message boxes go to the RecordingDialogs recorder, and the save,
 * print-range and page-setup questions go to engine hooks that the tests answer, so every test
 * checks `boxes` and the hook arguments instead of waiting on a dialog. Global state is changed
 * and restored around the tests that need it: these hooks, the settings store, HOME, CUPS_SERVER,
 * the default locale and the calendar globals.
 */
#include "report/windows/frmPrint.h"
#include "report/windows/frmPrintSign.h"

#include "app/globals.h"
#include "platform/core/big5.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "platform/printing/printer.h"
#include "platform/printing/report_dialogs.h"
#include "platform/widgets/grid.h"
#include "report/csv.h"
#include "report_test_support.h"
#include "testing/recording_dialogs.h"
#include "testing/small_disk.h"
#include "testing/temp_install.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using testing_support::readAll;
using testing_support::RecordingDialogs;
using testing_support::TempInstall;
using namespace report_test;

namespace {

// SetUp clears the preview state in a temporary install and installs a save-path asker. The asker
// records the filter and proposed name of each call, counts the calls in `asked`, and returns
// answerPath. An empty answerPath acts as a cancelled dialog: no file is written, as
// SaveDialogCancelAndDefaultName shows.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        startFromCleanPreviewState(install);
        // The hook captures this, so TearDown must remove it before the fixture goes away;
        // otherwise a later test would call into a destroyed object.
        engine::setSavePathAsker([this](QWidget*, const QString& filter, const QString& name) {
            askedFilter = filter;
            askedName = name;
            ++asked;
            return answerPath;
        });
    }
    void TearDown() override {
        engine::setSavePathAsker({});
        engine::setPrintRangeAsker({});
        program::setNowForTesting({});
    }
    // The error file is written in Big5, so it is decoded before tests search it for procedure
    // labels.
    QString errLog() const { return big5::decode(readAll(gvErrFile)); }
    // A high-resolution PDF printer writing into the install root; handed to w.printer, it turns
    // each print into a file whose pages pdfPages can count and read.
    std::unique_ptr<QPrinter> pdfPrinter(const QString& name) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(install.root() + "/" + name);
        return printer;
    }

    TempInstall install;
    RecordingDialogs boxes;
    // These hold the arguments of the most recent save question; answerPath is what the next
    // question gets back.
    QString askedFilter, askedName, answerPath;
    int asked = 0;
};

// Right after construction there are no pages until a report is built, and the CSV save button
// stays hidden until ResetPage is given a column count.
TEST_F(PreviewTest, LoadSetsCaptionAndEngineDefaults) {
    frmPrint w;
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("報表預覽畫面"));
    EXPECT_EQ(w.vsp->tableSep(), QStringLiteral("#;"));
    EXPECT_TRUE(w.vsp->tableBorder());
    EXPECT_EQ(w.vsp->marginTop(), 1200);
    EXPECT_EQ(w.vsp->marginBottom(), 1000);
    EXPECT_EQ(w.vsp->fontName(), QString::fromUtf8("標楷體"));
    EXPECT_EQ(w.vsp->fontSize(), 10);
    EXPECT_EQ(w.vsp->zoom(), 80);
    EXPECT_EQ(w.vsp->mode(), engine::ZoomMode::Fit);
    EXPECT_FALSE(w.cmdSaveDoc->isVisibleTo(&w));
    EXPECT_TRUE(w.cmdSavePdf->isVisibleTo(&w));
    EXPECT_EQ(w.cmdPrint->text(), QString::fromUtf8("&P 列印"));
    EXPECT_EQ(w.cmdFirst->toolTip(), QString::fromUtf8("第一頁"));
    // the line store is data the window never shows
    EXPECT_TRUE(w.findChildren<QAbstractItemView*>().isEmpty());
    EXPECT_EQ(pageCount(w), 0);
}

// ResetPage(15) must clear the rows, set 15 columns and show the CSV button, and it must put back
// the font, bold, alignment and separator defaults that the first document changed.
TEST_F(PreviewTest, ResetPageSetsColumnsSaveButtonAndEmptiesTheStore) {
    frmPrint w;
    w.ResetPage(15);
    w.AddFGLine(QStringLiteral("a"));
    w.vsp->setFontSize(20);
    w.vsp->setFontBold(true);
    w.vsp->setTextAlign(engine::Align::Right);
    w.vsp->setTableSep(QStringLiteral("|;"));
    w.vsp->setOrientation(engine::Orientation::Landscape);
    w.vsp->setMarginLeft(333);

    w.ResetPage(15);
    EXPECT_EQ(w.fgList->rows(), 0);
    EXPECT_EQ(w.fgList->cols(), 15);
    EXPECT_TRUE(w.cmdSaveDoc->isVisibleTo(&w));
    EXPECT_EQ(w.vsp->fontSize(), 10);
    EXPECT_FALSE(w.vsp->fontBold());
    EXPECT_EQ(w.vsp->textAlign(), engine::Align::Left);
    EXPECT_EQ(w.vsp->tableSep(), QStringLiteral("#;"));
    // Orientation and side margins stay as the previous document left them.
    EXPECT_EQ(w.vsp->pageOrientation(), engine::Orientation::Landscape);
    EXPECT_EQ(w.vsp->marginLeft(), 333);

    // With no argument the store gets 100 columns and the CSV button is hidden again.
    w.ResetPage();
    EXPECT_EQ(w.fgList->cols(), 100);
    EXPECT_FALSE(w.cmdSaveDoc->isVisibleTo(&w));

    // A negative column count is only logged, under the frmPrintSign_ResetPage label even for
    // frmPrint, and no box is shown.
    w.ResetPage(-3);
    EXPECT_TRUE(errLog().contains(QStringLiteral("frmPrintSign_ResetPage")));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// The tests expect the first separator character to split cells and one trailing second character
// to be dropped. With "|;", the line "a|b|c;" gives a, b, c, and "x;;" gives "x;". A line without
// the split character stays whole in column 0, and an empty line adds a row of 15 empty cells.
TEST_F(PreviewTest, AddFGLineSplitsAtTheCurrentSeparators) {
    frmPrint w;
    w.ResetPage(15);
    w.AddFGLine(QString::fromUtf8("列印期間：2000/12/01 至 2000/12/12"));
    w.AddFGLine(QStringLiteral("a|b|c;")); // still "#;": one cell, only the last ";" dropped
    w.vsp->setTableSep(QStringLiteral("|;"));
    w.AddFGLine(QStringLiteral("a|b|c;"));
    w.AddFGLine(QStringLiteral("x;;"));
    w.AddFGLine(QString());
    ASSERT_EQ(w.fgList->rows(), 5);
    EXPECT_EQ(w.fgList->textMatrix(0, 0), QString::fromUtf8("列印期間：2000/12/01 至 2000/12/12"));
    EXPECT_EQ(w.fgList->textMatrix(1, 0), QStringLiteral("a|b|c"));
    EXPECT_EQ(w.fgList->textMatrix(1, 1), QString());
    EXPECT_EQ(w.fgList->textMatrix(2, 0), QStringLiteral("a"));
    EXPECT_EQ(w.fgList->textMatrix(2, 2), QStringLiteral("c"));
    EXPECT_EQ(w.fgList->textMatrix(3, 0), QStringLiteral("x;"));
    for (int c = 0; c < 15; ++c)
        EXPECT_EQ(w.fgList->textMatrix(4, c), QString());
}

// A field is quoted only when it holds a comma, a double quote, CR or LF, and inner quotes are
// doubled: say "hi" becomes "say ""hi""". Spaces, semicolons and the empty string pass through
// unchanged.
TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe) {
    struct Case {
        const char* cell;
        const char* field;
    } cases[] = {
        {"1234.00", "1234.00"},   {"1,234.00", "\"1,234.00\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"a\r\nb", "\"a\r\nb\""}, {"a\nb", "\"a\nb\""},         {"", ""},
        {" spaced ", " spaced "}, {"中文;分號", "中文;分號"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(csvField(QString::fromUtf8(c.cell)), QString::fromUtf8(c.field)) << c.cell;
}

// Every row is written with all 15 columns, lines end in CRLF and the whole file is Big5. A
// one-cell row therefore ends in 14 commas, and a seven-cell row has 6 inner commas plus 8
// trailing ones. The proposed name comes from fvHeader plus ".csv".
TEST_F(PreviewTest, SavedFileIsBig5CrLfWithEveryColumnAndQuotedCells) {
    frmPrint w;
    w.ResetPage(15);
    w.fvHeader = QString::fromUtf8("廠商進貨總表");
    w.AddFGLine(QString::fromUtf8("列印期間：2000/12/01 至 2000/12/12"));
    w.AddFGLine(QString::fromUtf8("進貨廠商：S001 - 甲, \"乙\""));
    w.vsp->setTableSep(QStringLiteral("|;"));
    w.AddFGLine(QString::fromUtf8("廠商料號|物料代號|物   料   名   稱|單  位|單    價|進貨數量|金  額;"));
    w.AddFGLine(QString::fromUtf8("V1|S1|品名\r\n第二行|個|1,234.00|10|12,340.00;"));
    w.AddFGLine(QString());

    answerPath = install.root() + "/out.csv";
    // The file already holds other bytes, so the save must replace it whole rather than write over
    // it in place.
    install.writeBytes(answerPath, "old content that must go away, longer than the new file? no");
    w.cmdSaveDoc_Click();
    EXPECT_EQ(QFileInfo(askedName).fileName(), QString::fromUtf8("廠商進貨總表.csv"));
    EXPECT_TRUE(askedFilter.startsWith(QString::fromUtf8("csv檔案 (*.csv)")));
    const QString commas14(14, QLatin1Char(',')), commas8(8, QLatin1Char(','));
    const QString expected =
        QString::fromUtf8("列印期間：2000/12/01 至 2000/12/12") + commas14 + "\r\n" +
        QString::fromUtf8("\"進貨廠商：S001 - 甲, \"\"乙\"\"\"") + commas14 + "\r\n" +
        QString::fromUtf8("廠商料號,物料代號,物   料   名   稱,單  位,單    價,進貨數量,金  額") + commas8 +
        "\r\n" + QString::fromUtf8("V1,S1,\"品名\r\n第二行\",個,\"1,234.00\",10,\"12,340.00\"") + commas8 +
        "\r\n" + commas14 + "\r\n";
    EXPECT_EQ(readAll(answerPath), big5::encode(expected));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// With two columns and "|;", the line gives two cells. Characters Big5 lacks are named in one
// warning box, and the rest of the file is still written.
TEST_F(PreviewTest, CharactersBig5CannotHoldAreNamedAndTheRestIsWritten) {
    frmPrint w;
    w.ResetPage(2);
    w.vsp->setTableSep(QStringLiteral("|;"));
    w.AddFGLine(QString::fromUtf8("碁𠀀|😀😀;"));
    answerPath = install.root() + "/odd.csv";
    w.cmdSaveDoc_Click();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::Warning);
    EXPECT_TRUE(boxes.boxes[0].text.endsWith(QString::fromUtf8("𠀀 😀")));
    // 碁 is one of the ETEN characters (F9D6); each character Big5 lacks becomes one "?".
    EXPECT_EQ(readAll(answerPath), QByteArray("\xF9\xD6?,??\r\n"));
}

// A cancelled dialog writes nothing. With no fvHeader the proposed name is the default report
// name. A path into a missing folder is logged under frmPrintSign_cmdSaveDoc_Click and shows
// exactly one box.
TEST_F(PreviewTest, SaveDialogCancelAndDefaultName) {
    frmPrint w;
    w.ResetPage(3);
    w.AddFGLine(QStringLiteral("x"));
    answerPath.clear();
    w.cmdSaveDoc_Click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(QFileInfo(askedName).fileName(), QString::fromUtf8("MTL630報表輸出.csv"));
    EXPECT_TRUE(QDir(install.root()).entryList({"*.csv"}).isEmpty());

    answerPath = install.root() + "/no/such/folder/x.csv";
    w.cmdSaveDoc_Click();
    EXPECT_TRUE(errLog().contains(QStringLiteral("frmPrintSign_cmdSaveDoc_Click")));
    ASSERT_EQ(boxes.boxes.size(), 1);
}

// SaveCSV writes folder/name.CSV and uses fvHeader when no name is given; a trailing slash on the
// folder still gives one separator. A missing folder, or a name that ends up empty, writes
// nothing, and neither failure shows a box. The final check on the exe folder covers the last two
// cases together.
TEST_F(PreviewTest, SaveCSVWritesIntoAnExistingFolderOnly) {
    frmPrint w;
    w.ResetPage(2);
    w.AddFGLine(QStringLiteral("x"));
    struct Case {
        QString folder;
        std::optional<QString> name;
        QString header;
        QString written; // empty: nothing
    } cases[] = {
        {install.dat(), std::nullopt, QStringLiteral("RPT"), install.dat() + "/RPT.CSV"},
        {install.dat() + "/", QStringLiteral("given"), QStringLiteral("RPT"), install.dat() + "/given.CSV"},
        {install.root() + "/missing", QStringLiteral("given"), QStringLiteral("RPT"), {}},
        {install.exe(), std::nullopt, QString(), {}},
        {install.exe(), QString(), QStringLiteral("RPT"), {}},
    };
    for (const Case& c : cases) {
        w.fvHeader = c.header;
        w.SaveCSV(c.folder, c.name);
        if (!c.written.isEmpty())
            EXPECT_EQ(readAll(c.written), QByteArray("x,\r\n")) << c.written.toStdString();
    }
    EXPECT_EQ(QDir(install.exe()).entryList(QDir::Files).size(), 0);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Previous on page 1 and Next on the last page leave the page where it is.
TEST_F(PreviewTest, NavigationStaysWithinTheDocument) {
    frmPrint w;
    buildReport(w, 3, 40);
    const int n = pageCount(w);
    ASSERT_GE(n, 3);
    w.show();
    EXPECT_EQ(w.vsp->previewPage(), 1);
    QTest::mouseClick(w.cmdPrevious, Qt::LeftButton);
    EXPECT_EQ(w.vsp->previewPage(), 1);
    QTest::mouseClick(w.cmdNext, Qt::LeftButton);
    EXPECT_EQ(w.vsp->previewPage(), 2);
    QTest::mouseClick(w.cmdLast, Qt::LeftButton);
    EXPECT_EQ(w.vsp->previewPage(), n);
    QTest::mouseClick(w.cmdNext, Qt::LeftButton);
    EXPECT_EQ(w.vsp->previewPage(), n);
    QTest::mouseClick(w.cmdPrevious, Qt::LeftButton);
    EXPECT_EQ(w.vsp->previewPage(), n - 1);
    QTest::mouseClick(w.cmdFirst, Qt::LeftButton);
    EXPECT_EQ(w.vsp->previewPage(), 1);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// A shown window with the keyboard in it, as the user has it.
void showActive(PreviewWindow& w, QSize size = {1000, 700}) {
    w.resize(size);
    w.show();
    QApplication::setActiveWindow(&w);
    // A fatal failure here returns from this helper only. Key events in the tests need the window
    // to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Where the page point shown at `at` in the viewport lies on the page, in twips.
QPointF pagePointAt(const engine::ReportView& view, QPointF at) {
    // pageRect is in viewport pixels and scale is pixels per twip. For example, a page whose
    // top-left is at (12, -200) at scale 0.05 maps the viewport point (500, 0) to (9760, 4000)
    // twips.
    const QRectF page = view.pageRect();
    return (at - page.topLeft()) / view.scale();
}

// Ctrl+0 sets 100 % in Percentage mode. Ctrl+plus and Ctrl+minus step the zoom while keeping the
// page point under the top middle of the view, and they stop at 25 % and 400 %. Ctrl+wheel zooms
// about the mouse, while the plain wheel only scrolls. The combo box picks Fit or FitWidth, and a
// new window opens with the last choice.
TEST_F(PreviewTest, ZoomKeysAndWheelStepKeepingTheirPointAndAreRemembered) {
    frmPrint w;
    buildReport(w, 3, 40);
    showActive(w);
    engine::ReportView& view = *w.view;

    QTest::keyClick(&w, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(w.vsp->mode(), engine::ZoomMode::Percentage);
    EXPECT_EQ(w.vsp->zoom(), 100);
    EXPECT_EQ(w.cboZoom->currentText(), QStringLiteral("100%"));

    // the top middle of the viewport shows the same part of the page after a key step
    view.verticalScrollBar()->setValue(200);
    const QPointF top(view.viewport()->width() / 2.0, 0);
    const QPointF before = pagePointAt(view, top);
    QTest::keyClick(&w, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(w.vsp->zoom(), 125);
    // 2 / scale twips is two screen pixels, so a key step may move the kept point by less than
    // that.
    EXPECT_LT(QLineF(pagePointAt(view, top), before).length(), 2 / view.scale());
    QTest::keyClick(&w, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(w.vsp->zoom(), 100);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(&w, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(w.vsp->zoom(), 25);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(&w, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(w.vsp->zoom(), 400);

    // Ctrl+wheel zooms about the point under the mouse; the wheel alone scrolls
    QTest::keyClick(&w, Qt::Key_0, Qt::ControlModifier);
    const QPointF mouse(view.viewport()->width() * 0.7, view.viewport()->height() * 0.6);
    const QPointF under = pagePointAt(view, mouse);
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        // A vertical wheel event at the mouse point; 120 is one wheel notch in Qt's units, and a
        // positive delta with Ctrl zooms in.
        QWheelEvent event(mouse, view.viewport()->mapToGlobal(mouse), {}, QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    };
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(w.vsp->zoom(), 125);
    // across, the page may be too little wider than the view to keep the point
    EXPECT_NEAR(pagePointAt(view, mouse).y(), under.y(), 2 / view.scale());
    wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(w.vsp->zoom(), 100);
    const int scrolled = view.verticalScrollBar()->value();
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(w.vsp->zoom(), 100);
    EXPECT_GT(view.verticalScrollBar()->value(), scrolled);

    // the fit choices beside the page buttons, from the keyboard
    w.cboZoom->setFocus();
    w.cboZoom->setCurrentIndex(0);
    QTest::keyClick(w.cboZoom, Qt::Key_Down);
    EXPECT_EQ(w.vsp->mode(), engine::ZoomMode::FitWidth);
    // In FitWidth the page is within 2 pixels of the viewport width less 24, so at this size it is
    // taller than the view; Fit must bring the whole height into view.
    EXPECT_NEAR(view.pageRect().width(), view.viewport()->width() - 24, 2);
    EXPECT_GT(view.pageRect().height(), view.viewport()->height());
    QTest::keyClick(w.cboZoom, Qt::Key_Up);
    EXPECT_EQ(w.vsp->mode(), engine::ZoomMode::Fit);
    EXPECT_LE(view.pageRect().height(), view.viewport()->height());

    // the next preview opens at the zoom last chosen
    QTest::keyClick(&w, Qt::Key_Plus, Qt::ControlModifier);
    const int chosen = w.vsp->zoom();
    frmPrint next;
    buildReport(next, 1, 5);
    next.show();
    EXPECT_EQ(next.vsp->mode(), engine::ZoomMode::Percentage);
    EXPECT_EQ(next.vsp->zoom(), chosen);
    w.cboZoom->setFocus();
    // Home picks the first entry, Fit, so the third window, which is never given a report, opens
    // in Fit mode.
    QTest::keyClick(w.cboZoom, Qt::Key_Home);
    frmPrint third;
    third.show();
    EXPECT_EQ(third.vsp->mode(), engine::ZoomMode::Fit);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// The page box shows "p / n". Entering 3 turns to page 3, 999 stops at the last page, and "abc" is
// ignored, with the box rewritten to show the current page. The test also covers Ctrl+Home and
// Ctrl+End, PageDown and PageUp across page edges, and the Tab order with accessible names.
TEST_F(PreviewTest, PageBoxAndPageKeysGoWhereAsked) {
    frmPrint w;
    buildReport(w, 3, 40);
    const int n = pageCount(w);
    ASSERT_GE(n, 3);
    showActive(w);
    EXPECT_EQ(w.txtPage->accessibleName(), QString::fromUtf8("頁次"));
    EXPECT_EQ(w.txtPage->text(), QStringLiteral("1 / %1").arg(n));

    w.txtPage->setFocus();
    w.txtPage->selectAll();
    QTest::keyClicks(w.txtPage, QStringLiteral("3"));
    QTest::keyClick(w.txtPage, Qt::Key_Return);
    EXPECT_EQ(w.vsp->previewPage(), 3);
    EXPECT_EQ(w.txtPage->text(), QStringLiteral("3 / %1").arg(n));
    w.txtPage->selectAll();
    QTest::keyClicks(w.txtPage, QStringLiteral("999"));
    QTest::keyClick(w.txtPage, Qt::Key_Return);
    EXPECT_EQ(w.vsp->previewPage(), n);
    w.txtPage->selectAll();
    QTest::keyClicks(w.txtPage, QStringLiteral("abc"));
    QTest::keyClick(w.txtPage, Qt::Key_Return);
    EXPECT_EQ(w.vsp->previewPage(), n);
    EXPECT_EQ(w.txtPage->text(), QStringLiteral("%1 / %1").arg(n));

    QTest::keyClick(&w, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(w.vsp->previewPage(), 1);
    EXPECT_EQ(w.txtPage->text(), QStringLiteral("1 / %1").arg(n));
    QTest::keyClick(&w, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w.vsp->previewPage(), n);
    QTest::keyClick(&w, Qt::Key_Home, Qt::ControlModifier);

    // at 100 % the page is taller than the view: PageDown scrolls first, then turns
    w.cmdFirst->setFocus();
    QTest::keyClick(&w, Qt::Key_0, Qt::ControlModifier);
    QScrollBar* bar = w.view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(w.cmdFirst, Qt::Key_PageDown);
    EXPECT_EQ(w.vsp->previewPage(), 1);
    EXPECT_GT(bar->value(), 0);
    // Bounded at 20 presses so the test ends even if PageDown never turns the page.
    for (int i = 0; i < 20 && w.vsp->previewPage() == 1; ++i)
        QTest::keyClick(w.cmdFirst, Qt::Key_PageDown);
    EXPECT_EQ(w.vsp->previewPage(), 2);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(w.cmdFirst, Qt::Key_PageUp);
    EXPECT_EQ(w.vsp->previewPage(), 1);
    // PageUp from the top of page 2 lands at the bottom of page 1; a second PageUp then scrolls
    // within page 1.
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(w.cmdFirst, Qt::Key_PageUp);
    EXPECT_EQ(w.vsp->previewPage(), 1);
    EXPECT_LT(bar->value(), bar->maximum());

    // the page buttons are named and reached with Tab, the page box among them
    const QList<std::pair<QWidget*, const char*>> order{{w.cmdFirst, "第一頁"},
                                                        {w.cmdPrevious, "上一頁"},
                                                        {w.txtPage, "頁次"},
                                                        {w.cmdNext, "下一頁"},
                                                        {w.cmdLast, "最後一頁"}};
    w.cmdFirst->setFocus();
    for (const auto& [widget, name] : order) {
        EXPECT_EQ(QApplication::focusWidget(), widget) << name;
        EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// The strip's buttons are reached by their access keys from anywhere in the
// window, the page box among them; each button is read by its caption with
// the key as its shortcut.
TEST_F(PreviewTest, StripButtonsAnswerTheirAccessKeys) {
    frmPrint plain;
    frmPrintSign signedWindow;
    for (PreviewWindow* w :
         {static_cast<PreviewWindow*>(&plain), static_cast<PreviewWindow*>(&signedWindow)}) {
        SCOPED_TRACE(w->metaObject()->className());
        buildReport(*w, 3, 40);
        const int n = pageCount(*w);
        // The PDF is removed before each window, so the page count checked after the loop belongs
        // to that window alone.
        QFile::remove(install.root() + "/keyed.pdf");
        w->printer.setPrinter(pdfPrinter("keyed.pdf"));
        showActive(*w);
        const struct {
            Qt::Key key;
            QPushButton* button;
            const char* caption;
            const char* name;
            // answerPath stays empty, so each save question is answered as cancelled; only that
            // the question was asked, and with which filter, is checked.
            const char* filter; // the save dialog's, or none
        } keys[] = {
            {Qt::Key_S, w->cmdSaveDoc, "&S 存檔", "存檔", "csv"},
            {Qt::Key_D, w->cmdSavePdf, "&D 存PDF", "存PDF", "PDF"},
            {Qt::Key_E, w->cmdSaveXlsx, "&E 存Excel", "存Excel", "Excel"},
            {Qt::Key_P, w->cmdPrint, "&P 列印", "列印", nullptr},
            {Qt::Key_X, w->cmdExit, "&X 離開", "離開", nullptr},
        };
        for (const auto& k : keys) {
            SCOPED_TRACE(k.name);
            EXPECT_EQ(k.button->text(), QString::fromUtf8(k.caption));
            // the caption with its key fits the button
            const QString shown = QString(k.button->text()).remove(QLatin1Char('&'));
            EXPECT_LE(k.button->fontMetrics().horizontalAdvance(shown) +
                          2 * k.button->style()->pixelMetric(QStyle::PM_ButtonMargin),
                      k.button->width());
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(k.button);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->text(QAccessible::Name), QString::fromUtf8(k.name));
            EXPECT_EQ(read->text(QAccessible::Accelerator),
                      QKeySequence(Qt::ALT | k.key).toString(QKeySequence::NativeText));

            // from the page box, where a typed letter would otherwise go
            ASSERT_TRUE(w->isVisible());
            w->txtPage->setFocus();
            const int askedBefore = asked;
            QSignalSpy clicked(k.button, &QPushButton::clicked);
            QTest::keyClick(w->txtPage, k.key, Qt::AltModifier);
            // an access key shows the button pressed for a moment, then clicks it
            EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() > 0; }, 2000));
            EXPECT_EQ(clicked.count(), 1);
            if (k.filter) {
                EXPECT_EQ(asked, askedBefore + 1);
                EXPECT_TRUE(askedFilter.contains(QLatin1String(k.filter))) << askedFilter.toStdString();
            }
        }
        EXPECT_EQ(pdfPages(install.root() + "/keyed.pdf").size(), n);
        EXPECT_FALSE(w->isVisible());
    }
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

// Ctrl+Home and Ctrl+End turn to the first and last page while the cursor is
// in the page box too; Home and End still move the cursor there.
TEST_F(PreviewTest, FirstAndLastPageKeysWorkInThePageBox) {
    frmPrint w;
    buildReport(w, 3, 40);
    const int n = pageCount(w);
    ASSERT_GE(n, 3);
    showActive(w);
    w.txtPage->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w.txtPage);
    QTest::keyClick(w.txtPage, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w.vsp->previewPage(), n);
    EXPECT_EQ(w.txtPage->text(), QStringLiteral("%1 / %1").arg(n));
    QTest::keyClick(w.txtPage, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(w.vsp->previewPage(), 1);
    EXPECT_EQ(QApplication::focusWidget(), w.txtPage);
    QTest::keyClick(w.txtPage, Qt::Key_End);
    EXPECT_EQ(w.txtPage->cursorPosition(), w.txtPage->text().size());
    QTest::keyClick(w.txtPage, Qt::Key_Home);
    EXPECT_EQ(w.txtPage->cursorPosition(), 0);
    EXPECT_EQ(w.vsp->previewPage(), 1);
}

// A screen reader reads the zoom box by its label and the status line by its
// message, the status line's purpose as its description. (The offscreen
// platform has no accessibility bridge, so the change events it is sent
// cannot be watched here.)
TEST_F(PreviewTest, ZoomBoxAndStatusLineAreReadByName) {
    frmPrint w;
    buildReport(w, 1, 5);
    showActive(w);
    QAccessibleInterface* zoom = QAccessible::queryAccessibleInterface(w.cboZoom);
    ASSERT_TRUE(zoom);
    EXPECT_EQ(w.cboZoom->accessibleName(), QString::fromUtf8("顯示比例"));
    // what a Linux screen reader says for a combo box: the label it is
    // labelled by, then its current choice
    const auto labels = zoom->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].first->text(QAccessible::Name), QString::fromUtf8("顯示比例"));
    EXPECT_TRUE(w.lblZoom->isVisible());

    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(w.lblStatus);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text(QAccessible::Name), QString::fromUtf8("狀態列"));
    // Saving a PDF puts "已存至" and the native path in the status line; the accessible name must
    // follow that text while the description keeps the line's purpose.
    answerPath = install.root() + "/read.pdf";
    QTest::mouseClick(w.cmdSavePdf, Qt::LeftButton);
    ASSERT_TRUE(QFileInfo::exists(answerPath));
    const QString said = QString::fromUtf8("已存至 %1").arg(QDir::toNativeSeparators(answerPath));
    EXPECT_EQ(w.lblStatus->text(), said);
    EXPECT_EQ(status->text(QAccessible::Name), said);
    EXPECT_EQ(status->text(QAccessible::Description), QString::fromUtf8("狀態列"));
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

// However narrow the window, every strip control stays inside the strip and
// none covers another; the page area starts below the strip.
TEST_F(PreviewTest, NarrowWindowWrapsTheStripKeepingEveryControl) {
    frmPrint w;
    buildReport(w, 1, 5);
    // Four widths from wide down to 100 pixels; the same window is resized and shown again for
    // each.
    for (int width : {1280, 740, 480, 100}) {
        showActive(w, QSize(width, 600));
        QList<QRect> taken;
        // Only the strip's direct children that are visible are checked, each against the strip's
        // rectangle and against every one placed before it.
        for (QWidget* c : w.vsFrame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!c->isVisible()) continue;
            const QRect r = c->geometry();
            EXPECT_TRUE(w.vsFrame->rect().contains(r)) << width << " " << c->accessibleName().toStdString();
            for (const QRect& other : taken)
                EXPECT_FALSE(other.intersects(r)) << width;
            taken.append(r);
        }
        // At least 11 visible controls must survive at every width, the page area must start at or
        // below the strip's bottom, and the view must keep more than 100 pixels of height.
        EXPECT_GE(taken.size(), 11);
        EXPECT_GE(w.elaMin->y(), w.vsFrame->geometry().bottom());
        EXPECT_GT(w.view->height(), 100) << width;
    }
    EXPECT_TRUE(w.cmdSaveXlsx->isVisible());
}

// Takes what the program hands to the desktop's opener.
class OpenRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// The names proposed carry the period and the extension, in the folder last
// saved to (the documents folder the first time); the status line says where
// the file went and 開啟 hands it to the desktop's opener.
TEST_F(PreviewTest, SavingProposesPeriodNamesInTheLastFolderAndOffersToOpen) {
    frmPrint w;
    buildReport(w, 1, 5);
    w.filePeriod = QStringLiteral("20261101-20261130");
    showActive(w);
    EXPECT_FALSE(w.cmdOpenSaved->isVisible());
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The same fallback the window is expected to use: the home folder when there is no documents
    // folder.
    if (documents.isEmpty() || !QDir(documents).exists()) documents = QDir::homePath();

    struct Case {
        QPushButton* button;
        QString name;
        QString typed; // the name the user keeps or types
        QString written;
    } cases[] = {
        {w.cmdSaveDoc, QString::fromUtf8("測試報表_20261101-20261130.csv"), "a.csv", "a.csv"},
        {w.cmdSavePdf, QString::fromUtf8("測試報表_20261101-20261130.pdf"), "b", "b.pdf"},
        {w.cmdSaveXlsx, QString::fromUtf8("測試報表_20261101-20261130.xlsx"), "c", "c.xlsx"},
    };
    QString folder = documents;
    for (const Case& c : cases) {
        answerPath = install.root() + "/" + c.typed;
        w.activateWindow();
        c.button->setFocus();
        // Space on the focused button clicks it, as a keyboard user would.
        QTest::keyClick(c.button, Qt::Key_Space);
        EXPECT_EQ(askedName, QDir(folder).filePath(c.name)) << c.typed.toStdString();
        const QString written = install.root() + "/" + c.written;
        EXPECT_TRUE(QFileInfo::exists(written)) << written.toStdString();
        EXPECT_TRUE(w.lblStatus->text().contains(QDir::toNativeSeparators(written)));
        EXPECT_TRUE(w.cmdOpenSaved->isVisible());
        // After the first save, every later proposal is in the folder just saved to.
        folder = install.root();
    }
    EXPECT_EQ(pdfPages(install.root() + "/b.pdf").size(), pageCount(w));

    // the next window proposes the folder last saved to, too
    frmPrint next;
    next.ResetPage(2);
    next.AddFGLine(QStringLiteral("x"));
    answerPath.clear();
    next.cmdSaveDoc_Click();
    EXPECT_EQ(askedName, QDir(install.root()).filePath(QString::fromUtf8("MTL630報表輸出.csv")));

    // 開啟 goes through the desktop's opener with the file saved last
    OpenRecorder opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    QTest::keyClick(w.cmdOpenSaved, Qt::Key_Space);
    // The handler is removed at once, so Qt is never left pointing at the local recorder after it
    // goes away.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0].toLocalFile(), install.root() + "/c.xlsx");

    // a file gone since is said so, under the window's label
    QFile::remove(install.root() + "/c.xlsx");
    QTest::keyClick(w.cmdOpenSaved, Qt::Key_Space);
    // Opening a file that has since been deleted shows one box and logs under cmdOpenSaved_Click.
    EXPECT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(errLog().contains(QStringLiteral("cmdOpenSaved_Click")));
}

TEST_F(PreviewTest, TheSaveDialogOpensInAFolderThatExistsNeverTheProgramsOwn) {
    frmPrint w;
    w.ResetPage(2);
    w.AddFGLine(QStringLiteral("x"));
    // HOME is pointed into the install so the documents location is worked out under it; it is put
    // back at the end. The documents folder made in the second case stays for the later ones.
    const QByteArray oldHome = qgetenv("HOME");
    const QString home = install.root() + "/home";
    ASSERT_TRUE(QDir().mkpath(home));
    qputenv("HOME", QFile::encodeName(home));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name = QString::fromUtf8("MTL630報表輸出.csv");
    struct Case {
        const char* what;
        bool documentsThere;
        QString remembered; // the folder last saved to, as the store holds it
        QString proposed;
    } cases[] = {
        {"first time, no documents folder", false, {}, home},
        {"first time", true, {}, documents},
        {"last folder gone since", true, install.root() + "/gone", documents},
        {"last folder there", true, install.log(), install.log()},
    };
    answerPath.clear();
    // The expected fallbacks are: home when there is no documents folder; documents the first time
    // or when the remembered folder is gone; otherwise the remembered folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.documentsThere) ASSERT_TRUE(QDir().mkpath(documents));
        if (c.remembered.isEmpty())
            store::DeleteSetting(QStringLiteral("MTL630"), QStringLiteral("Preview"),
                                 QStringLiteral("SaveFolder"));
        else
            store::SaveSetting(QStringLiteral("MTL630"), QStringLiteral("Preview"),
                               QStringLiteral("SaveFolder"), c.remembered);
        w.cmdSaveDoc_Click();
        EXPECT_EQ(askedName, QDir(c.proposed).filePath(name));
    }
    store::DeleteSetting(QStringLiteral("MTL630"), QStringLiteral("Preview"), QStringLiteral("SaveFolder"));
    qputenv("HOME", oldHome);
}

TEST_F(PreviewTest, StripClickTogglesZoomAndEscapeHidesKeepingTheDocument) {
    frmPrint w;
    buildReport(w, 2, 10);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // A point 5 pixels in from the strip's right edge, near its top, away from its controls.
    const QPoint outside(w.vsFrame->width() - 5, 5);
    EXPECT_EQ(w.vsp->mode(), engine::ZoomMode::Fit);
    // A click on the strip flips between Fit and Percentage, which comes back at 80, the load
    // default. Escape and Exit both hide the window and keep its pages.
    QTest::mouseClick(w.vsFrame, Qt::LeftButton, {}, outside);
    EXPECT_EQ(w.vsp->mode(), engine::ZoomMode::Percentage);
    EXPECT_EQ(w.vsp->zoom(), 80);
    QTest::mouseClick(w.vsFrame, Qt::LeftButton, {}, outside);
    EXPECT_EQ(w.vsp->mode(), engine::ZoomMode::Fit);

    const int pages = pageCount(w);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    w.show();
    EXPECT_EQ(pageCount(w), pages);
    QTest::mouseClick(w.cmdExit, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(pageCount(w), pages);
}

TEST_F(PreviewTest, ModalShowReturnsWhenTheUserLeaves) {
    frmPrint w;
    buildReport(w, 1, 5);
    bool sawMaximised = false;
    // The zero timer runs inside showModal's event loop: it sees the window maximised and clicks
    // Exit, which must end showModal.
    QTimer::singleShot(0, &w, [&] {
        sawMaximised = w.isVisible() && (w.windowState() & Qt::WindowMaximized);
        QTest::mouseClick(w.cmdExit, Qt::LeftButton);
    });
    w.showModal();
    EXPECT_TRUE(sawMaximised);
    EXPECT_FALSE(w.isVisible());
}

// Maximised the first time; afterwards as the user left it (a size and place
// of their own, or maximised again), also as another window of the next run.
TEST_F(PreviewTest, OpensAsItWasLeft) {
    const QRect left(25, 35, 700, 500);
    // The change and the Exit click are queued to run inside the modal loop. processEvents lets
    // the state change settle before Exit stores it, and w is captured by reference because it
    // outlives showModal.
    const auto leaveAfter = [](PreviewWindow& w, const std::function<void()>& change) {
        QTimer::singleShot(0, &w, [&w, change] {
            change();
            QApplication::processEvents();
            QTest::mouseClick(w.cmdExit, Qt::LeftButton);
        });
        w.showModal();
    };
    Qt::WindowStates opened;
    QRect openedAt;
    {
        frmPrint w;
        buildReport(w, 1, 5);
        leaveAfter(w, [&] {
            opened = w.windowState();
            w.setWindowState(Qt::WindowNoState);
            w.setGeometry(left);
        });
    }
    EXPECT_EQ(opened, Qt::WindowMaximized);
    // After the user leaves the window unmaximised, the store holds "0"; after maximised, "2",
    // checked below.
    EXPECT_EQ(store::GetSetting("MTL630", "frmPrint", "WindowState"), "0");
    {
        frmPrint w;
        buildReport(w, 1, 5);
        leaveAfter(w, [&] {
            opened = w.windowState();
            openedAt = w.geometry();
            w.setWindowState(Qt::WindowMaximized);
        });
    }
    EXPECT_EQ(opened, Qt::WindowNoState);
    EXPECT_EQ(openedAt, left);
    EXPECT_EQ(store::GetSetting("MTL630", "frmPrint", "WindowState"), "2");
    frmPrint w;
    buildReport(w, 1, 5);
    leaveAfter(w, [&] {
        opened = w.windowState();
        // normalGeometry keeps the size the user left the window at, even while it opens
        // maximised.
        openedAt = w.normalGeometry();
    });
    EXPECT_EQ(opened, Qt::WindowMaximized);
    EXPECT_EQ(openedAt, left);
}

// What the user reads when no printer can be reached, whichever way printing
// was asked for: what happened and what to do, with no failure code.
const char* const kNoPrinterBox =
    "無法連線到任何印表機，報表沒有印出。請按「存PDF」(Alt+D) 把報表存成 PDF 檔，"
    "再從可以列印的電腦印出，或請系統管理人員檢查印表機。";

// A printer the print service does not know cannot be reached: each way of
// printing says so in plain words and what to do, the technical record goes
// to the error log alone, and the window stays usable.
TEST_F(PreviewTest, PrintingWithoutAPrinterSaysToSaveAPdfAndLogsWhy) {
    frmPrint w;
    buildReport(w, 1, 5);
    auto missing = std::make_unique<QPrinter>();
    missing->setPrinterName(QStringLiteral("MTL-no-such-printer"));
    w.printer.setPrinter(std::move(missing));
    // A page range is answered at once, so the setup-printer route reaches printing without a
    // dialog.
    engine::setPrintRangeAsker([](QWidget*, QPrinter&, int) {
        return std::optional(engine::PageRange{1, 1});
    });

    const struct {
        const char* label;
        std::function<void()> print;
    } ways[] = {
        {"cmdPrint_Click", [&] { QTest::mouseClick(w.cmdPrint, Qt::LeftButton); }},
        {"cmdPrintPage_Click", [&] { QTest::mouseClick(w.cmdPrintPage, Qt::LeftButton); }},
        {"cmdSetupPrinter_Click", [&] { QTest::mouseClick(w.cmdSetupPrinter, Qt::LeftButton); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.label);
        // The boxes and the log are cleared for each route, so every check sees only that route's
        // output.
        boxes.clear();
        QFile::remove(gvErrFile);
        way.print();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8(kNoPrinterBox));
        EXPECT_EQ(boxes.boxes[0].buttons, dlg::Buttons::Ok);
        EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::Warning);
        const QString log = errLog();
        EXPECT_TRUE(log.contains(QString::fromUtf8("處理程序: (%1)").arg(way.label))) << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8("代碼:  484"))) << log.toStdString();
        // why, as far as this machine's print service can tell
        EXPECT_TRUE(log.contains(QString::fromUtf8("找不到印表機: MTL-no-such-printer")) ||
                    log.contains(QString::fromUtf8("列印服務沒有執行")) ||
                    log.contains(QString::fromUtf8("沒有安裝印表機")))
            << log.toStdString();
        // The window stays usable: printing remains enabled and no busy pointer is left set.
        EXPECT_TRUE(w.cmdPrint->isEnabled());
        EXPECT_FALSE(dlg::isBusyPointer());
    }
}

// With no printer at all Qt falls back to a PDF without a file; the log says
// why nothing could be printed, the box what to do about it.
TEST_F(PreviewTest, PrintingWithNoPrintServiceSaysToSaveAPdfAndLogsWhy) {
    const QByteArray server = qgetenv("CUPS_SERVER");
    // CUPS_SERVER names a socket with nothing listening, so the print service reads as not
    // running; it is put back at the end.
    qputenv("CUPS_SERVER", QFile::encodeName(install.root() + "/no-cups.sock"));
    frmPrint w;
    buildReport(w, 1, 5);
    auto none = std::make_unique<QPrinter>(QPrinter::HighResolution);
    none->setPrinterName(QString());
    w.printer.setPrinter(std::move(none));
    EXPECT_FALSE(engine::printServiceRunning());
    QTest::mouseClick(w.cmdPrint, Qt::LeftButton);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8(kNoPrinterBox));
    EXPECT_EQ(boxes.boxes[0].buttons, dlg::Buttons::Ok);
    // The log entry is CRLF-separated: the procedure label, the error code, then the message on an
    // indented line.
    EXPECT_TRUE(errLog().contains(QString::fromUtf8("處理程序: (cmdPrint_Click)\r\n執行錯誤, 代碼:  484\r\n"
                                                    "訊息: \r\n     列印服務沒有執行\r\n")))
        << errLog().toStdString();

    // a PDF printer whose file cannot be made refuses the job, naming it:
    // not a printer out of reach, so the failure itself is shown
    w.printer.setPrinter(pdfPrinter("missing/folder/out.pdf"));
    w.cmdPrintPage_Click();
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_TRUE(boxes.boxes[1].text.contains(QString::fromUtf8("印表機拒絕列印工作: ") + install.root() +
                                             "/missing/folder/out.pdf"))
        << boxes.boxes[1].text.toStdString();
    EXPECT_TRUE(boxes.boxes[1].text.contains(QStringLiteral("cmdPrintPage_Click")));
    if (server.isNull())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", server);
}

// Whether the print service answers is asked on its socket.
TEST(PrintService, RunningWhenItsSocketAnswers) {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("cups.sock"));
    const QByteArray server = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", path);
    EXPECT_FALSE(engine::printServiceRunning());
    // Until something listens on the socket, the service counts as not running; a listening Unix
    // socket at that path makes it count as running.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    // The address is zero-filled first, so the copied path is followed by a terminating zero as
    // long as it is shorter than sun_path.
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    EXPECT_TRUE(engine::printServiceRunning());
    ::close(fd);
    qputenv("CUPS_SERVER", "printhost:631");
    EXPECT_TRUE(engine::printServiceRunning()); // a remote server cannot be told apart
    if (server.isNull())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", server);
}

// A heading added whole keeps the separators it holds in one cell.
TEST_F(PreviewTest, AddFGTextKeepsTheLineWhole) {
    frmPrint w;
    w.ResetPage(4);
    w.vsp->setTableSep(QStringLiteral("|;"));
    w.addFGText(QString::fromUtf8("進貨廠商：S1 - A|B;"));
    w.AddFGLine(QString::fromUtf8("進貨廠商：S1 - A|B;"));
    // The first row, added whole, keeps the separators in one cell; the second, split by
    // AddFGLine, loses the trailing ";".
    const QList<QStringList> rows = w.lineStoreRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{QString::fromUtf8("進貨廠商：S1 - A|B;"), "", "", ""}));
    EXPECT_EQ(rows[1], (QStringList{QString::fromUtf8("進貨廠商：S1 - A"), "B", "", ""}));
}

// In order: the whole document gives n pages; the shown page 2 gives one page reading "頁次:2/n";
// the asked range 2–3 gives two pages, with the asker told the page count n; and a cancelled range
// writes no file.
TEST_F(PreviewTest, PrintWholeDocumentShownPageAndChosenRange) {
    frmPrint w;
    buildReport(w, 3, 40);
    const int n = pageCount(w);
    ASSERT_GE(n, 3);

    w.printer.setPrinter(pdfPrinter("all.pdf"));
    QTest::mouseClick(w.cmdPrint, Qt::LeftButton);
    EXPECT_EQ(pdfPages(install.root() + "/all.pdf").size(), n);

    w.printer.setPrinter(pdfPrinter("page.pdf"));
    w.vsp->setPreviewPage(2);
    QTest::mouseClick(w.cmdPrintPage, Qt::LeftButton);
    const QStringList one = pdfPages(install.root() + "/page.pdf");
    ASSERT_EQ(one.size(), 1);
    EXPECT_TRUE(one[0].contains(QString::fromUtf8("頁次:2/%1").arg(n)));

    int offered = 0;
    engine::setPrintRangeAsker([&](QWidget*, QPrinter&, int count) -> std::optional<engine::PageRange> {
        offered = count;
        return engine::PageRange{2, 3};
    });
    w.printer.setPrinter(pdfPrinter("range.pdf"));
    QTest::mouseClick(w.cmdSetupPrinter, Qt::LeftButton);
    EXPECT_EQ(offered, n);
    const QStringList range = pdfPages(install.root() + "/range.pdf");
    ASSERT_EQ(range.size(), 2);
    EXPECT_TRUE(range[1].contains(QString::fromUtf8("頁次:3/%1").arg(n)));

    engine::setPrintRangeAsker([&](QWidget*, QPrinter&, int) { return std::optional<engine::PageRange>(); });
    w.printer.setPrinter(pdfPrinter("cancel.pdf"));
    QTest::mouseClick(w.cmdSetupPrinter, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(install.root() + "/cancel.pdf"));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// With no document, or one that ended with no pages, the range question is never asked.
TEST_F(PreviewTest, SetupPrinterWithoutDocumentDoesNothing) {
    frmPrint w;
    w.ResetPage(15);
    int offered = 0;
    engine::setPrintRangeAsker([&](QWidget*, QPrinter&, int) {
        ++offered;
        return std::optional<engine::PageRange>(engine::PageRange{1, 1});
    });
    w.cmdSetupPrinter_Click();
    w.vsp->startDoc();
    w.vsp->endDoc();
    w.cmdSetupPrinter_Click();
    EXPECT_EQ(offered, 0);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// An accepted A3 landscape choice sets the orientation and a 420 mm page width now, and gives the
// next document pages 297 mm tall. A declined choice changes nothing, even though the asker
// changed the printer.
TEST_F(PreviewTest, PageSetupChoiceShapesTheNextDocument) {
    frmPrint w;
    engine::setPageSetupAsker([](QWidget*, QPrinter& printer) {
        printer.setPageSize(QPageSize(QPageSize::A3));
        printer.setPageOrientation(QPageLayout::Landscape);
        return true;
    });
    w.cmdSetupPage_Click();
    engine::setPageSetupAsker({});
    EXPECT_EQ(w.vsp->pageOrientation(), engine::Orientation::Landscape);
    EXPECT_NEAR(w.vsp->pageWidth(), 420 * engine::kTwipsPerMm, 1);
    buildReport(w, 1, 5);
    EXPECT_NEAR(w.vsp->pages()[0].size.height(), 297 * engine::kTwipsPerMm, 1);

    engine::setPageSetupAsker([](QWidget*, QPrinter& printer) {
        printer.setPageOrientation(QPageLayout::Portrait);
        return false;
    });
    w.cmdSetupPage_Click();
    engine::setPageSetupAsker({});
    EXPECT_EQ(w.vsp->pageOrientation(), engine::Orientation::Landscape);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Every page carries the company line at 400 (12-point, plain), the bold 15-point title at 700,
// and the bold 8-point print time at 900, ending at the right margin. The bold page number sits
// 150 twips below the top of the 1000-twip bottom margin: on a page 16000 twips tall, that is
// 15150.
TEST_F(PreviewTest, PageHeaderAndFooterOnEveryPage) {
    frmPrint w;
    buildReport(w, 3, 40);
    const int n = pageCount(w);
    ASSERT_GE(n, 3);
    for (int p = 1; p <= n; ++p) {
        const auto& texts = w.vsp->pages()[p - 1].texts;
        const engine::TextRun* company = findRun(texts, QString::fromUtf8("測試公司"));
        const engine::TextRun* title = findRun(texts, kTitle);
        const engine::TextRun* time = findRun(texts, w.printTimeText());
        const engine::TextRun* page = findRun(texts, QString::fromUtf8("頁次:%1/%2").arg(p).arg(n));
        ASSERT_TRUE(company && title && time && page) << "page " << p;
        EXPECT_EQ(company->baseline, 400);
        EXPECT_EQ(company->font, (engine::FontSpec{QString::fromUtf8("標楷體"), 12, false}));
        EXPECT_EQ(title->baseline, 700);
        EXPECT_EQ(title->font, (engine::FontSpec{QString::fromUtf8("標楷體"), 15, true}));
        EXPECT_EQ(time->baseline, 900);
        EXPECT_EQ(time->font, (engine::FontSpec{QString::fromUtf8("標楷體"), 8, true}));
        EXPECT_NEAR(time->x + time->width, w.vsp->pageWidth() - w.vsp->marginRight(), 0.5);
        EXPECT_EQ(page->baseline, w.vsp->pageHeight() - 1000 + 150);
        EXPECT_TRUE(page->font.bold);
    }
    EXPECT_TRUE(w.printTimeText().startsWith(QString::fromUtf8("列印時間: ")));
}

// The proposed name is the title plus ".pdf", and each page carries the title, the company line
// and its page number. A path into a missing folder is logged under frmPrintSign_cmdSavePdf_Click.
TEST_F(PreviewTest, SavedPdfHasTitleAndPageNumberOnEveryPage) {
    frmPrint w;
    buildReport(w, 3, 40);
    const int n = pageCount(w);
    answerPath = install.root() + "/report.pdf";
    QTest::mouseClick(w.cmdSavePdf, Qt::LeftButton);
    EXPECT_EQ(QFileInfo(askedName).fileName(), kTitle + QStringLiteral(".pdf"));
    const QStringList pages = pdfPages(answerPath);
    ASSERT_EQ(pages.size(), n);
    for (int p = 1; p <= n; ++p) {
        EXPECT_TRUE(pages[p - 1].contains(kTitle)) << p;
        EXPECT_TRUE(pages[p - 1].contains(QString::fromUtf8("測試公司"))) << p;
        EXPECT_TRUE(pages[p - 1].contains(QString::fromUtf8("頁次:%1/%2").arg(p).arg(n))) << p;
    }
    EXPECT_TRUE(pages[0].contains(QString::fromUtf8("區塊：B001")));
    EXPECT_TRUE(pages.back().contains(QString::fromUtf8("合計：123,456.00")));

    answerPath = install.root() + "/missing/report.pdf";
    w.cmdSavePdf_Click();
    EXPECT_TRUE(errLog().contains(QStringLiteral("frmPrintSign_cmdSavePdf_Click")));
}

// Sets the program's default locale for its lifetime, as the program does
// from the user's environment, and puts the earlier one back.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(before_); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

private:
    QLocale before_;
};

// Every page of either window's PDF reads the print time in the site's date
// style and the 24-hour time, whatever the locale: zh_TW's own short form
// would print a literal "B" before the hour and drop the seconds.
TEST_F(PreviewTest, PrintTimeReadsTheSiteDateAndTheTwentyFourHourTimeOnEveryLocale) {
    const struct {
        const char* locale;
        const char* calendar;
        const char* sep;
        const char* expected;
    } cases[] = {
        {"zh_TW", "YYYY/MM/DD", "/", "列印時間: 2024/05/17 14:03:09"},
        {"C", "YYYY/MM/DD", "/", "列印時間: 2024/05/17 14:03:09"},
        {"en_US", "YYYY/MM/DD", "/", "列印時間: 2024/05/17 14:03:09"},
        {"zh_TW", "CC/MM/DD", "/", "列印時間: 113/05/17 14:03:09"},
        {"en_US", "CC/MM/DD", "-", "列印時間: 113-05-17 14:03:09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.calendar);
        // Scoped to one case, so each case's locale is undone before the next begins.
        const DefaultLocale locale{QLocale(QString::fromLatin1(c.locale))};
        // The CC form gives 113 for the year 2024, and the separator global replaces "/" in the
        // date only, never in the time.
        gvCalendar = QString::fromLatin1(c.calendar);
        gvDateSep = QString::fromLatin1(c.sep);
        const QString expected = QString::fromUtf8(c.expected);
        EXPECT_EQ(PreviewWindow::printTimeText(), expected);

        frmPrint plain;
        frmPrintSign signedWindow;
        for (PreviewWindow* w :
             {static_cast<PreviewWindow*>(&plain), static_cast<PreviewWindow*>(&signedWindow)}) {
            buildReport(*w, 2, 40);
            const int n = pageCount(*w);
            ASSERT_GE(n, 2);
            answerPath = install.root() + "/time.pdf";
            QFile::remove(answerPath);
            QTest::mouseClick(w->cmdSavePdf, Qt::LeftButton);
            const QStringList pages = pdfPages(answerPath);
            ASSERT_EQ(pages.size(), n);
            for (int p = 1; p <= n; ++p)
                EXPECT_TRUE(pages[p - 1].contains(expected)) << p << "\n"
                                                             << pages[p - 1].left(400).toStdString();
        }
    }
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.lastText().toStdString();
}

// /dev/full accepts the open but fails every write with "no space", so the box must say the disk
// is full, name the handler label, and leave no regular file at that path. A small disk, when one
// is available, then checks that an earlier file keeps its content and that no other file is left
// behind.
TEST_F(PreviewTest, SavingOntoAFullDiskSaysSoAndKeepsTheEarlierFile) {
    frmPrint w;
    buildReport(w, 3, 40);
    const struct {
        const char* name;
        std::function<void()> click;
        const char* label;
    } saves[] = {
        {"存檔", [&] { w.cmdSaveDoc_Click(); }, "frmPrintSign_cmdSaveDoc_Click"},
        {"存PDF", [&] { w.cmdSavePdf_Click(); }, "frmPrintSign_cmdSavePdf_Click"},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        // a device that is always full
        boxes.clear();
        answerPath = QStringLiteral("/dev/full");
        save.click();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].text.contains(QLatin1String(save.label)));
        EXPECT_TRUE(boxes.boxes[0].text.contains(QString::fromUtf8("磁碟已滿")))
            << boxes.lastText().toStdString();
        EXPECT_FALSE(QFileInfo(answerPath).isFile());

        testing_support::SmallDisk disk;
        // Without a small test disk only the /dev/full half runs for this save.
        if (!disk.available()) continue;
        answerPath = disk.file(QStringLiteral("report"));
        install.writeBytes(answerPath, "the earlier file");
        disk.fill();
        boxes.clear();
        save.click();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].text.contains(QString::fromUtf8("磁碟已滿")))
            << boxes.lastText().toStdString();
        EXPECT_EQ(readAll(answerPath), QByteArray("the earlier file"));
        EXPECT_EQ(disk.othersThan({QStringLiteral("report")}), QStringList());
    }
}

TEST_F(PreviewTest, PrintTXTShowsTheTextWithoutWaiting) {
    frmPrint w;
    w.ResetPage(15);
    w.fvHeader = QString::fromUtf8("文字報表");
    QPlainTextEdit box;
    QString text;
    for (int i = 1; i <= 150; ++i)
        text += QString::fromUtf8("第%1行 文字內容\n").arg(i);
    box.setPlainText(text);
    // PrintTXT shows the window at once and lays the text out landscape at 45 % zoom, with a
    // 1200-twip left margin and 9-point lines. Each page carries fvHeader and its page number, and
    // all 150 lines appear somewhere in the pages.
    w.PrintTXT(&box, QStringLiteral("Landscape"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.vsp->pageOrientation(), engine::Orientation::Landscape);
    EXPECT_EQ(w.vsp->zoom(), 45);
    EXPECT_EQ(w.vsp->marginLeft(), 1200);
    const int n = pageCount(w);
    ASSERT_GE(n, 2);
    EXPECT_EQ(w.vsp->pages()[0].texts.front().font.size, 9);
    EXPECT_EQ(w.vsp->pages()[0].texts.front().text, QString::fromUtf8("第1行 文字內容"));
    QStringList all;
    for (int p = 1; p <= n; ++p) {
        EXPECT_TRUE(findRun(w.vsp->pages()[p - 1].texts, QString::fromUtf8("文字報表"))) << p;
        EXPECT_TRUE(findRun(w.vsp->pages()[p - 1].texts, QString::fromUtf8("頁次:%1/%2").arg(p).arg(n))) << p;
        all += w.vsp->pages()[p - 1].allText();
    }
    EXPECT_TRUE(all.contains(QString::fromUtf8("第150行 文字內容")));
    w.hide();

    w.PrintTXT(&box, QStringLiteral("Portrait"));
    EXPECT_EQ(w.vsp->pageOrientation(), engine::Orientation::Portrait);
    // A null text box is logged under PrintTXT instead of being drawn.
    w.PrintTXT(nullptr);
    EXPECT_TRUE(errLog().contains(QStringLiteral("PrintTXT")));
}

// The signed window starts with a 70-character sign line and a visible CSV button. Each page has
// the logo at (800, 500, 480, 480) and no company line. The sign line sits at the left margin 300
// twips below the margin line, the page number 900 below, and no table cell crosses the margin
// line.
TEST_F(PreviewTest, SignedWindowDrawsLogoSignatureAndPageNumber) {
    frmPrintSign w;
    EXPECT_EQ(w.fvSignLine1, frmPrintSign::defaultSignLine());
    EXPECT_EQ(w.fvSignLine1.size(), 70);
    EXPECT_TRUE(w.cmdSaveDoc->isVisibleTo(&w));
    buildReport(w, 3, 40);
    const int n = pageCount(w);
    ASSERT_GE(n, 3);
    // The bottom margin line: page height less the 1000-twip bottom margin.
    const double bottom = w.vsp->pageHeight() - 1000;
    for (int p = 1; p <= n; ++p) {
        const engine::Page& page = w.vsp->pages()[p - 1];
        ASSERT_EQ(page.pictures.size(), 1u);
        EXPECT_EQ(page.pictures[0].rect, QRectF(800, 500, 480, 480));
        EXPECT_FALSE(findRun(page.texts, QString::fromUtf8("測試公司"))); // no company line
        const engine::TextRun* sign = findRun(page.texts, w.fvSignLine1);
        ASSERT_TRUE(sign) << p;
        EXPECT_NEAR(sign->x, w.vsp->marginLeft(), 0.5);
        EXPECT_EQ(sign->baseline, bottom + 300);
        const engine::TextRun* number = findRun(page.texts, QString::fromUtf8("頁次:%1/%2").arg(p).arg(n));
        ASSERT_TRUE(number) << p;
        EXPECT_EQ(number->baseline, bottom + 900);
        for (const engine::TableCell& c : page.cells)
            EXPECT_LE(c.rect.bottom(), bottom + 0.5);
    }
}

TEST_F(PreviewTest, SignedWindowTakesTheLogoFileAndSecondSignatureLine) {
    QImage logo(60, 30, QImage::Format_RGB32);
    logo.fill(Qt::green);
    // 3780 dots per metre is 96 dots per inch, so 60 by 30 pixels is 0.625 by 0.3125 inch, that is
    // 900 by 450 twips at 1440 per inch, the size checked below.
    logo.setDotsPerMeterX(3780);
    logo.setDotsPerMeterY(3780);
    gvLogoFile = install.dat() + "/logo.png";
    ASSERT_TRUE(logo.save(gvLogoFile));
    frmPrintSign w;
    EXPECT_EQ(w.imgLogo.size(), QSize(60, 30));
    w.fvSignLine2 = QString::fromUtf8("第二簽核行");
    buildReport(w, 1, 5);
    const engine::Page& page = w.vsp->pages()[0];
    ASSERT_EQ(page.pictures.size(), 1u);
    EXPECT_NEAR(page.pictures[0].rect.width(), 900, 1);
    EXPECT_NEAR(page.pictures[0].rect.height(), 450, 1);
    const engine::TextRun* second = findRun(page.texts, w.fvSignLine2);
    ASSERT_TRUE(second);
    // The second sign line is drawn below the first.
    EXPECT_GT(second->baseline, findRun(page.texts, w.fvSignLine1)->baseline);

    gvLogoFile = install.dat() + "/broken.png";
    install.writeBytes(gvLogoFile, "not a picture");
    frmPrintSign broken;
    // A file that is not a picture, like a missing one, leaves the 32-by-32 logo and shows no box.
    EXPECT_EQ(broken.imgLogo.size(), QSize(32, 32));
    gvLogoFile = install.dat() + "/absent.png";
    frmPrintSign absent;
    EXPECT_EQ(absent.imgLogo.size(), QSize(32, 32));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

} // namespace

#include "tst_preview.moc"
