/*
 * Checks the path, file-name and file helpers against fixed cases. Pure string functions are
 * checked in plain tests, with a RecordingDialogs in scope to catch any message box. Tests that
 * touch the disk use the FilesTest fixture, which works under a TempInstall root. ReadLine is
 * checked on byte files that are built by hand, including the terminator and control-byte cases.
 */
#include "util/files.h"

#include "app/globals.h"
#include "platform/core/big5.h"
#include "platform/core/failure.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using testing_support::readAll;
using testing_support::RecordingDialogs;
using testing_support::TempInstall;

namespace {

// One path with the folder and file name it is expected to split into.
struct SplitCase {
    const char* path;
    const char* folder;
    const char* name;
};

// Either separator counts, and the last one is the split point. A separator found only at the
// first position does not split the path: the folder is empty and the name keeps the separator.
TEST(PathSplitting, FolderAndFileName) {
    const SplitCase cases[] = {
        {"C:\\A\\B.TXT", "C:\\A", "B.TXT"},
        {"/opt/kv/EXE/MTL630", "/opt/kv/EXE", "MTL630"},
        {"C:\\A/B\\C.CSV", "C:\\A/B", "C.CSV"},
        {"dir/", "dir", ""},
        {"\\A.TXT", "", "\\A.TXT"},
        {"/A.TXT", "", "/A.TXT"},
    };
    RecordingDialogs boxes;
    for (const auto& c : cases) {
        EXPECT_EQ(GetPath(c.path), QString(c.folder)) << c.path;
        EXPECT_EQ(GetFileName(c.path), QString(c.name)) << c.path;
    }
    // None of these cases raises a message box, not even those with an empty folder.
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST(PathSplitting, PathWithoutSeparatorIsReportedAndEmpty) {
    RecordingDialogs boxes;
    resetGlobals();
    EXPECT_EQ(GetPath("REPORT.CSV"), "");
    // GetPath raises exactly one box for a path with no separator, and the text names the
    // function.
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("(GetPath)"));
    EXPECT_EQ(GetFileName("REPORT.CSV"), "REPORT.CSV");
    EXPECT_EQ(GetFileName(""), "");
}

// Both functions split at the last dot, even when a separator follows it, so "dir.v2/file" gives
// "dir" and "v2/file".
TEST(PathSplitting, ExtensionsAndSeparators) {
    const struct {
        const char* name;
        const char* noExt;
        const char* ext;
    } cases[] = {
        {"A.B.CSV", "A.B", "CSV"},         {"REPORT.", "REPORT", ""}, {"REPORT", "REPORT", ""}, {"", "", ""},
        {"dir.v2/file", "dir", "v2/file"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileNameNoExt(c.name), QString(c.noExt)) << c.name;
        EXPECT_EQ(GetFileExt(c.name), QString(c.ext)) << c.name;
    }
    // PathAddSep appends the separator only when it is missing. An empty path stays empty, and "/"
    // is the default separator.
    EXPECT_EQ(PathAddSep("C:\\TMP", "\\"), "C:\\TMP\\");
    EXPECT_EQ(PathAddSep("C:\\TMP\\", "\\"), "C:\\TMP\\");
    EXPECT_EQ(PathAddSep("", "\\"), "");
    EXPECT_EQ(PathAddSep("/tmp"), "/tmp/");
}

class FilesTest : public ::testing::Test {
protected:
    TempInstall install;
    RecordingDialogs boxes;
    // Joins with "/" under the temporary root.
    QString at(const QString& rel) const { return install.root() + "/" + rel; }
};

TEST_F(FilesTest, FolderAndFileTests) {
    install.writeBytes(at("f.txt"), "x");
    EXPECT_TRUE(IsDir(install.root()));
    EXPECT_FALSE(IsFile(install.root()));
    EXPECT_TRUE(IsFile(at("f.txt")));
    EXPECT_FALSE(IsDir(at("f.txt")));
    EXPECT_FALSE(IsFile(at("missing")));
    EXPECT_FALSE(IsDir(at("missing")));
    EXPECT_FALSE(IsFile(""));
}

TEST_F(FilesTest, MakeDirsCreatesTheChainAndLeavesExistingFolders) {
    // Mixed separators are accepted, and every missing level is created.
    MakeDirs(at("a\\b/c"));
    EXPECT_TRUE(IsDir(at("a/b/c")));
    install.writeBytes(at("a/b/c/keep.txt"), "k");
    // A second call leaves the existing folders and their files alone.
    MakeDirs(at("a/b/c"));
    EXPECT_TRUE(IsFile(at("a/b/c/keep.txt")));
    install.writeBytes(at("blocker"), "x");
    // A plain file in the chain makes MakeDirs throw a Failure.
    EXPECT_THROW(MakeDirs(at("blocker/sub")), Failure);
}

TEST_F(FilesTest, ClearFileLeavesAnEmptyFile) {
    install.writeBytes(at("c.txt"), "content");
    ClearFile(at("c.txt"));
    EXPECT_TRUE(IsFile(at("c.txt")));
    EXPECT_EQ(QFileInfo(at("c.txt")).size(), 0);
    ClearFile(at("new.txt"));
    EXPECT_TRUE(IsFile(at("new.txt")));
    // A missing parent folder neither throws nor raises a box.
    ClearFile(at("missing/x.txt"));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(FilesTest, ReadLineSplitsOnCrLf) {
    // Seven bytes: "AB", an empty line, then "C" with no terminator.
    install.writeBytes(at("r.txt"), QByteArray("AB\r\n\r\nC", 7));
    QFile f(at("r.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray line = "untouched";
    EXPECT_TRUE(ReadLine(f, line));
    EXPECT_EQ(line, "AB");
    // False is returned both for an empty line (the line is cleared) and at the end of the file
    // (the line is left unchanged).
    EXPECT_FALSE(ReadLine(f, line));
    EXPECT_EQ(line, "");
    EXPECT_TRUE(ReadLine(f, line));
    EXPECT_EQ(line, "C");
    line = "kept";
    EXPECT_FALSE(ReadLine(f, line));
    EXPECT_EQ(line, "kept");
}

TEST_F(FilesTest, ReadLineBlanksLoneCrAndNul) {
    // Ten bytes. A lone CR and a NUL each become a blank and a lone LF stays in the line, so only
    // CRLF ends it.
    install.writeBytes(at("z.txt"), QByteArray("A\rB\0C\nD\r\n", 10));
    QFile f(at("z.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray line;
    EXPECT_TRUE(ReadLine(f, line));
    EXPECT_EQ(line, QByteArray("A B C\nD"));
}

} // namespace
