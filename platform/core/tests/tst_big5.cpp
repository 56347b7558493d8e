/*
 * Checks the Big5 codec's free functions one by one: mixed text, including the Eten extension
 * block F9D6–F9FE, must decode back to itself; characters outside the encoding are named; and
 * lengths and cuts are counted in encoded bytes rather than characters.
 */
#include "platform/core/big5.h"

#include <QMap>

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

// Walks all 41 codes from F9D6 to F9FE. Each must decode to one real character and survive a round
// trip. Only the four duplicate corners report an older code from charCode.
TEST(Big5, EveryEtenExtensionCodeRoundTrips) {
    // F9FA-F9FD repeat the rounded box corners of A27E, A2A1-A2A3: the text
    // survives, the bytes come back as the older codes.
    const QMap<int, int> duplicates{{0xF9FA, 0xA27E}, {0xF9FB, 0xA2A1}, {0xF9FC, 0xA2A2}, {0xF9FD, 0xA2A3}};
    for (int code = 0xF9D6; code <= 0xF9FE; ++code) {
        QByteArray bytes;
        // The high byte goes first: 0xF9D6 becomes the bytes F9 then D6.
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
    // 한 appears twice but is named once, and the emoji counts as one character. € is absent
    // because it has a code (A3E1, below).
    EXPECT_EQ(big5::unencodable(QString::fromUtf8("甲한乙한😀€")), QString::fromUtf8("한😀"));
    EXPECT_EQ(big5::unencodable(QString::fromUtf8("廠商")), "");
}

TEST(Big5, LengthsAndCutsCountBytes) {
    // ASCII takes one byte and 廠 takes two, so 1 + 2 + 1 = 4. A cut at 2 bytes cannot hold half of
    // 廠 and stops at "a".
    EXPECT_EQ(big5::byteLength(QString::fromUtf8("a廠b")), 4);
    EXPECT_EQ(big5::cutToBytes(QString::fromUtf8("a廠b"), 2), "a");
    EXPECT_EQ(big5::cutToBytes(QString::fromUtf8("a廠b"), 3), QString::fromUtf8("a廠"));
    EXPECT_EQ(big5::cutToBytes("abc", 0), "");
    EXPECT_EQ(big5::charCode(QChar('A')), 0x41);
    EXPECT_EQ(big5::charCode(QChar(0x20AC)), 0xA3E1);
    // -1 marks a character with no code; U+D55C is the 한 above.
    EXPECT_EQ(big5::charCode(QChar(0xD55C)), -1);
}

} // namespace
