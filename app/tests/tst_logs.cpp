#include "app/logs.h"

#include "app/globals.h"
#include "platform/core/big5.h"
#include "platform/core/program.h"
#include "testing/recording_dialogs.h"
#include "testing/small_disk.h"
#include "testing/temp_install.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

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

// A log that cannot take its record (the disk is full, the file-size limit
// is reached) keeps every earlier line as it was and gains no half record;
// the failure goes where the log's own rule sends it, once, without looping:
// the error log's record is lost while the box still shows, the trace log's
// failure becomes a quiet report, and WriteTEXT's a warning box.
TEST_F(LogsTest, AFullDiskKeepsEveryEarlierLineAndReportsByEachLogsRule) {
    enum class Fault { SizeLimit, FullDisk };
    struct Case {
        const char* name;
        QString* file; // the log's path variable; nullptr for WriteTEXT's own file
        std::function<void(const QString& file)> write;
        const char* label;        // the report expected, "" for none
        ErrorReported::Form form; // its form
        int boxes;                // boxes shown
    };
    const Case cases[] = {
        {"error log", &gvErrFile,
         [](const QString&) { WriteErr("甲程序", Failure(13, QString(300, QChar(0x932F)))); }, "甲程序",
         ErrorReported::Form::Warn, 1},
        {"trace log", &gvLogFile, [](const QString&) { WriteLog(QString(300, QChar(0x8A18))); }, "WriteLog",
         ErrorReported::Form::Quiet, 0},
        {"WriteTEXT", nullptr, [](const QString& f) { WriteTEXT(QString(300, QChar(0x6587)), f); },
         "WriteTEXT", ErrorReported::Form::Warn, 1},
    };
    testing_support::SmallDisk disk;
    for (const Fault fault : {Fault::SizeLimit, Fault::FullDisk}) {
        if (fault == Fault::FullDisk && !disk.available()) {
            std::printf("no small tmpfs can be mounted here, the full-disk cases are left out\n");
            continue;
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (fault == Fault::FullDisk ? " on a full disk" : " at the size limit"));
            const QString folder = fault == Fault::FullDisk ? disk.path() : install.log();
            const QString file = folder + "/" + QString::fromUtf8(c.name) + ".txt";
            // the earlier lines end 200 bytes short of a 4 KB page, so the
            // record of about 700 bytes goes in part way before the fault
            // stops it (tmpfs still fills a page it has given out)
            QByteArray earlier;
            for (int i = 0; i < 134; ++i)
                earlier += QByteArray::number(i).rightJustified(27, '-') + "\r\n";
            {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                ASSERT_EQ(f.write(earlier), earlier.size());
            }
            if (c.file) *c.file = file;
            // the error log of the other two cases lives on a disk with room
            if (c.file != &gvErrFile) gvErrFile = install.log() + "/MTL630.ERR";

            boxes.clear();
            ErrorReportWatch watch;
            if (fault == Fault::FullDisk) {
                disk.fill();
                c.write(file);
                QFile::remove(disk.file("filler"));
            } else {
                rlimit kept{};
                ::getrlimit(RLIMIT_FSIZE, &kept);
                rlimit low = kept;
                low.rlim_cur = static_cast<rlim_t>(earlier.size() + 200);
                ::setrlimit(RLIMIT_FSIZE, &low);
                c.write(file);
                ::setrlimit(RLIMIT_FSIZE, &kept);
            }
            EXPECT_TRUE(readAll(file) == earlier)
                << "the earlier lines changed or a half record was left: " << readAll(file).size()
                << " bytes, " << earlier.size() << " before";
            ASSERT_EQ(watch.count(), 1) << "reported once, no report about the report";
            EXPECT_EQ(watch.reports()[0].label, QString::fromUtf8(c.label));
            EXPECT_EQ(watch.reports()[0].form, c.form);
            EXPECT_EQ(boxes.boxes.size(), c.boxes);
            if (c.file != &gvErrFile) {
                // the quiet report and the warning box leave their record in the error log
                EXPECT_TRUE(readAll(gvErrFile).contains("(" + QByteArray(c.label) + ")"));
            }
            QFile::remove(file);
        }
    }
}

} // namespace
