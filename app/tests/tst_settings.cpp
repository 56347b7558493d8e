/*
 * Tests how start-up settings are read and written. InitGlobal fills the gv globals from the Big5
 * settings file, the program's folders and the settings store. ReadIni and WriteIni read and
 * change single keys of such a file. ChkLogFileSize deletes logs that have grown too large, and
 * GetLoginUser and GetWorkStation supply the login names. Each test gets a fresh TempInstall and
 * records every dialog box instead of showing it.
 */
#include "app/settings.h"

#include "app/globals.h"
#include "app/signon.h"
#include "platform/core/big5.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using testing_support::readAll;
using testing_support::RecordingDialogs;
using testing_support::TempInstall;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        // The hidden-amount flag lives in the settings store, not in the temporary install, so it
        // is cleared on both sides of each test; otherwise a value left by one test would change
        // gvAmtFmt in the next.
        store::DeleteSetting(kAppExe, program::id(), "ckHidAmt");
    }
    void TearDown() override { store::DeleteSetting(kAppExe, program::id(), "ckHidAmt"); }

    // Writes the default settings file that InitGlobal reads when given no name, encoded to Big5
    // the way the programs expect it.
    void writeIni(const char* utf8) const {
        install.writeBytes(install.dat() + "/KVPARAM.INI", big5::encode(QString::fromUtf8(utf8)));
    }

    TempInstall install;
    RecordingDialogs boxes;
};

// With no settings file, every path is still derived from the install's folders and the program
// id, each value takes its default, and no box is shown.
TEST_F(SettingsTest, NoSettingsFileGivesDefaults) {
    InitGlobal();
    EXPECT_EQ(gvIniFile, QDir::cleanPath(install.dat() + "/KVPARAM.INI"));
    EXPECT_EQ(gvLogFile, QDir::cleanPath(install.log() + "/" + program::id() + ".LOG"));
    EXPECT_EQ(gvErrFile, QDir::cleanPath(install.log() + "/" + program::id() + ".ERR"));
    EXPECT_EQ(gvCalendar, "YYYY/MM/DD");
    EXPECT_EQ(gvDateSep, "/");
    EXPECT_EQ(gvCustName, "");
    EXPECT_EQ(gvCorpName, "");
    EXPECT_EQ(gvLogoFile, "");
    EXPECT_EQ(gvAmtFmt, "");
    EXPECT_EQ(gvDateQuote, "'");
    EXPECT_EQ(gvUserID, GetLoginUser().left(20));
    EXPECT_FALSE(gvWorkStation.isEmpty());
    EXPECT_EQ(QDir::currentPath(), QDir(install.exe()).canonicalPath());
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Only the [PARAM] section counts, whatever its case; the CustName under [other] is ignored. Keys
// match in any case, and blanks on both sides of a value are dropped.
TEST_F(SettingsTest, ReadsParamSectionCaseInsensitivelyAndTrims) {
    writeIni("[other]\r\nCustName=wrong\r\n[param]\r\ncustname =  松濤企業  \r\nCORPNAME=甲公司\r\n"
             "Calendar=CC/MM/DD\r\nDateSep=.\r\nLogoFile=logo.bmp\r\nAmtFmt=#,##0.00\r\n");
    InitGlobal();
    EXPECT_EQ(gvCustName, QString::fromUtf8("松濤企業"));
    EXPECT_EQ(gvCorpName, QString::fromUtf8("甲公司"));
    EXPECT_EQ(gvCalendar, "CC/MM/DD");
    EXPECT_EQ(gvDateSep, ".");
    EXPECT_EQ(gvLogoFile, "logo.bmp");
    EXPECT_EQ(gvAmtFmt, "#,##0.00");
}

// An empty value and a blanks-only value both count as missing.
TEST_F(SettingsTest, EmptyValuesGiveDefaults) {
    writeIni("[PARAM]\nCalendar=\nDateSep=   \n");
    InitGlobal();
    EXPECT_EQ(gvCalendar, "YYYY/MM/DD");
    EXPECT_EQ(gvDateSep, "/");
}

// The cut is counted in Big5 bytes. 200 ASCII letters are 200 bytes, so 127 characters stay. Each
// of the 100 Chinese characters takes two bytes, so 127 bytes hold 63 whole characters (126 bytes)
// and the half character is dropped.
TEST_F(SettingsTest, ValuesAreCutAt127Big5Bytes) {
    const QString ascii(200, QChar('x'));
    const QString chinese = QString::fromUtf8("廠").repeated(100);
    writeIni(("[PARAM]\r\nCustName=" + ascii + "\r\nCorpName=" + chinese + "\r\n").toUtf8().constData());
    InitGlobal();
    EXPECT_EQ(gvCustName, ascii.left(127));
    EXPECT_EQ(gvCorpName, chinese.left(63));
}

// What is left of a value after the cut at 127 bytes or at a NUL is trimmed
// like any value (a blank before either end stays out).
TEST_F(SettingsTest, ValuesCutShortAreTrimmedToo) {
    // Passing the length 35 keeps the NUL and the bytes after it in the array. CorpName's 130
    // bytes are cut at 127, which leaves 126 x and one blank; trimming then gives 126 x.
    const QString cutInBlanks = QString(126, QChar('x')) + "   y";
    install.writeBytes(install.dat() + "/KVPARAM.INI",
                       QByteArray("[PARAM]\r\nCustName=ab \0cd\r\nCorpName=", 35) + cutInBlanks.toLatin1() +
                           "\r\n");
    InitGlobal();
    EXPECT_EQ(gvCustName, "ab");
    EXPECT_EQ(gvCorpName, QString(126, QChar('x')));
}

TEST_F(SettingsTest, InvalidBig5BytesDoNotStopStartUp) {
    // The bad bytes spoil only CustName. DateSep on the next line is still read, and Calendar
    // keeps its default.
    install.writeBytes(install.dat() + "/KVPARAM.INI",
                       QByteArray("[PARAM]\r\nCustName=\xFF\xFF\x81\r\nDateSep=-\r\n"));
    InitGlobal();
    EXPECT_EQ(gvDateSep, "-");
    EXPECT_EQ(gvCalendar, "YYYY/MM/DD");
}

// Only an upper-case Y in the store drops the decimals from the file's format. Each case calls
// InitGlobal again, so the store is read afresh every time.
TEST_F(SettingsTest, HiddenAmountsOnlyForUpperCaseY) {
    writeIni("[PARAM]\r\nAmtFmt=#,##0.00\r\n");
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {{"Y", "#,##0"}, {"y", "#,##0.00"}, {"N", "#,##0.00"}, {"", "#,##0.00"}};
    for (const auto& c : cases) {
        store::SaveSetting(kAppExe, program::id(), "ckHidAmt", c.value);
        InitGlobal();
        EXPECT_EQ(gvAmtFmt, QString(c.expected)) << c.value;
    }
}

// The second argument moves the settings file and both logs into that folder, and the paths are
// used as given.
TEST_F(SettingsTest, FolderArgumentMovesSettingsAndLogs) {
    QDir(install.root()).mkdir("other");
    const QString other = install.root() + "/other";
    install.writeBytes(other + "/MY.INI", "[PARAM]\r\nCalendar=YY/MM/DD\r\n");
    InitGlobal("MY.INI", other);
    EXPECT_EQ(gvIniFile, other + "/MY.INI");
    EXPECT_EQ(gvLogFile, other + "/" + program::id() + ".LOG");
    EXPECT_EQ(gvErrFile, other + "/" + program::id() + ".ERR");
    EXPECT_EQ(gvCalendar, "YY/MM/DD");
}

// A log of exactly 100 KiB stays, while one byte more deletes it. ChkLogFileSize takes its limit
// in KiB: with 2, 2048 bytes stay and 2049 go.
TEST_F(SettingsTest, OversizedLogsAreDeletedAtStart) {
    const QString err = install.log() + "/" + program::id() + ".ERR";
    const QString log = install.log() + "/" + program::id() + ".LOG";
    constexpr qsizetype kKiB = 1024;
    install.writeBytes(err, QByteArray(kKiB * 100 + 1, 'e'));
    install.writeBytes(log, QByteArray(kKiB * 100, 'l'));
    InitGlobal();
    EXPECT_FALSE(QFileInfo::exists(err));
    EXPECT_EQ(QFileInfo(log).size(), 1024 * 100);

    install.writeBytes(log, QByteArray(2048, 'l'));
    ChkLogFileSize(2);
    EXPECT_TRUE(QFileInfo::exists(log));
    install.writeBytes(log, QByteArray(2049, 'l'));
    ChkLogFileSize(2);
    EXPECT_FALSE(QFileInfo::exists(log));
}

// Unlike a bad settings file, a missing program folder stops start-up before any default is set,
// so gvIniFile and gvDateQuote stay empty.
TEST_F(SettingsTest, MissingProgramFolderIsReportedUnderInitGlobal) {
    program::setFolder(install.root() + "/does-not-exist");
    InitGlobal();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("(InitGlobal)"));
    EXPECT_EQ(gvIniFile, "");
    EXPECT_EQ(gvDateQuote, "");
}

// A new key goes to the end of its section, and a new section goes to the end of the file.
// Replacing a key keeps its place but writes the key's spelling as given, while the section header
// keeps its first spelling. A missing key or a missing file reads as empty.
TEST_F(SettingsTest, WriteIniCreatesAndReplacesInBig5CrLf) {
    const QString ini = install.dat() + "/W.INI";
    WriteIni(ini, "PARAM", "CustName", QString::fromUtf8("松濤"));
    WriteIni(ini, "PARAM", "Calendar", "CC/MM/DD");
    WriteIni(ini, "Other", "Key", "v");
    WriteIni(ini, "param", "custname", QString::fromUtf8("新名"));
    EXPECT_EQ(readAll(ini), big5::encode(QString::fromUtf8(
                                "[PARAM]\r\ncustname=新名\r\nCalendar=CC/MM/DD\r\n[Other]\r\nKey=v\r\n")));
    EXPECT_EQ(ReadIni(ini, "PARAM", "CUSTNAME"), QString::fromUtf8("新名"));
    EXPECT_EQ(ReadIni(ini, "Other", "Missing"), "");
    EXPECT_EQ(ReadIni(install.dat() + "/none.ini", "PARAM", "x"), "");
}

// The file is rewritten byte for byte except the one line. A new key is inserted after the
// section's last key line, before the blank line. A missing line end at the end of the file is
// added before the appended key.
TEST_F(SettingsTest, WriteIniChangesOnlyItsLineAndKeepsEveryOtherByte) {
    const QString ini = install.dat() + "/KEEP.INI";
    // bytes that are not Big5, a lone LF, a comment and no line end at the end
    const QByteArray before(
        "; \xFF\x80 comment\r\n[PARAM]\nCustName=\xA4\xA4\xFF\r\nDateSep=/\r\n\r\n[Other]\r\nK=\x81\x30");
    install.writeBytes(ini, before);
    WriteIni(ini, "param", "dATEsEP", "-");
    EXPECT_EQ(
        readAll(ini),
        QByteArray("; \xFF\x80 "
                   "comment\r\n[PARAM]\nCustName=\xA4\xA4\xFF\r\ndATEsEP=-\r\n\r\n[Other]\r\nK=\x81\x30"));
    WriteIni(ini, "PARAM", "Calendar", "CC/MM/DD");
    EXPECT_EQ(readAll(ini), QByteArray("; \xFF\x80 comment\r\n[PARAM]\nCustName=\xA4\xA4\xFF\r\ndATEsEP=-\r\n"
                                       "Calendar=CC/MM/DD\r\n\r\n[Other]\r\nK=\x81\x30"));
    WriteIni(ini, "Other", "New", "v");
    WriteIni(ini, "Third", "A", "b");
    EXPECT_EQ(readAll(ini),
              QByteArray("; \xFF\x80 comment\r\n[PARAM]\nCustName=\xA4\xA4\xFF\r\ndATEsEP=-\r\n"
                         "Calendar=CC/MM/DD\r\n\r\n[Other]\r\nK=\x81\x30\r\nNew=v\r\n[Third]\r\nA=b\r\n"));
    EXPECT_EQ(ReadIni(ini, "PARAM", "Calendar"), "CC/MM/DD");
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// A CR alone ends a line for the reader, so it does for the writer: the line
// it changes is the one the reader reads.
TEST_F(SettingsTest, WriteIniEndsLinesAtALoneCrAsTheReaderDoes) {
    const QString ini = install.dat() + "/CR.INI";
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"[PARAM]\rCalendar=YY/MM/DD\rDateSep=/\r", "[PARAM]\rCalendar=CC/MM/DD\rDateSep=/\r"},
        {"[PARAM]\r\nx\r\x0b"
         "Calendar=CC/MMteSep=/\r\n",
         "[PARAM]\r\nx\rCalendar=CC/MM/DD\r\n"},
        {"[A]\r\nK=1\r[PARAM]\r\nCalendar=old\r\n", "[A]\r\nK=1\r[PARAM]\r\nCalendar=CC/MM/DD\r\n"},
    };
    for (const auto& c : cases) {
        install.writeBytes(ini, c.before);
        WriteIni(ini, "PARAM", "Calendar", "CC/MM/DD");
        EXPECT_EQ(ReadIni(ini, "PARAM", "Calendar"), "CC/MM/DD") << c.before;
        EXPECT_EQ(readAll(ini), QByteArray(c.after)) << c.before;
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Every InitGlobal that reads the file adds one to iniFileReads. A key missing from the changed
// file returns to its default instead of keeping the earlier value.
TEST_F(SettingsTest, TheSettingsFileIsReadOncePerRun) {
    writeIni("[PARAM]\r\nCustName=A\r\nCalendar=CC/MM/DD\r\nDateSep=.\r\nAmtFmt=#,##0\r\n");
    const int before = iniFileReads();
    InitGlobal();
    EXPECT_EQ(iniFileReads(), before + 1);
    EXPECT_EQ(gvCalendar, "CC/MM/DD");
    // a changed file is read again
    writeIni("[PARAM]\r\nCustName=Changed\r\n");
    InitGlobal();
    EXPECT_EQ(iniFileReads(), before + 2);
    EXPECT_EQ(gvCustName, "Changed");
    EXPECT_EQ(gvCalendar, "YYYY/MM/DD");
}

// A FIFO would block on opening, /dev/zero never ends, and the third file exceeds kIniMaxBytes by
// its header.
TEST_F(SettingsTest, ASettingsFileThatIsNotARegularFileIsSaidAndNeverHangsStartUp) {
    const QString ini = install.dat() + "/KVPARAM.INI";
    const QByteArray name = QFile::encodeName(ini);
    const struct {
        const char* name;
        std::function<void()> make;
        const char* says;
    } cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(name.constData(), 0600), 0); }, "不是一般檔案"},
        {"a link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", name.constData()), 0); },
         "不是一般檔案"},
        {"too large",
         [&] { install.writeBytes(ini, "[PARAM]\r\nCustName=big\r\n" + QByteArray(kIniMaxBytes, ';')); },
         "檔案太大"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ini);
        c.make();
        // in a child first: a start-up that hangs is ended there
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(20);
            InitGlobal();
            _exit(gvCalendar == "YYYY/MM/DD" ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "start-up hung or died (signal " << WTERMSIG(status) << ")";
        EXPECT_EQ(WEXITSTATUS(status), 0);

        // Run again in this process so the box can be recorded. Start-up goes on with the
        // defaults, and the box names InitGlobal, the cause and the path.
        boxes.clear();
        InitGlobal();
        EXPECT_EQ(gvCalendar, "YYYY/MM/DD");
        EXPECT_EQ(gvCustName, "");
        EXPECT_EQ(gvDateQuote, "'"); // start-up went on with the defaults
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].text.contains("(InitGlobal)"));
        EXPECT_TRUE(boxes.boxes[0].text.contains(QString::fromUtf8(c.says)))
            << boxes.boxes[0].text.toStdString();
        EXPECT_TRUE(boxes.boxes[0].text.contains(ini));
        EXPECT_EQ(ReadIni(ini, "PARAM", "CustName"), "");
    }
    QFile::remove(ini);
}

TEST_F(SettingsTest, TheLoginNameIsCutToTwentyCharacters) {
    // 25 letters come back as 20. The source is reset to empty afterwards so later tests ask the
    // system again.
    setLoginUserSourceForTesting([] { return QStringLiteral("abcdefghijklmnopqrstuvwxy"); });
    InitGlobal();
    setLoginUserSourceForTesting({});
    EXPECT_EQ(gvUserID, "abcdefghijklmnopqrst");
}

TEST(LoginNames, ComeFromTheSystem) {
    EXPECT_FALSE(GetLoginUser().isEmpty());
    EXPECT_FALSE(GetWorkStation().isEmpty());
    EXPECT_LE(GetLoginUser().size(), 255);
}

// The user's name is the system's account name of the process, not what the
// environment claims.
TEST(LoginNames, TheUserIsTheAccountNotTheEnvironment) {
    // id -un gives the account name, which is compared with GetLoginUser while USER names someone
    // else. USER is put back, or unset if it was absent, before the check, so a failure leaves the
    // environment as it was.
    QProcess id;
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    ASSERT_TRUE(id.waitForFinished(10000));
    const QString account = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(account.isEmpty());
    const bool had = qEnvironmentVariableIsSet("USER");
    const QByteArray kept = qgetenv("USER");
    qputenv("USER", "someone-else");
    const QString user = GetLoginUser();
    if (had)
        qputenv("USER", kept);
    else
        qunsetenv("USER");
    EXPECT_EQ(user, account);
}

} // namespace
