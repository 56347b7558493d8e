#include "app/logs.h"

#include "app/globals.h"
#include "platform/big5.h"
#include "platform/program.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <gtest/gtest.h>

using testing_support::readAll;
using testing_support::RecordingDialogs;
using testing_support::TempInstall;

namespace {

class LogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        gvErrFile = install.log() + "/MTL630.ERR";
        gvLogFile = install.log() + "/MTL630.LOG";
        program::setNowForTesting(QDateTime(QDate(2024, 5, 17), QTime(14, 3, 9)));
    }
    void TearDown() override {
        program::setNowForTesting({});
        dlg::setNormalPointer();
    }
    TempInstall install;
    RecordingDialogs boxes;
};

QByteArray b5(const char* utf8) {
    return big5::encode(QString::fromUtf8(utf8));
}

TEST_F(LogsTest, ErrorRecordIsSixBig5LinesAppendedNeverOverwritten) {
    WriteErr("SetRight", Failure(13, "Type mismatch"));
    WriteErrQuiet("basADODB_InitGCNT", Failure(-2147467259, "連線失敗"));

    const QByteArray expected = b5("**記錄時間 - 24/05/17, 14:03:09 \r\n"
                                   "處理程序: (SetRight)\r\n"
                                   "執行錯誤, 代碼:  13\r\n"
                                   "訊息: \r\n"
                                   "     Type mismatch\r\n"
                                   "\r\n"
                                   "**記錄時間 - 24/05/17, 14:03:09 \r\n"
                                   "處理程序: (basADODB_InitGCNT)\r\n"
                                   "執行錯誤, 代碼: -2147467259\r\n"
                                   "訊息: \r\n"
                                   "     連線失敗\r\n"
                                   "\r\n");
    EXPECT_EQ(readAll(gvErrFile), expected);
}

TEST_F(LogsTest, WriteErrShowsReportTextBeepsAndRestoresPointer) {
    dlg::setBusyPointer();
    try {
        throw Failure(53, "File not found");
    } catch (...) {
        WriteErr("TxtLoadFile");
    }
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.beeps, 1);
    EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::Warning);
    EXPECT_EQ(boxes.boxes[0].text,
              QString::fromUtf8("處理程序: (TxtLoadFile)\r\n執行錯誤, 代碼:  53\r\n訊息: "
                                "\r\n     File not found\r\n\r\n"));
    EXPECT_FALSE(dlg::isBusyPointer());
}

TEST_F(LogsTest, WriteErrAskAppendsQuestionAndReturnsAnswer) {
    boxes.answer(dlg::Answer::No);
    EXPECT_EQ(WriteErrAsk("cmdPrint_Click", Failure(482, "Printer error")), dlg::Answer::No);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.endsWith(QString::fromUtf8("\r\n  是否要繼續執行作業?")));
    EXPECT_EQ(boxes.boxes[0].buttons, dlg::Buttons::YesNo);
    boxes.answer(dlg::Answer::Yes);
    EXPECT_EQ(WriteErrAsk("cmdPrint_Click", Failure(482, "Printer error")), dlg::Answer::Yes);
}

TEST_F(LogsTest, WriteErrQuietShowsNothingAndKeepsBusyPointer) {
    dlg::setBusyPointer();
    WriteErrQuiet("WriteLog", Failure(5, "x"));
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(boxes.beeps, 0);
    EXPECT_TRUE(dlg::isBusyPointer());
}

TEST_F(LogsTest, MissingLogFolderLosesRecordButStillShowsBox) {
    gvErrFile = install.root() + "/NOLOG/MTL630.ERR";
    WriteErr("SetRight", Failure(13, "x"));
    EXPECT_EQ(boxes.boxes.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(gvErrFile));
}

// A watcher learns label, number and form of every report while it lives,
// whether or not a box is shown, and however the box's text reads.
TEST_F(LogsTest, WatchersSeeWhatWasReported) {
    WriteErr("before", Failure(1, "not seen"));
    ErrorReportWatch outer;
    WriteErr("SetRight", Failure(13, "Type mismatch"));
    {
        ErrorReportWatch inner;
        boxes.answer(dlg::Answer::Yes);
        WriteErrAsk("cmdPrint_Click", Failure(482, "Printer error"));
        WriteErrQuiet("LocalMsg", Failure(-2147467259, ""));
        ASSERT_EQ(inner.count(), 2);
        EXPECT_EQ(inner.reports()[0].label, "cmdPrint_Click");
        EXPECT_EQ(inner.reports()[0].number, 482);
        EXPECT_EQ(inner.reports()[0].form, ErrorReported::Form::Ask);
        EXPECT_EQ(inner.reports()[1].number, -2147467259);
        EXPECT_EQ(inner.reports()[1].form, ErrorReported::Form::Quiet);
    }
    WriteErr("after", Failure(57, "x"));
    ASSERT_EQ(outer.count(), 4);
    EXPECT_EQ(outer.reports()[0].label, "SetRight");
    EXPECT_EQ(outer.reports()[0].form, ErrorReported::Form::Warn);
    EXPECT_EQ(outer.reports()[3].label, "after");
    EXPECT_EQ(outer.reports()[3].number, 57);
}

TEST_F(LogsTest, ErrorReportOutsideAnyHandlerHasNumberZero) {
    WriteErrQuiet("X");
    EXPECT_TRUE(readAll(gvErrFile).contains("\r\n" + b5("執行錯誤, 代碼:  0") + "\r\n"));
}

TEST_F(LogsTest, TraceRecordFormat) {
    WriteLog("更新 MTL630");
    WriteLog("second");
    EXPECT_EQ(readAll(gvLogFile),
              b5("2024-05-17 14:03:09 => 更新 MTL630\r\n2024-05-17 14:03:09 => second\r\n"));
}

TEST_F(LogsTest, WriteLogToUnwritableFileRecordsQuietly) {
    WriteLog("x", install.root() + "/missing/dir/a.log");
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(readAll(gvErrFile).contains("(WriteLog)"));
}

TEST_F(LogsTest, WriteTextAppendsCrLfAndReportsFailures) {
    const QString file = install.root() + "/out.txt";
    WriteTEXT("甲", file);
    WriteTEXT("乙", file);
    EXPECT_EQ(readAll(file), b5("甲\r\n乙\r\n"));
    WriteTEXT("x", install.root() + "/missing/out.txt");
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("(WriteTEXT)"));
}

} // namespace
