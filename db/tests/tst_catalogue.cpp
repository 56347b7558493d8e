/*
 * Tests the message catalogue. InitMsgDB opens KVMSG.MDB in the program folder, or the file the
 * settings name. LocalMsg and KVMSG look up texts and fill placeholders. Built-in texts are used
 * when the catalogue is missing or cannot answer, and parseCatalogueSource reads the catalogue's
 * line format. Each test works in its own TempInstall with globals reset, and RecordingDialogs
 * collects the message boxes instead of showing them.
 */
#include "db/catalogue.h"

#include "app/globals.h"
#include "app/settings.h"
#include "db/schema.h"
#include "platform/core/big5.h"
#include "platform/core/program.h"
#include "platform/database/database.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

using testing_support::readAll;
using testing_support::RecordingDialogs;
using testing_support::TempInstall;

namespace {

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        // The error log and settings file point into the temporary install, so the errorLog
        // assertions read only this test's records.
        gvErrFile = install.log() + "/MTL630.ERR";
        gvIniFile = install.dat() + "/KVPARAM.INI";
    }
    void TearDown() override { resetGlobals(); }
    void makeCatalogue(const QList<CatalogueEntry>& entries, const QString& name = "KVMSG.MDB") {
        createCatalogue(install.exe() + "/" + name, entries);
    }
    QString errorLog() const { return big5::decode(readAll(gvErrFile)); }
    TempInstall install;
    RecordingDialogs boxes;
};

TEST_F(CatalogueTest, ShippedCatalogueHoldsEveryKeyInChinese) {
    ASSERT_TRUE(QFile::copy(MTL_KVMSG_FILE, install.exe() + "/KVMSG.MDB"));
    ASSERT_TRUE(InitMsgDB());
    for (const char* key : {"ProgStopRun", "ErrorNoUserRec", "ErrorNoRunRight", "ErrorDate", "FileExist"}) {
        const QString text = LocalMsg(key);
        EXPECT_NE(text, key);
        EXPECT_FALSE(text.isEmpty()) << key;
        EXPECT_TRUE(big5::unencodable(text).isEmpty()) << key;
        EXPECT_TRUE(text.contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]"))) << key;
    }
    for (const char* key : {"Connect_KVMENU_Fail", "ErrorRNo"}) {
        EXPECT_NE(KVMSG(key), key);
        EXPECT_FALSE(KVMSG(key).isEmpty());
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(CatalogueTest, LookupFillsPlaceholdersInOrder) {
    makeCatalogue({{"Two", "a %%1 b %%2 c %%3 %%1"}, {"Null", ""}, {"Case", "%%1 %%1x"}});
    ASSERT_TRUE(InitMsgDB());
    // Placeholders are filled in the order 1, 2, 3 on the growing text, and filling stops at the
    // first null value. For example, v1 "%%2" turns every %%1 into %%2, and then v2 "Q" replaces
    // all of them; with v1 "X", v2 null and v3 "Z", the Z is never used. Empty values do replace,
    // a missing key gives back the key, and an empty stored text stays empty.
    struct Case {
        const char* key;
        QString v1, v2, v3;
        const char* out;
    } cases[] = {
        {"Two", QString(), QString(), QString(), "a %%1 b %%2 c %%3 %%1"},
        {"Two", "X", QString(), QString(), "a X b %%2 c %%3 X"},
        {"Two", QString(), "Y", QString(), "a %%1 b %%2 c %%3 %%1"},
        {"Two", "X", "Y", QString(), "a X b Y c %%3 X"},
        {"Two", "X", QString(), "Z", "a X b %%2 c %%3 X"},
        {"Two", "X", "Y", "Z", "a X b Y c Z X"},
        {"Two", "", "", "", "a  b  c  "},
        {"Two", "%%2", "Q", QString(), "a Q b Q c %%3 Q"},
        {"Missing'Key", "X", QString(), QString(), "Missing'Key"},
        {"Null", "X", QString(), QString(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalMsg(c.key, c.v1, c.v2, c.v3), QString::fromUtf8(c.out)) << c.key;
        EXPECT_EQ(KVMSG(c.key, c.v1, c.v2, c.v3), QString::fromUtf8(c.out)) << c.key;
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(gvErrFile));
}

TEST_F(CatalogueTest, NullTextGivesEmptyText) {
    makeCatalogue({{"N", "x"}});
    {
        sql::Connection c;
        c.open("Provider=SQLite;Data Source=" + install.exe() + "/KVMSG.MDB");
        // Clears every text to NULL in the file itself before InitMsgDB opens it.
        c.execute("UPDATE Msg SET MsgText = NULL");
    }
    ASSERT_TRUE(InitMsgDB());
    EXPECT_EQ(LocalMsg("N"), "");
}

// A missing file gives one Information box and no new file. After that, lookups use the built-in
// texts without another box and without error records under LocalMsg or KVMSG.
TEST_F(CatalogueTest, MissingCatalogueIsSaidOnceThenTheBuiltInTextsServe) {
    EXPECT_FALSE(InitMsgDB());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].icon, dlg::Icon::Information);
    EXPECT_EQ(boxes.boxes[0].text, "Error Open MSGDB:" + install.exe() + "/KVMSG.MDB");
    EXPECT_FALSE(QFileInfo::exists(install.exe() + "/KVMSG.MDB"));
    EXPECT_EQ(LocalMsg("ProgStopRun"), QString::fromUtf8("程式停止執行!"));
    EXPECT_EQ(LocalMsg("ErrorDate"), QString::fromUtf8("日期錯誤, 請重新輸入!"));
    EXPECT_EQ(KVMSG("ErrorRNo"), QString::fromUtf8("找不到該筆資料, 可能已被他人刪除!"));
    EXPECT_EQ(LocalMsg("NoSuchKey"), "NoSuchKey");
    EXPECT_EQ(boxes.boxes.size(), 1);
    EXPECT_FALSE(errorLog().contains("(LocalMsg)"));
    EXPECT_FALSE(errorLog().contains("(KVMSG)"));
}

// Each built-in entry must equal the shipped catalogue's text. The minimum count guards against a
// parse that returns almost nothing and would pass trivially.
TEST_F(CatalogueTest, BuiltInTextsAreTheShippedCatalogue) {
    ASSERT_TRUE(QFile::copy(MTL_KVMSG_FILE, install.exe() + "/KVMSG.MDB"));
    ASSERT_TRUE(InitMsgDB());
    const QList<CatalogueEntry> builtIn = parseCatalogueSource(builtInCatalogueSource());
    ASSERT_GE(builtIn.size(), 7);
    for (const CatalogueEntry& e : builtIn)
        EXPECT_EQ(LocalMsg(e.id), e.text) << e.id.toStdString();
}

TEST_F(CatalogueTest, FolderNamedLikeTheCatalogueIsNotAFile) {
    // A folder with the catalogue's name is refused like a missing file.
    ASSERT_TRUE(QDir(install.exe()).mkdir("KVMSG.MDB"));
    EXPECT_FALSE(InitMsgDB());
    EXPECT_EQ(boxes.boxes.size(), 1);
}

// The relative path in the settings file is resolved from the program folder.
TEST_F(CatalogueTest, SettingsFileNamesAnotherCatalogueByRelativePath) {
    ASSERT_TRUE(QDir(install.exe()).mkdir("msg"));
    makeCatalogue({{"K", "其他"}}, "msg/OTHER.MDB");
    WriteIni(gvIniFile, "PARAM", "KVMSG", "msg/OTHER.MDB");
    ASSERT_TRUE(InitMsgDB());
    EXPECT_EQ(LocalMsg("K"), QString::fromUtf8("其他"));
}

TEST_F(CatalogueTest, UnreadableCatalogueIsReported) {
    // A file that exists but is not a database gives a box labelled with the routine's name.
    install.writeBytes(install.exe() + "/KVMSG.MDB", "this is not a database");
    EXPECT_FALSE(InitMsgDB());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.lastText().contains("(InitMsgDB)"));
}

// A catalogue that opens but cannot answer gives the built-in texts, with the
// failure recorded quietly under the routine's label, as for a missing file.
TEST_F(CatalogueTest, BrokenCatalogueFallsBackToTheBuiltInTexts) {
    const QString path = install.exe() + "/KVMSG.MDB";
    const struct {
        const char* what;
        std::function<void()> breakIt;
    } cases[] = {
        {"table missing",
         [&] {
             sql::Connection c;
             c.openCreating("Provider=SQLite;Data Source=" + path);
             c.execute("CREATE TABLE Other (x int)");
         }},
        {"file cut short",
         [&] {
             // 500 entries of 200 characters push the file past 8192 bytes, and it is then cut to
             // 4096 bytes. It still opens, but its table cannot be read.
             QList<CatalogueEntry> many;
             for (int i = 0; i < 500; ++i)
                 many.append(CatalogueEntry{QString("K%1").arg(i), QString(200, QChar(0x5B57))});
             many.append(CatalogueEntry{"ErrorDate", "其他"});
             makeCatalogue(many);
             QFile f(path);
             ASSERT_GT(f.size(), 8192);
             ASSERT_TRUE(f.resize(4096)); // the schema page, none of the table's
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        QFile::remove(gvErrFile);
        c.breakIt();
        ASSERT_TRUE(InitMsgDB());
        EXPECT_EQ(LocalMsg("ProgStopRun"), QString::fromUtf8("程式停止執行!"));
        EXPECT_EQ(KVMSG("ErrorDate"), QString::fromUtf8("日期錯誤, 請重新輸入!"));
        EXPECT_EQ(LocalMsg("NoSuchKey"), "NoSuchKey");
        EXPECT_TRUE(boxes.boxes.isEmpty());
        // Two LocalMsg calls and one KVMSG call each record one failure quietly.
        EXPECT_EQ(errorLog().count("(LocalMsg)"), 2);
        EXPECT_EQ(errorLog().count("(KVMSG)"), 1);
        // Releasing the shared catalogue objects makes the next case open its own file.
        gMsgRs.reset();
        gMsgCmd.reset();
        gMsgCnn.reset();
    }
}

// Blank lines, lines starting with "#" and lines without a tab are skipped. A tab separates the
// key from the text. In the text, "\n" becomes CRLF, "\\" becomes one backslash and "\t" becomes a
// tab. Both CRLF and LF line ends are read.
TEST(CatalogueSource, ParsesKeysTextsAndEscapes) {
    const auto entries = parseCatalogueSource(
        "# comment\r\n\r\nA\tone\r\nB\ttwo\\nlines \\\\ and\\ttab\nbroken line without tab\nC\t\n");
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].id, "A");
    EXPECT_EQ(entries[0].text, "one");
    EXPECT_EQ(entries[1].text, "two\r\nlines \\ and\ttab");
    EXPECT_EQ(entries[2].id, "C");
    EXPECT_EQ(entries[2].text, "");
}

} // namespace
