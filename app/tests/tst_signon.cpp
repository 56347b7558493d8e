/*
 * Tests the sign-on helpers: the key-cycled XOR scramble and its hex form, password encoding with
 * the configured key, the development-host check, handing a sign-on to a started program, and
 * registry-style values. RecordingDialogs captures the message boxes the code would show, so each
 * test can check whether an error was reported.
 */
#include "app/signon.h"

#include "app/globals.h"
#include "platform/core/failure.h"
#include "platform/core/program.h"
#include "platform/core/settings_store.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

using testing_support::RecordingDialogs;

namespace {

TEST(Scramble, EncryptIsItsOwnInverse) {
    RecordingDialogs boxes;
    for (const QString& key : {QString("KVSUIT"), QString("k"), QString("a longer key text")})
        for (const QString& text :
             {QString("secret"), QString("P@ss;word='1'"), QString("x"), QString(300, 'z')}) {
            // Encrypt keeps the length, changes each text and undoes itself with the same key; the
            // 300-character text cycles every key many times.
            const QString once = Encrypt(text, key);
            EXPECT_NE(once, text);
            EXPECT_EQ(once.size(), text.size());
            EXPECT_EQ(Encrypt(once, key), text) << text.toStdString();
        }
    EXPECT_EQ(Encrypt("", "KVSUIT"), "");
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST(Scramble, KeyCyclesFromTheFirstCharacter) {
    // 'A' ^ 'B' = 3, 'A' ^ 'C' = 2, then the key starts over.
    EXPECT_EQ(Encrypt("AAA", "BC"), QString(QChar(3)) + QChar(2) + QChar(3));
}

TEST(Scramble, EmptyKeyIsReportedAndGivesEmptyText) {
    RecordingDialogs boxes;
    resetGlobals();
    EXPECT_EQ(Encrypt("abc", ""), "");
    // An empty key gives empty text and exactly one box whose text names the routine in brackets.
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("(Encrypt)"));
}

TEST(Scramble, DoubleByteCharactersUseTheirBig5Code) {
    RecordingDialogs boxes;
    // 中 is A4A4 in Big5; A4A4 ^ 0x41 = A4E5, which is 文.
    EXPECT_EQ(Encrypt(QString::fromUtf8("中"), "A"), QString::fromUtf8("文"));
    EXPECT_EQ(Encrypt(QString::fromUtf8("文"), "A"), QString::fromUtf8("中"));
}

TEST(Scramble, HexOutWritesUtf16LittleEndianBytes) {
    // Each UTF-16 unit becomes two upper-case hex bytes, low byte first: 'A' is 0x0041, giving
    // 4100.
    EXPECT_EQ(HexOut("AB"), "41004200");
    EXPECT_EQ(HexOut(""), "");
    EXPECT_EQ(HexOut(QString::fromUtf8("中")), "2D4E");
    EXPECT_EQ(HexOut(QString(QChar(0x0A))), "0A00");
}

TEST(Scramble, EncodePwdUsesTheConfiguredKey) {
    store::DeleteSetting(kAppSys, kSectionKv, "ScrambleKey");
    // With the setting deleted, scrambleKey falls back to a six-character key, and a saved setting
    // is used as it stands. With ZZZZZZ, 'A' ^ 'Z' is 0x1B, so EncodePwd("A") is 1B00.
    EXPECT_EQ(scrambleKey().size(), 6);
    EXPECT_EQ(EncodePwd("pw"), HexOut(Encrypt("pw", scrambleKey())));
    store::SaveSetting(kAppSys, kSectionKv, "ScrambleKey", "ZZZZZZ");
    EXPECT_EQ(scrambleKey(), "ZZZZZZ");
    EXPECT_EQ(EncodePwd("A"), HexOut(QString(QChar('A' ^ 'Z'))));
    store::DeleteSetting(kAppSys, kSectionKv, "ScrambleKey");
}

TEST(Scramble, EncodePwdFailsQuietly) {
    RecordingDialogs boxes;
    testing_support::TempInstall install;
    // Text that EncodePwd cannot encode gives empty text with no box, and plain text still
    // encodes.
    EXPECT_EQ(EncodePwd(QString::fromUtf8("é")), "");
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_FALSE(EncodePwd("pw").isEmpty());
}

TEST(DevHost, ReleaseBuildIsNeverTheDevelopmentHost) {
    // -1 drops the override so the build decides, and 1 forces a developer build. Ending on -1
    // leaves later tests with the build's default.
    program::overrideDeveloperBuildForTesting(-1);
#ifdef MTL_DEVELOPER_BUILD
    EXPECT_TRUE(ChkDevHost());
#else
    EXPECT_FALSE(ChkDevHost());
#endif
    program::overrideDeveloperBuildForTesting(1);
    EXPECT_TRUE(ChkDevHost());
    program::overrideDeveloperBuildForTesting(-1);
}

TEST(SignOn, SetIdRunHandsOverTheSignOnAndStartsTheProgram) {
    RecordingDialogs boxes;
    testing_support::TempInstall install;
    gvMenuCntStr = "Provider=SQLite;Data Source=/x/menu.db";
    gvGrpID = "G1";
    gvUserID = "U001";
    const QString marker = install.root() + "/started";
    // SetIDRun stores the menu connection string, group and user in the settings store, then
    // starts the command. The started program may still be running when SetIDRun returns, hence
    // the ten-second poll for its marker.
    ASSERT_TRUE(SetIDRun("/usr/bin/touch \"" + marker + "\""));
    EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, kKeyMenuCntStr), gvMenuCntStr);
    EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, kKeyGrpId), "G1");
    EXPECT_EQ(store::GetSetting(kAppSys, kSectionKv, kKeyUserId), "U001");
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(marker) && t.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_TRUE(QFileInfo::exists(marker));

    // A program that cannot be started gives false and one box naming SetIDRun; the successful
    // call above showed none.
    EXPECT_FALSE(SetIDRun(install.root() + "/no-such-program"));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("(SetIDRun)"));
}

TEST(Registry, ValuesOfTheThreeKindsAndUnsupportedOnes) {
    EXPECT_TRUE(SetRegValue("HKEY_CURRENT_USER", "Software\\KV\\Test", "Count", 42));
    EXPECT_TRUE(SetRegValue("HKEY_CURRENT_USER", "Software\\KV\\Test", "Name", QString::fromUtf8("松濤")));
    EXPECT_TRUE(SetRegValue("HKEY_CURRENT_USER", "Software\\KV\\Test", "Bytes", QByteArray("\x01\x02", 2)));
    // Values are read back under the hive with a REG_ prefix, with slashes in place of the key's
    // backslashes.
    EXPECT_EQ(store::getValue("REG_HKEY_CURRENT_USER", "Software/KV/Test", "Count").toInt(), 42);
    EXPECT_EQ(store::getValue("REG_HKEY_CURRENT_USER", "Software/KV/Test", "Name").toString(),
              QString::fromUtf8("松濤"));
    try {
        // A double throws Failure 1001 rather than returning false.
        SetRegValue("HKEY_CURRENT_USER", "Software\\KV\\Test", "D", 1.5);
        FAIL() << "a double is not a registry value";
    } catch (const Failure& f) {
        EXPECT_EQ(f.number(), 1001);
        EXPECT_EQ(f.description(), "Unsupported value type");
    }
    EXPECT_TRUE(DelRegValue("HKEY_CURRENT_USER", "Software\\KV\\Test", "Count"));
    EXPECT_FALSE(DelRegValue("HKEY_CURRENT_USER", "Software\\KV\\Test", "Count"));
}

} // namespace
