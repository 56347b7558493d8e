/*
 * Tests the preview window's spreadsheet save button: where it sits in the button strip, the
 * workbook it writes from the lines given to the preview, and its cancel and failure paths. The
 * fixture resets the globals, points the error file into a temporary install, and swaps the
 * engine's save-path asker for a lambda that records the offered filter and name and returns
 * answerPath. Each click therefore writes to whatever path the case set just before it. Written
 * files are checked by unzipping single XML parts and matching them with regular expressions, and
 * dialogs are recorded by RecordingDialogs instead of being shown.
 */
#include "report/windows/frmPrint.h"

#include "app/globals.h"
#include "platform/core/big5.h"
#include "platform/core/program.h"
#include "platform/printing/report_dialogs.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"
#include "testing/xlsx_parts.h"

#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

using testing_support::readAll;
using testing_support::RecordingDialogs;
using testing_support::TempInstall;

namespace {

using testing_support::unzipPart;

class PreviewXlsxTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        gvErrFile = install.log() + "/MTL630.ERR";
        gvCalendar = "YYYY/MM/DD";
        gvDateSep = "/";
        program::setId(QStringLiteral("MTL630"));
        // The lambda captures this, so it must not outlive the fixture; TearDown puts an empty
        // asker back.
        engine::setSavePathAsker([this](QWidget*, const QString& filter, const QString& name) {
            askedFilter = filter;
            askedName = name;
            return answerPath;
        });
    }
    void TearDown() override { engine::setSavePathAsker({}); }

    TempInstall install;
    RecordingDialogs boxes;
    QString askedFilter, askedName, answerPath;
};

TEST_F(PreviewXlsxTest, SaveExcelButtonBesideSaveWritesTheLineStore) {
    frmPrint w;
    // wide enough for the strip on one row, as the maximised window is
    w.resize(1100, 600);
    // A page reset with a size sets up the line store the save buttons need; the last case shows
    // that the bare ResetPage() leaves both buttons hidden.
    w.ResetPage(7);
    EXPECT_TRUE(w.cmdSaveXlsx->isVisibleTo(&w));
    EXPECT_EQ(w.cmdSaveXlsx->text(), QString::fromUtf8("&E 存Excel"));
    EXPECT_EQ(w.cmdSaveXlsx->accessibleName(), QString::fromUtf8("存Excel"));
    // QRect::right() is left + width - 1, so right() + 1 puts the new button on the pixel just
    // after the document save button, with no gap and no overlap.
    EXPECT_EQ(w.cmdSaveXlsx->geometry().left(), w.cmdSaveDoc->geometry().right() + 1);
    EXPECT_LE(w.cmdSaveXlsx->geometry().right(), w.cmdPrintPage->geometry().left());
    w.fvHeader = QString::fromUtf8("廠商進貨總表");
    // The lines below put | between cells and end each row with ;, matching this separator pair.
    w.vsp->setTableSep(QStringLiteral("|;"));
    w.AddFGLine(QString::fromUtf8("列印期間：2000/12/01 至 2000/12/12"));
    w.AddFGLine(QString::fromUtf8("廠商料號|物料代號|物料名稱|單位|單價|進貨數量|金額;"));
    // The period line becomes sheet row 1 and the heading row 2, so V1 is row 3 and V2 row 4;
    // 1,234.00 in column E is stored as the number 1234 without its comma.
    w.AddFGLine(QString::fromUtf8("V1|001|螺絲😀|個|1,234.00|10|12,340.00;"));
    w.AddFGLine(QString::fromUtf8("V2|S2|2000/12/05|個|0.50|-3|-1.50;"));

    answerPath = install.root() + "/out.xlsx";
    w.cmdSaveXlsx->click();
    // The offered file name is the report header with the .xlsx suffix.
    EXPECT_EQ(QFileInfo(askedName).fileName(), QString::fromUtf8("廠商進貨總表.xlsx"));
    EXPECT_TRUE(askedFilter.startsWith("Excel"));
    // An empty part means the file or that entry is missing, so the checks below would mean
    // nothing without it.
    const QString sheet = unzipPart(answerPath, "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(sheet.contains(QRegularExpression("<pane ySplit=\"1\"[^>]*state=\"frozen\"")));
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"E3\"[^>]*><v>1234</v>")));
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"G3\"[^>]*><v>12340</v>")));
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"F4\"[^>]*><v>-3</v>")));
    // The date text in column C is written as a number, not as a shared string.
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"C4\"[^>]*><v>36865</v>"))); // 2000/12/05
    // Leading zeros keep 001 a shared string (t="s"), so the zeros survive, while 10 and 1,234.00
    // became numbers.
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"B3\"[^>]*t=\"s\"")));       // code 001 stays text
    const QString strings = unzipPart(answerPath, "xl/sharedStrings.xml");
    EXPECT_TRUE(strings.contains(QString::fromUtf8("螺絲😀")));
    EXPECT_TRUE(strings.contains(QString::fromUtf8("列印期間：2000/12/01 至 2000/12/12")));
    EXPECT_TRUE(unzipPart(answerPath, "xl/workbook.xml").contains(QString::fromUtf8("廠商進貨總表")));
    EXPECT_TRUE(boxes.boxes.isEmpty());

    // cancelled: nothing written; a folder that does not exist: reported
    answerPath.clear();
    // An empty answer writes nothing and shows no box.
    w.cmdSaveXlsx->click();
    answerPath = install.root() + "/none/out.xlsx";
    w.cmdSaveXlsx->click();
    // Only the write into the missing folder adds a box, so the cancel before it showed none.
    EXPECT_EQ(boxes.boxes.size(), 1);
    // The error file is Big5 text, so it is decoded before the handler's name is searched.
    EXPECT_TRUE(big5::decode(readAll(gvErrFile)).contains("_cmdSaveXlsx_Click"));
}

// A report that gives its data as a flat table gets it as the first sheet,
// heading frozen and filtered, numbers as numbers; the printed layout follows.
TEST_F(PreviewXlsxTest, FlatTableComesFirstFilteredWithNumbersAndTheLayoutAfterIt) {
    frmPrint w;
    w.ResetPage(3);
    w.fvHeader = QString::fromUtf8("廠商進貨總表");
    w.vsp->setTableSep(QStringLiteral("|;"));
    w.AddFGLine(QString::fromUtf8("進貨廠商：S001 - 甲|x|y;"));
    // The first row of the flat table is its heading; the rows after it are data, including the
    // subtotal and grand-total rows.
    w.document().flatTable = {
        {QString::fromUtf8("廠商代號"), QString::fromUtf8("物料代號"), QString::fromUtf8("金額")},
        {"S001", "001", "12,340.00"},
        {"S001", QString::fromUtf8("合計"), "12,340.00"},
        {"", QString::fromUtf8("總計"), "-1.50"},
    };
    // One flag per column: the two code columns stay text, and the amount column is read as
    // numbers.
    w.document().flatTextColumns = {true, true, false};
    answerPath = install.root() + "/flat.xlsx";
    w.cmdSaveXlsx->click();
    EXPECT_TRUE(boxes.boxes.isEmpty());

    const QString book = unzipPart(answerPath, "xl/workbook.xml");
    const qsizetype data = book.indexOf(QString::fromUtf8("name=\"資料\""));
    const qsizetype layout = book.indexOf(QString::fromUtf8("name=\"廠商進貨總表\""));
    ASSERT_GE(data, 0);
    // Workbook order puts the data sheet ahead of the printed layout, which is named after the
    // header.
    EXPECT_GT(layout, data);
    const QString flat = unzipPart(answerPath, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(flat.contains(QRegularExpression("<pane ySplit=\"1\"[^>]*state=\"frozen\"")));
    // The filter spans the three columns and four rows of the flat table, heading included.
    EXPECT_TRUE(flat.contains(QStringLiteral("<autoFilter ref=\"A1:C4\"")));
    EXPECT_TRUE(flat.contains(QRegularExpression("<c r=\"C2\"[^>]*><v>12340</v>")));
    // -1.50 is stored as -1.5, its trailing zero dropped.
    EXPECT_TRUE(flat.contains(QRegularExpression("<c r=\"C4\"[^>]*><v>-1.5</v>")));
    EXPECT_TRUE(flat.contains(QRegularExpression("<c r=\"B2\"[^>]*t=\"s\""))); // code 001 stays text
    const QString printed = unzipPart(answerPath, "xl/worksheets/sheet2.xml");
    // The printed layout becomes the second sheet and gets no filter.
    EXPECT_FALSE(printed.contains(QStringLiteral("autoFilter")));
    EXPECT_TRUE(
        unzipPart(answerPath, "xl/sharedStrings.xml").contains(QString::fromUtf8("進貨廠商：S001 - 甲")));

    // a report without one keeps the single printed sheet
    w.ResetPage(3);
    // After the reset the flat table no longer applies, so only the printed sheet is written.
    w.AddFGLine(QStringLiteral("x|1;"));
    answerPath = install.root() + "/plain.xlsx";
    w.cmdSaveXlsx->click();
    EXPECT_FALSE(unzipPart(answerPath, "xl/workbook.xml").contains(QString::fromUtf8("資料")));
    // There is no second sheet, so unzipping it gives an empty string.
    EXPECT_TRUE(unzipPart(answerPath, "xl/worksheets/sheet2.xml").isEmpty());
}

// ResetPage() without a size has no line store, so neither save button is offered.
TEST_F(PreviewXlsxTest, HiddenWithSaveWhenThereIsNoLineStore) {
    frmPrint w;
    w.ResetPage();
    EXPECT_FALSE(w.cmdSaveXlsx->isVisibleTo(&w));
    EXPECT_FALSE(w.cmdSaveDoc->isVisibleTo(&w));
}

} // namespace
