/*
 * Tests that the headless report writes its result grid as an xlsx workbook and how it fails when
 * it cannot. Each test installs a suite database from SQL lines and calls runHeadlessReport with
 * in-memory buffers for output and errors. It then unzips parts of the written file to check the
 * frozen header, the cell values and types, the shared strings, the sheet name and the number
 * format. SetUp and TearDown reset the globals, and TearDown also drops gCnn, so no connection or
 * setting carries from one test to the next.
 */
#include "purchase_summary/headless_report.h"

#include "app/globals.h"
#include "platform/core/big5.h"
#include "testing/db/odd_codes.h"
#include "testing/db/suite_install.h"
#include "testing/recording_dialogs.h"
#include "testing/xlsx_parts.h"

#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using testing_support::readAll;
using testing_support::RecordingDialogs;
using testing_support::SuiteInstall;

namespace {

using testing_support::unzipPart;

// One supplier code looks like a number and another supplier name holds an emoji outside the Basic
// Multilingual Plane; both lines fall inside the fixed period that run passes.
const char* const kSuiteData = R"SQL(
INSERT INTO Supp (SuppNo, SuppName) VALUES ('S001', '甲供應商😀');
INSERT INTO Supp (SuppNo, SuppName) VALUES ('0002', '乙商行');
INSERT INTO STK (STKNo, STKNo_S, STKName, Unit) VALUES ('A001', 'SP-1', '螺絲', '個');
INSERT INTO Corp (CompNo, CompSName, DeptNo) VALUES ('A01', '總公司', '01');
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/01 00:00:00', 'A01', 'S001', 'A001', 3, 100);
INSERT INTO Sin (SInDate, DeptNo, SuppNo, STKNo, InQty, InAmt) VALUES ('2000/12/05 00:00:00', 'A01', '0002', 'A001', 2, 1234.25)
)SQL";

class HeadlessXlsxTest : public ::testing::Test {
protected:
    void SetUp() override { resetGlobals(); }
    void TearDown() override {
        gCnn.reset();
        resetGlobals();
    }
    // Always passes the period 2000/12/01 to 2000/12/12 before the extra arguments. Standard
    // output is kept in stdOut, errors go to err only when it is given, and the run's status is
    // returned.
    int run(const QStringList& more, QString* err = nullptr) {
        QBuffer out, errBuf;
        out.open(QIODevice::WriteOnly);
        errBuf.open(QIODevice::WriteOnly);
        const int status =
            runHeadlessReport(QStringList{"--from", "2000/12/01", "--to", "2000/12/12"} + more, out, errBuf);
        if (err) *err = QString::fromUtf8(errBuf.data());
        stdOut = QString::fromUtf8(out.data());
        return status;
    }

    SuiteInstall install{kSuiteData};
    RecordingDialogs boxes;
    QString stdOut;
};

TEST_F(HeadlessXlsxTest, WritesTheResultGridAsASpreadsheet) {
    const QString file = install.root() + "/result.xlsx";
    // The file already holds bytes, so finding a valid workbook afterwards shows that an existing
    // file is replaced.
    install.writeBytes(file, "old");
    QString err;
    ASSERT_EQ(run({"--xlsx", file}, &err), headless::Done) << err.toStdString();
    EXPECT_TRUE(stdOut.contains(QString::fromUtf8("已寫入：") + file)) << stdOut.toStdString();
    const QString sheet = unzipPart(file, "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(sheet.isEmpty());
    // ySplit 1 with state frozen keeps the header row in place while the sheet scrolls.
    EXPECT_TRUE(sheet.contains(QRegularExpression("<pane ySplit=\"1\"[^>]*state=\"frozen\"")));
    // 0002 sorts first (rows 2-4); row 6 is S001's item: price 33.33, quantity 3, amount 100.00, all numbers
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"G6\"[^>]*><v>33.33</v>"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"H6\"[^>]*><v>3</v>")));
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"I6\"[^>]*><v>100</v>")));
    // Row 3 is 0002's item: an amount with two decimal places is written unrounded as a number.
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"I3\"[^>]*><v>1234.25</v>")));
    // the supplier code 0002 stays text
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"A2\"[^>]*t=\"s\"")));
    const QString strings = unzipPart(file, "xl/sharedStrings.xml");
    EXPECT_TRUE(strings.contains(QString::fromUtf8("甲供應商😀")));
    EXPECT_TRUE(strings.contains(QString::fromUtf8("0002")));
    EXPECT_TRUE(unzipPart(file, "xl/workbook.xml").contains(QString::fromUtf8("廠商進貨總表")));
    EXPECT_TRUE(unzipPart(file, "xl/styles.xml").contains("formatCode=\"#,##0.00\""));
}

// The directory "none" does not exist, so saving fails with OtherFailure and the failure is logged
// in Big5 under the label SaveFG2Xlsx. A path of one blank is Refused.
TEST_F(HeadlessXlsxTest, AFileThatCannotBeWrittenIsExitFive) {
    QString err;
    EXPECT_EQ(run({"--xlsx", install.root() + "/none/result.xlsx"}, &err), headless::OtherFailure);
    EXPECT_TRUE(big5::decode(readAll(install.log() + "/MTL630.ERR")).contains("(SaveFG2Xlsx)"));
    EXPECT_EQ(run({"--xlsx", " "}, &err), headless::Refused);
}

// The result of lines whose codes look like numbers: every code and name
// column stays text (the item codes -5 and 12345 as 00123 does), the numbers
// stay numbers.
class HeadlessXlsxCodesTest : public ::testing::Test {
protected:
    void SetUp() override { resetGlobals(); }
    void TearDown() override {
        gCnn.reset();
        resetGlobals();
    }
    SuiteInstall install{testing_support::kOddCodeLines};
    RecordingDialogs boxes;
};

TEST_F(HeadlessXlsxCodesTest, CodesAndNamesStayText) {
    const QString file = install.root() + "/result.xlsx";
    QBuffer out, errBuf;
    out.open(QIODevice::WriteOnly);
    errBuf.open(QIODevice::WriteOnly);
    ASSERT_EQ(runHeadlessReport({"--from", "2000/12/01", "--to", "2000/12/12", "--xlsx", file}, out, errBuf),
              headless::Done)
        << errBuf.data().toStdString();
    const QString sheet = unzipPart(file, "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(sheet.isEmpty());
    QStringList numbers;
    // Captures the column letters, the row number and the rest of each cell's attributes.
    static const QRegularExpression cell(QStringLiteral("<c r=\"([A-Z]+)(\\d+)\"([^>]*)>"));
    for (auto it = cell.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        // Skips header row 1. Any other cell without t="s" holds a number, so its column is
        // recorded.
        if (m.captured(2) != "1" && !m.captured(3).contains("t=\"s\"")) numbers << m.captured(1);
    }
    numbers.removeDuplicates();
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"G", "H", "I"})) << "單價, 數量, 金額 alone";
    const QString strings = unzipPart(file, "xl/sharedStrings.xml");
    // Codes that look like numbers must be shared strings, which shows they were written as text.
    for (const char* code : {"<t>-5</t>", "<t>12345</t>", "<t>00123</t>", "<t>777</t>"})
        EXPECT_TRUE(strings.contains(code)) << code;
}

} // namespace
