/*
 * Drives the two preview windows, frmPrint and frmPrintSign, the way a user would: loading,
 * starting a report, filling the line store, saving CSV and PDF files, printing, page setup,
 * navigation and the signed page layout. The fixture points the error and log files into a
 * temporary install, fixes the program id and the clock so the print time reads the same every
 * run, and swaps the save-path dialog for a hook that records what it was offered.
 * RecordingDialogs collects every message box, so a test can check how many appeared and what they
 * said. Printed and saved PDFs are read back page by page with pdftotext.
 */
#include "report/frmPrint.h"
#include "report/frmPrintSign.h"

#include "app/globals.h"
#include "platform/big5.h"
#include "platform/grid.h"
#include "platform/program.h"
#include "platform/report_dialogs.h"
#include "report/csv.h"
#include "report_test_support.h"
#include "testing/recording_dialogs.h"
#include "testing/small_disk.h"
#include "testing/temp_install.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using testing_support::ReadAll;
using testing_support::RecordingDialogs;
using testing_support::TempInstall;
using namespace report_test;

namespace {

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        gvErrFile = install.log() + "/MTL630.ERR";
        gvLogFile = install.log() + "/MTL630.LOG";
        gvCustName = QStringLiteral("測試公司");
        program::SetId(QStringLiteral("MTL630"));
        program::SetNowForTesting(QDateTime(QDate(2024, 5, 17), QTime(14, 3, 9)));
        // The hook stands in for the save dialog. It records the filter and the proposed name,
        // counts the calls, and returns answerPath, so an empty answerPath acts as a cancel.
        engine::SetSavePathAsker([this](QWidget*, const QString& filter, const QString& name) {
            askedFilter = filter;
            askedName = name;
            ++asked;
            return answerPath;
        });
    }
    // The dialog hooks and the fixed clock are process-wide, so they are cleared here; otherwise a
    // later test would still get this test's answers.
    void TearDown() override {
        engine::SetSavePathAsker({});
        engine::SetPrintRangeAsker({});
        program::SetNowForTesting({});
    }
    // The error log is written in Big5, so it is decoded before the tests search it for operation
    // labels.
    QString ErrLog() const { return big5::Decode(ReadAll(gvErrFile)); }
    // Points the engine at a PDF file instead of a real printer, so printed output can be counted
    // and read with PdfPages.
    std::unique_ptr<QPrinter> PdfPrinter(const QString& name) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(install.root() + "/" + name);
        return printer;
    }

    TempInstall install;
    RecordingDialogs boxes;
    QString askedFilter, askedName, answerPath;
    int asked = 0;
};

// A freshly loaded window has no pages and a hidden line store, and its CSV save button stays
// hidden until ResetPage gives columns. The PDF save button is visible from the start.
TEST_F(PreviewTest, LoadSetsCaptionAndEngineDefaults) {
    frmPrint w;
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("報表預覽畫面"));
    EXPECT_EQ(w.vsp->TableSep(), QStringLiteral("#;"));
    EXPECT_TRUE(w.vsp->TableBorder());
    EXPECT_EQ(w.vsp->MarginTop(), 1200);
    EXPECT_EQ(w.vsp->MarginBottom(), 1000);
    EXPECT_EQ(w.vsp->FontName(), QString::fromUtf8("標楷體"));
    EXPECT_EQ(w.vsp->FontSize(), 10);
    EXPECT_EQ(w.vsp->Zoom(), 80);
    EXPECT_EQ(w.vsp->Mode(), engine::ZoomMode::Fit);
    EXPECT_FALSE(w.cmdSaveDoc->isVisibleTo(&w));
    EXPECT_TRUE(w.cmdSavePdf->isVisibleTo(&w));
    EXPECT_EQ(w.cmdPrint->text(), QString::fromUtf8("&P 列印"));
    EXPECT_EQ(w.cmdFirst->toolTip(), QString::fromUtf8("第一頁"));
    EXPECT_FALSE(w.fgList->isVisibleTo(&w));
    EXPECT_EQ(PageCount(w), 0);
}

// Before the second ResetPage, every engine setting is changed, so the checks below show which
// ones ResetPage restores and which ones it leaves alone.
TEST_F(PreviewTest, ResetPageSetsColumnsSaveButtonAndEmptiesTheStore) {
    frmPrint w;
    w.ResetPage(15);
    w.AddFGLine(QStringLiteral("a"));
    w.vsp->SetFontSize(20);
    w.vsp->SetFontBold(true);
    w.vsp->SetTextAlign(engine::Align::Right);
    w.vsp->SetTableSep(QStringLiteral("|;"));
    w.vsp->SetOrientation(engine::Orientation::Landscape);
    w.vsp->SetMarginLeft(333);

    w.ResetPage(15);
    EXPECT_EQ(w.fgList->rows(), 0);
    EXPECT_EQ(w.fgList->cols(), 15);
    EXPECT_TRUE(w.cmdSaveDoc->isVisibleTo(&w));
    EXPECT_EQ(w.vsp->FontSize(), 10);
    EXPECT_FALSE(w.vsp->FontBold());
    EXPECT_EQ(w.vsp->TextAlign(), engine::Align::Left);
    EXPECT_EQ(w.vsp->TableSep(), QStringLiteral("#;"));
    // Orientation and side margins stay as the previous document left them.
    EXPECT_EQ(w.vsp->PageOrientation(), engine::Orientation::Landscape);
    EXPECT_EQ(w.vsp->MarginLeft(), 333);

    // Without a column count the store gets 100 columns, and the lines are marked unsaveable, so
    // the save button is hidden.
    w.ResetPage();
    EXPECT_EQ(w.fgList->cols(), 100);
    EXPECT_FALSE(w.cmdSaveDoc->isVisibleTo(&w));

    // A negative column count is recorded in the error log under the ResetPage label, and no
    // message box is shown.
    w.ResetPage(-3);
    EXPECT_TRUE(ErrLog().contains(QStringLiteral("frmPrintSign_ResetPage")));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Lines are split at the table separator that is in effect when each line is added. With the
// default "#;", a line full of "|" stays one cell. Only one trailing ";" is removed, so "x;;"
// keeps one. An empty line still adds a row, with every cell empty.
TEST_F(PreviewTest, AddFGLineSplitsAtTheCurrentSeparators) {
    frmPrint w;
    w.ResetPage(15);
    w.AddFGLine(QString::fromUtf8("列印期間：2000/12/01 至 2000/12/12"));
    w.AddFGLine(QStringLiteral("a|b|c;")); // still "#;": one cell, only the last ";" dropped
    w.vsp->SetTableSep(QStringLiteral("|;"));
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
// doubled. Leading spaces and semicolons are left as they are, and the empty cell stays empty.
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
        EXPECT_EQ(CsvField(QString::fromUtf8(c.cell)), QString::fromUtf8(c.field)) << c.cell;
}

// The store has 15 columns, so every row is written with all 15 cells. A one-cell row therefore
// ends in 14 commas, and the 7-cell heading gives 6 commas of its own plus 8 for the empty
// columns, 14 in all.
TEST_F(PreviewTest, SavedFileIsBig5CrLfWithEveryColumnAndQuotedCells) {
    frmPrint w;
    w.ResetPage(15);
    w.fvHeader = QString::fromUtf8("廠商進貨總表");
    w.AddFGLine(QString::fromUtf8("列印期間：2000/12/01 至 2000/12/12"));
    w.AddFGLine(QString::fromUtf8("進貨廠商：S001 - 甲, \"乙\""));
    w.vsp->SetTableSep(QStringLiteral("|;"));
    w.AddFGLine(QString::fromUtf8("廠商料號|物料代號|物   料   名   稱|單  位|單    價|進貨數量|金  額;"));
    w.AddFGLine(QString::fromUtf8("V1|S1|品名\r\n第二行|個|1,234.00|10|12,340.00;"));
    w.AddFGLine(QString());

    answerPath = install.root() + "/out.csv";
    // A file already at the target path is replaced whole, so what is read back must equal exactly
    // the encoded expected text and nothing more.
    install.writeBytes(answerPath, "old content that must go away, longer than the new file? no");
    w.cmdSaveDoc_Click();
    EXPECT_EQ(askedName, QString::fromUtf8("廠商進貨總表"));
    EXPECT_TRUE(askedFilter.startsWith(QString::fromUtf8("csv檔案 (*.csv)")));
    const QString commas14(14, QLatin1Char(',')), commas8(8, QLatin1Char(','));
    const QString expected =
        QString::fromUtf8("列印期間：2000/12/01 至 2000/12/12") + commas14 + "\r\n" +
        QString::fromUtf8("\"進貨廠商：S001 - 甲, \"\"乙\"\"\"") + commas14 + "\r\n" +
        QString::fromUtf8("廠商料號,物料代號,物   料   名   稱,單  位,單    價,進貨數量,金  額") + commas8 +
        "\r\n" + QString::fromUtf8("V1,S1,\"品名\r\n第二行\",個,\"1,234.00\",10,\"12,340.00\"") + commas8 +
        "\r\n" + commas14 + "\r\n";
    EXPECT_EQ(ReadAll(answerPath), big5::Encode(expected));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Characters Big5 cannot hold produce one warning box that lists them, each once. The emoji
// appears twice in the line but only once in the message. The rest of the row is still written.
TEST_F(PreviewTest, CharactersBig5CannotHoldAreNamedAndTheRestIsWritten) {
    frmPrint w;
    w.ResetPage(2);
    w.vsp->SetTableSep(QStringLiteral("|;"));
    w.AddFGLine(QString::fromUtf8("碁𠀀|😀😀;"));
    answerPath = install.root() + "/odd.csv";
    w.cmdSaveDoc_Click();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::Warning);
    EXPECT_TRUE(boxes.boxes[0].text.endsWith(QString::fromUtf8("𠀀 😀")));
    // 碁 is one of the ETEN characters (F9D6); each character Big5 lacks becomes one "?".
    EXPECT_EQ(ReadAll(answerPath), QByteArray("\xF9\xD6?,??\r\n"));
}

// An empty answer (cancel) writes nothing. With no title set, the proposed name is built from the
// program id.
TEST_F(PreviewTest, SaveDialogCancelAndDefaultName) {
    frmPrint w;
    w.ResetPage(3);
    w.AddFGLine(QStringLiteral("x"));
    answerPath.clear();
    w.cmdSaveDoc_Click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedName, QString::fromUtf8("MTL630報表輸出"));
    EXPECT_TRUE(QDir(install.root()).entryList({"*.csv"}).isEmpty());

    // A path into a folder that does not exist makes the save fail. The failure is logged under
    // the save button's label and shown in exactly one box.
    answerPath = install.root() + "/no/such/folder/x.csv";
    w.cmdSaveDoc_Click();
    EXPECT_TRUE(ErrLog().contains(QStringLiteral("frmPrintSign_cmdSaveDoc_Click")));
    ASSERT_EQ(boxes.boxes.size(), 1);
}

// SaveCSV builds the file name from the given name, or from fvHeader when no name is given, and
// adds ".CSV". It writes only into a folder that exists. A missing folder, an empty title with no
// name, or an empty name writes nothing, and none of these cases shows a box.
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
            EXPECT_EQ(ReadAll(c.written), QByteArray("x,\r\n")) << c.written.toStdString();
    }
    EXPECT_EQ(QDir(install.exe()).entryList(QDir::Files).size(), 0);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// The navigation buttons stop at the document's ends: Previous on page 1 and Next on the last page
// leave the shown page unchanged.
TEST_F(PreviewTest, NavigationStaysWithinTheDocument) {
    frmPrint w;
    BuildPurchaseReport(w, 3, 40);
    const int n = PageCount(w);
    ASSERT_GE(n, 3);
    w.show();
    EXPECT_EQ(w.vsp->PreviewPage(), 1);
    QTest::mouseClick(w.cmdPrevious, Qt::LeftButton);
    EXPECT_EQ(w.vsp->PreviewPage(), 1);
    QTest::mouseClick(w.cmdNext, Qt::LeftButton);
    EXPECT_EQ(w.vsp->PreviewPage(), 2);
    QTest::mouseClick(w.cmdLast, Qt::LeftButton);
    EXPECT_EQ(w.vsp->PreviewPage(), n);
    QTest::mouseClick(w.cmdNext, Qt::LeftButton);
    EXPECT_EQ(w.vsp->PreviewPage(), n);
    QTest::mouseClick(w.cmdPrevious, Qt::LeftButton);
    EXPECT_EQ(w.vsp->PreviewPage(), n - 1);
    QTest::mouseClick(w.cmdFirst, Qt::LeftButton);
    EXPECT_EQ(w.vsp->PreviewPage(), 1);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// A click near the frame's top-right corner falls outside the page, and each such click toggles
// between fit-to-window and the 80 percent zoom.
TEST_F(PreviewTest, StripClickTogglesZoomAndEscapeHidesKeepingTheDocument) {
    frmPrint w;
    BuildPurchaseReport(w, 2, 10);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QPoint outside(w.vsFrame->width() - 5, 5);
    EXPECT_EQ(w.vsp->Mode(), engine::ZoomMode::Fit);
    QTest::mouseClick(w.vsFrame, Qt::LeftButton, {}, outside);
    EXPECT_EQ(w.vsp->Mode(), engine::ZoomMode::Percentage);
    EXPECT_EQ(w.vsp->Zoom(), 80);
    QTest::mouseClick(w.vsFrame, Qt::LeftButton, {}, outside);
    EXPECT_EQ(w.vsp->Mode(), engine::ZoomMode::Fit);

    const int pages = PageCount(w);
    // Hiding the window, by Escape or by the Exit button, keeps the laid-out document, so showing
    // it again shows the same pages.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    w.show();
    EXPECT_EQ(PageCount(w), pages);
    QTest::mouseClick(w.cmdExit, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(PageCount(w), pages);
}

TEST_F(PreviewTest, ModalShowReturnsWhenTheUserLeaves) {
    frmPrint w;
    BuildPurchaseReport(w, 1, 5);
    bool sawMaximised = false;
    // The zero-delay timer fires only once ShowModal's event loop is running. It checks that the
    // window is maximised, then clicks Exit, which must end ShowModal.
    QTimer::singleShot(0, &w, [&] {
        sawMaximised = w.isVisible() && (w.windowState() & Qt::WindowMaximized);
        QTest::mouseClick(w.cmdExit, Qt::LeftButton);
    });
    w.ShowModal();
    EXPECT_TRUE(sawMaximised);
    EXPECT_FALSE(w.isVisible());
}

// The printer name points at a printer that does not exist, so printing fails inside the window's
// own handler.
TEST_F(PreviewTest, PrintingWithoutAPrinterAsksAndLeavesTheWindowUsable) {
    frmPrint w;
    BuildPurchaseReport(w, 1, 5);
    auto missing = std::make_unique<QPrinter>();
    missing->setPrinterName(QStringLiteral("MTL-no-such-printer"));
    w.vsp->SetPrinter(std::move(missing));

    // The failure of the whole-document print asks a Yes/No question, answered No here. Afterwards
    // the print button must be enabled again and the busy pointer gone.
    boxes.answer(dlg::Answer::No);
    QTest::mouseClick(w.cmdPrint, Qt::LeftButton);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].buttons, dlg::Buttons::YesNo);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("cmdPrint_Click")));
    EXPECT_TRUE(w.cmdPrint->isEnabled());
    EXPECT_FALSE(dlg::IsBusyPointer());

    // Printing only the shown page reports its failure with an OK box instead of a question.
    w.cmdPrintPage_Click();
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[1].buttons, dlg::Buttons::Ok);
    EXPECT_TRUE(boxes.boxes[1].text.contains(QStringLiteral("cmdPrintPage_Click")));
    EXPECT_TRUE(ErrLog().contains(QStringLiteral("482")));
}

TEST_F(PreviewTest, PrintWholeDocumentShownPageAndChosenRange) {
    frmPrint w;
    BuildPurchaseReport(w, 3, 40);
    const int n = PageCount(w);
    ASSERT_GE(n, 3);

    w.vsp->SetPrinter(PdfPrinter("all.pdf"));
    QTest::mouseClick(w.cmdPrint, Qt::LeftButton);
    EXPECT_EQ(PdfPages(install.root() + "/all.pdf").size(), n);

    w.vsp->SetPrinter(PdfPrinter("page.pdf"));
    w.vsp->SetPreviewPage(2);
    QTest::mouseClick(w.cmdPrintPage, Qt::LeftButton);
    const QStringList one = PdfPages(install.root() + "/page.pdf");
    ASSERT_EQ(one.size(), 1);
    EXPECT_TRUE(one[0].contains(QString::fromUtf8("頁次:2/%1").arg(n)));

    int offered = 0;
    // The range hook is offered the page count and answers pages 2 to 3. The PDF then holds two
    // pages, and the second one carries the page number 3 of n.
    engine::SetPrintRangeAsker([&](QWidget*, QPrinter&, int count) -> std::optional<engine::PageRange> {
        offered = count;
        return engine::PageRange{2, 3};
    });
    w.vsp->SetPrinter(PdfPrinter("range.pdf"));
    QTest::mouseClick(w.cmdSetupPrinter, Qt::LeftButton);
    EXPECT_EQ(offered, n);
    const QStringList range = PdfPages(install.root() + "/range.pdf");
    ASSERT_EQ(range.size(), 2);
    EXPECT_TRUE(range[1].contains(QString::fromUtf8("頁次:3/%1").arg(n)));

    // A cancelled range dialog prints nothing, so the PDF file is never created.
    engine::SetPrintRangeAsker([&](QWidget*, QPrinter&, int) { return std::optional<engine::PageRange>(); });
    w.vsp->SetPrinter(PdfPrinter("cancel.pdf"));
    QTest::mouseClick(w.cmdSetupPrinter, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(install.root() + "/cancel.pdf"));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(PreviewTest, SetupPrinterWithoutDocumentDoesNothing) {
    frmPrint w;
    w.ResetPage(15);
    int offered = 0;
    engine::SetPrintRangeAsker([&](QWidget*, QPrinter&, int) {
        ++offered;
        return std::optional<engine::PageRange>(engine::PageRange{1, 1});
    });
    // With no document, and again after a document that ended with no content, the range dialog is
    // never offered.
    w.cmdSetupPrinter_Click();
    w.vsp->StartDoc();
    w.vsp->EndDoc();
    w.cmdSetupPrinter_Click();
    EXPECT_EQ(offered, 0);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(PreviewTest, PageSetupChoiceShapesTheNextDocument) {
    frmPrint w;
    // Accepting page setup changes the engine's page: A3 landscape is 420 mm wide, and the next
    // report's pages are 297 mm tall. Declining page setup leaves the earlier choice in place.
    engine::SetPageSetupAsker([](QWidget*, QPrinter& printer) {
        printer.setPageSize(QPageSize(QPageSize::A3));
        printer.setPageOrientation(QPageLayout::Landscape);
        return true;
    });
    w.cmdSetupPage_Click();
    engine::SetPageSetupAsker({});
    EXPECT_EQ(w.vsp->PageOrientation(), engine::Orientation::Landscape);
    EXPECT_NEAR(w.vsp->PageWidth(), 420 * engine::kTwipsPerMm, 1);
    BuildPurchaseReport(w, 1, 5);
    EXPECT_NEAR(w.vsp->Pages()[0].size.height(), 297 * engine::kTwipsPerMm, 1);

    engine::SetPageSetupAsker([](QWidget*, QPrinter& printer) {
        printer.setPageOrientation(QPageLayout::Portrait);
        return false;
    });
    w.cmdSetupPage_Click();
    engine::SetPageSetupAsker({});
    EXPECT_EQ(w.vsp->PageOrientation(), engine::Orientation::Landscape);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Each page head sits at fixed baselines: company 400, title 700 and print time 900 twips. The
// print time is right-aligned to the right margin, and the page number sits 150 twips below the
// top of the 1000-twip bottom margin.
TEST_F(PreviewTest, PageHeaderAndFooterOnEveryPage) {
    frmPrint w;
    BuildPurchaseReport(w, 3, 40);
    const int n = PageCount(w);
    ASSERT_GE(n, 3);
    for (int p = 1; p <= n; ++p) {
        const auto& texts = w.vsp->Pages()[p - 1].texts;
        const engine::TextRun* company = FindRun(texts, QString::fromUtf8("測試公司"));
        const engine::TextRun* title = FindRun(texts, QString::fromUtf8("廠商進貨總表"));
        const engine::TextRun* time = FindRun(texts, w.PrintTimeText());
        const engine::TextRun* page = FindRun(texts, QString::fromUtf8("頁次:%1/%2").arg(p).arg(n));
        ASSERT_TRUE(company && title && time && page) << "page " << p;
        EXPECT_EQ(company->baseline, 400);
        EXPECT_EQ(company->font, (engine::FontSpec{QString::fromUtf8("標楷體"), 12, false}));
        EXPECT_EQ(title->baseline, 700);
        EXPECT_EQ(title->font, (engine::FontSpec{QString::fromUtf8("標楷體"), 15, true}));
        EXPECT_EQ(time->baseline, 900);
        EXPECT_EQ(time->font, (engine::FontSpec{QString::fromUtf8("標楷體"), 8, true}));
        EXPECT_NEAR(time->x + time->width, w.vsp->PageWidth() - w.vsp->MarginRight(), 0.5);
        EXPECT_EQ(page->baseline, w.vsp->PageHeight() - 1000 + 150);
        EXPECT_TRUE(page->font.bold);
    }
    EXPECT_TRUE(w.PrintTimeText().startsWith(QString::fromUtf8("列印時間: ")));
}

// The PDF save proposes the title with ".pdf". Every page carries the title, the company and its
// page number, the supplier heading appears on the first page and the grand total on the last.
TEST_F(PreviewTest, SavedPdfHasTitleAndPageNumberOnEveryPage) {
    frmPrint w;
    BuildPurchaseReport(w, 3, 40);
    const int n = PageCount(w);
    answerPath = install.root() + "/report.pdf";
    QTest::mouseClick(w.cmdSavePdf, Qt::LeftButton);
    EXPECT_EQ(askedName, QString::fromUtf8("廠商進貨總表.pdf"));
    const QStringList pages = PdfPages(answerPath);
    ASSERT_EQ(pages.size(), n);
    for (int p = 1; p <= n; ++p) {
        EXPECT_TRUE(pages[p - 1].contains(QString::fromUtf8("廠商進貨總表"))) << p;
        EXPECT_TRUE(pages[p - 1].contains(QString::fromUtf8("測試公司"))) << p;
        EXPECT_TRUE(pages[p - 1].contains(QString::fromUtf8("頁次:%1/%2").arg(p).arg(n))) << p;
    }
    EXPECT_TRUE(pages[0].contains(QString::fromUtf8("進貨廠商：S001")));
    EXPECT_TRUE(pages.back().contains(QString::fromUtf8("進貨總金額：")));

    answerPath = install.root() + "/missing/report.pdf";
    w.cmdSavePdf_Click();
    EXPECT_TRUE(ErrLog().contains(QStringLiteral("frmPrintSign_cmdSavePdf_Click")));
}

// Both kinds of save are run twice: once against a device that is always full, and once on a small
// disk that fills up. Each time one box names the operation and says the disk is full.
TEST_F(PreviewTest, SavingOntoAFullDiskSaysSoAndKeepsTheEarlierFile) {
    frmPrint w;
    BuildPurchaseReport(w, 3, 40);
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
        // Writing to /dev/full fails for lack of space. Being a device, it is never a plain file
        // afterwards.
        answerPath = QStringLiteral("/dev/full");
        save.click();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].text.contains(QLatin1String(save.label)));
        EXPECT_TRUE(boxes.boxes[0].text.contains(QString::fromUtf8("磁碟已滿")))
            << boxes.lastText().toStdString();
        EXPECT_FALSE(QFileInfo(answerPath).isFile());

        // When a small disk cannot be set up, the second half is skipped. Otherwise the earlier
        // file must survive intact, and no other file may be left on the disk.
        testing_support::SmallDisk disk;
        if (!disk.available()) continue;
        answerPath = disk.file(QStringLiteral("report"));
        install.writeBytes(answerPath, "the earlier file");
        disk.fill();
        boxes.clear();
        save.click();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].text.contains(QString::fromUtf8("磁碟已滿")))
            << boxes.lastText().toStdString();
        EXPECT_EQ(ReadAll(answerPath), QByteArray("the earlier file"));
        EXPECT_EQ(disk.othersThan({QStringLiteral("report")}), QStringList());
    }
}

// PrintTXT lays the text box out and shows the window without waiting for the user, so the checks
// run while the window is open.
TEST_F(PreviewTest, PrintTXTShowsTheTextWithoutWaiting) {
    frmPrint w;
    w.ResetPage(15);
    w.fvHeader = QString::fromUtf8("文字報表");
    QPlainTextEdit box;
    QString text;
    for (int i = 1; i <= 150; ++i)
        text += QString::fromUtf8("第%1行 文字內容\n").arg(i);
    box.setPlainText(text);
    // In landscape, PrintTXT sets a 45 percent zoom, a 1200-twip left margin and a 9-point body
    // font. Every page still gets the title and its page number.
    w.PrintTXT(&box, QStringLiteral("Landscape"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.vsp->PageOrientation(), engine::Orientation::Landscape);
    EXPECT_EQ(w.vsp->Zoom(), 45);
    EXPECT_EQ(w.vsp->MarginLeft(), 1200);
    const int n = PageCount(w);
    ASSERT_GE(n, 2);
    EXPECT_EQ(w.vsp->Pages()[0].texts.front().font.size, 9);
    EXPECT_EQ(w.vsp->Pages()[0].texts.front().text, QString::fromUtf8("第1行 文字內容"));
    QStringList all;
    for (int p = 1; p <= n; ++p) {
        EXPECT_TRUE(FindRun(w.vsp->Pages()[p - 1].texts, QString::fromUtf8("文字報表"))) << p;
        EXPECT_TRUE(FindRun(w.vsp->Pages()[p - 1].texts, QString::fromUtf8("頁次:%1/%2").arg(p).arg(n))) << p;
        all += w.vsp->Pages()[p - 1].AllText();
    }
    EXPECT_TRUE(all.contains(QString::fromUtf8("第150行 文字內容")));
    w.hide();

    w.PrintTXT(&box, QStringLiteral("Portrait"));
    EXPECT_EQ(w.vsp->PageOrientation(), engine::Orientation::Portrait);
    // A null text box makes PrintTXT fail, and the failure is logged under its name.
    w.PrintTXT(nullptr);
    EXPECT_TRUE(ErrLog().contains(QStringLiteral("PrintTXT")));
}

// The signed window starts with a 70-character default signature line and a visible CSV save
// button. Its pages carry a logo and the signature instead of the company line.
TEST_F(PreviewTest, SignedWindowDrawsLogoSignatureAndPageNumber) {
    frmPrintSign w;
    EXPECT_EQ(w.fvSignLine1, frmPrintSign::DefaultSignLine());
    EXPECT_EQ(w.fvSignLine1.size(), 70);
    EXPECT_TRUE(w.cmdSaveDoc->isVisibleTo(&w));
    BuildPurchaseReport(w, 3, 40);
    const int n = PageCount(w);
    ASSERT_GE(n, 3);
    const double bottom = w.vsp->PageHeight() - 1000;
    for (int p = 1; p <= n; ++p) {
        const engine::Page& page = w.vsp->Pages()[p - 1];
        ASSERT_EQ(page.pictures.size(), 1u);
        // The built-in logo is drawn at a fixed box near the top-left corner.
        EXPECT_EQ(page.pictures[0].rect, QRectF(800, 500, 480, 480));
        EXPECT_FALSE(FindRun(page.texts, QString::fromUtf8("測試公司"))); // no company line
        const engine::TextRun* sign = FindRun(page.texts, w.fvSignLine1);
        ASSERT_TRUE(sign) << p;
        EXPECT_NEAR(sign->x, w.vsp->MarginLeft(), 0.5);
        // The signature line sits 300 twips and the page number 900 twips below the top of the
        // 1000-twip bottom margin. The table cells end above that margin, so the footer never
        // overlaps the body.
        EXPECT_EQ(sign->baseline, bottom + 300);
        const engine::TextRun* number = FindRun(page.texts, QString::fromUtf8("頁次:%1/%2").arg(p).arg(n));
        ASSERT_TRUE(number) << p;
        EXPECT_EQ(number->baseline, bottom + 900);
        for (const engine::TableCell& c : page.cells)
            EXPECT_LE(c.rect.bottom(), bottom + 0.5);
    }
}

TEST_F(PreviewTest, SignedWindowTakesTheLogoFileAndSecondSignatureLine) {
    QImage logo(60, 30, QImage::Format_RGB32);
    logo.fill(Qt::green);
    // At 3780 dots per metre (96 per inch), each pixel is 1440 / 96 = 15 twips, so the 60×30 logo
    // is drawn 900×450 twips.
    logo.setDotsPerMeterX(3780);
    logo.setDotsPerMeterY(3780);
    gvLogoFile = install.dat() + "/logo.png";
    ASSERT_TRUE(logo.save(gvLogoFile));
    frmPrintSign w;
    EXPECT_EQ(w.imgLogo.size(), QSize(60, 30));
    w.fvSignLine2 = QString::fromUtf8("第二簽核行");
    BuildPurchaseReport(w, 1, 5);
    const engine::Page& page = w.vsp->Pages()[0];
    ASSERT_EQ(page.pictures.size(), 1u);
    EXPECT_NEAR(page.pictures[0].rect.width(), 900, 1);
    EXPECT_NEAR(page.pictures[0].rect.height(), 450, 1);
    const engine::TextRun* second = FindRun(page.texts, w.fvSignLine2);
    ASSERT_TRUE(second);
    // The second signature line is printed below the first.
    EXPECT_GT(second->baseline, FindRun(page.texts, w.fvSignLine1)->baseline);

    // A logo file that cannot be read as a picture, and one that does not exist, both fall back to
    // the built-in 32×32 logo without any message box.
    gvLogoFile = install.dat() + "/broken.png";
    install.writeBytes(gvLogoFile, "not a picture");
    frmPrintSign broken;
    EXPECT_EQ(broken.imgLogo.size(), QSize(32, 32));
    gvLogoFile = install.dat() + "/absent.png";
    frmPrintSign absent;
    EXPECT_EQ(absent.imgLogo.size(), QSize(32, 32));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

} // namespace
