/*
 * Unit tests for the platform basics: Big5 encoding, decoding, byte counting and cutting;
 * leading-number parsing with text::Val and text::Str; Failure::current for Failure and other
 * exceptions; settings stored per application under XDG_CONFIG_HOME; dialogs answering at once
 * without a display; nested busy pointers; and gtest printing of Qt values.
 */
#include "platform/big5.h"
#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "testing/printers.h"

#include <QFileInfo>
#include <QMap>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

TEST(Big5, RoundTripsCommonAndEtenCharacters) {
    const QString text = QString::fromUtf8("廠商進貨總表 ABC 123 碁銹裏墻恒粧嫺 ╔╦╗═║");
    const QByteArray bytes = big5::encode(text);
    EXPECT_EQ(big5::decode(bytes), text);
    EXPECT_EQ(big5::encode(QString::fromUtf8("中")), QByteArray("\xA4\xA4"));
    EXPECT_EQ(big5::encode(QString::fromUtf8("碁")), QByteArray("\xF9\xD6"));
    EXPECT_EQ(big5::decode(QByteArray("\xF9\xFE")), QString::fromUtf8("▓"));
}

TEST(Big5, EveryEtenExtensionCodeRoundTrips) {
    // F9FA-F9FD repeat the rounded box corners of A27E, A2A1-A2A3: the text
    // survives, the bytes come back as the older codes.
    const QMap<int, int> duplicates{{0xF9FA, 0xA27E}, {0xF9FB, 0xA2A1}, {0xF9FC, 0xA2A2}, {0xF9FD, 0xA2A3}};
    // Every code in the range must decode to one character that is not the replacement character
    // and must round-trip as text; charCode gives the older code for the four duplicates and the
    // code itself otherwise.
    for (int code = 0xF9D6; code <= 0xF9FE; ++code) {
        QByteArray bytes;
        // The high byte goes first, as in a Big5 byte pair.
        bytes.append(static_cast<char>(code >> 8)).append(static_cast<char>(code & 0xFF));
        const QString ch = big5::decode(bytes);
        ASSERT_EQ(ch.size(), 1) << std::hex << code;
        EXPECT_NE(ch[0], QChar::ReplacementCharacter) << std::hex << code;
        EXPECT_EQ(big5::decode(big5::encode(ch)), ch) << std::hex << code;
        EXPECT_EQ(big5::charCode(ch[0]), duplicates.value(code, code)) << std::hex << code;
        EXPECT_EQ(big5::fromCode(code), ch[0]);
    }
}

TEST(Big5, UnencodableCharactersAreNamed) {
    // Only characters that cannot be encoded are returned, in order and once each: the repeated 한
    // appears once, the emoji stays whole, and € is encodable.
    EXPECT_EQ(big5::unencodable(QString::fromUtf8("甲한乙한😀€")), QString::fromUtf8("한😀"));
    EXPECT_EQ(big5::unencodable(QString::fromUtf8("廠商")), "");
}

TEST(Big5, LengthsAndCutsCountBytes) {
    // ASCII characters count as one byte and the CJK character as two, which gives 4.
    EXPECT_EQ(big5::byteLength(QString::fromUtf8("a廠b")), 4);
    // A cut never splits a two-byte character: with a limit of 2 the 廠 would need bytes 2 and 3,
    // so only "a" remains.
    EXPECT_EQ(big5::cutToBytes(QString::fromUtf8("a廠b"), 2), "a");
    EXPECT_EQ(big5::cutToBytes(QString::fromUtf8("a廠b"), 3), QString::fromUtf8("a廠"));
    EXPECT_EQ(big5::cutToBytes("abc", 0), "");
    EXPECT_EQ(big5::charCode(QChar('A')), 0x41);
    EXPECT_EQ(big5::charCode(QChar(0x20AC)), 0xA3E1);
    EXPECT_EQ(big5::charCode(QChar(0xD55C)), -1);
}

TEST(Numbers, LeadingNumberOfAText) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"123", 123}, {"  12 34", 1234}, {"-100.5abc", -100.5}, {"abc", 0}, {"", 0},   {"1,234", 1},
        {"3e2", 300}, {"3e", 3},         {".5", 0.5},           {"1'2", 1}, {"+7", 7}, {"--1", 0},
        {"12-3", 12},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(text::Val(c.text), c.value) << c.text;
    // Both a null QVariant and an empty QString-typed one give an empty text.
    EXPECT_EQ(text::Str(QVariant()), "");
    EXPECT_EQ(text::Str(QVariant(QMetaType::fromType<QString>())), "");
    EXPECT_EQ(text::Str(QVariant(12)), "12");
}

TEST(Failures, CurrentFailureOfAnyThrownKind) {
    try {
        throw Failure(-2147217900, "syntax error", "QPSQL");
    } catch (...) {
        // Called inside a catch, current() reads the exception in flight, keeping a Failure's
        // number, description and source.
        const Failure f = Failure::current();
        EXPECT_EQ(f.number(), -2147217900);
        EXPECT_EQ(f.description(), "syntax error");
        EXPECT_EQ(f.source(), "QPSQL");
    }
    try {
        throw std::runtime_error("boom");
    } catch (...) {
        EXPECT_EQ(Failure::current().description(), "boom");
        // A standard exception keeps its what() text as the description and gets FailNo::Generic
        // as its number.
        EXPECT_EQ(Failure::current().number(), FailNo::Generic);
    }
    // Outside any catch there is no exception in flight, so the number is 0.
    EXPECT_EQ(Failure::current().number(), 0);
}

TEST(SettingsStore, ValuesPersistPerApplicationUnderXdgConfigHome) {
    store::SaveSetting("SYS", "KV", "UserID", QString::fromUtf8("使用者1"));
    EXPECT_EQ(store::GetSetting("SYS", "KV", "UserID"), QString::fromUtf8("使用者1"));
    EXPECT_EQ(store::GetSetting("SYS", "KV", "Missing", "dflt"), "dflt");
    // A different application name reads its own file, so the key is absent there and the empty
    // default comes back.
    EXPECT_EQ(store::GetSetting("KV_ORB", "KV", "UserID"), "");
    EXPECT_TRUE(store::fileOf("SYS").startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    EXPECT_TRUE(QFileInfo::exists(store::fileOf("SYS")));
    store::DeleteSetting("SYS", "KV", "UserID");
    EXPECT_EQ(store::GetSetting("SYS", "KV", "UserID", "gone"), "gone");
}

TEST(Dialogs, WithoutDisplayNothingWaits) {
    // Without an interceptor and without a display, MsgBox answers None and InputBox gives nullopt
    // instead of waiting for a user.
    ASSERT_EQ(dlg::currentInterceptor(), nullptr);
    EXPECT_FALSE(dlg::canShowBoxes());
    EXPECT_EQ(dlg::MsgBox("x", dlg::Icon::Error, dlg::Buttons::YesNo), dlg::Answer::None);
    EXPECT_EQ(dlg::InputBox("password"), std::nullopt);
}

TEST(Dialogs, BusyPointerNestsToOneRestore) {
    {
        dlg::BusyPointer busy;
        EXPECT_TRUE(dlg::isBusyPointer());
        // A second setBusyPointer inside the guard's scope is still undone by the single restore
        // when the guard leaves.
        dlg::setBusyPointer();
    }
    EXPECT_FALSE(dlg::isBusyPointer());
}

// A failing comparison shows Qt values as their text, not as raw bytes or
// code units.
TEST(Printers, FailingComparisonsShowQtValuesAsText) {
    const std::pair<std::string, std::string> cases[] = {
        {testing::PrintToString(QString("甲供應商")), "\"甲供應商\""},
        {testing::PrintToString(QByteArray("ab")), "bytes(61 62)"},
        {testing::PrintToString(QVariant(QString("x"))), "QVariant(QString, \"x\")"},
    };
    for (const auto& [printed, expected] : cases)
        EXPECT_EQ(printed, expected);
    // The expected failure message must contain the QString printed as quoted text.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QString("總金額"), QString("合計")), "\"總金額\"");
}

} // namespace
