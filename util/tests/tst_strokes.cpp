/*
 * Tests StrokeCount against a table of Big5 code ranges, each with its expected stroke count. The
 * checks cover both ends of every range, worked examples, codes outside the ranges and random
 * text. Characters are built from Big5 codes through big5::fromCode. The expectations show that
 * only the first character of a text decides its count, and that text starting with anything
 * outside the table gives 0.
 */
#include "util/strokes.h"

#include "platform/core/big5.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// One table row: an inclusive span of Big5 codes, first to last, whose characters all take the
// given stroke count. A single character has first equal to last.
struct Range {
    int first, last, strokes;
};

// Every row of the stroke table, frequently and less frequently used blocks.
const Range kTable[] = {
    {0xA440, 0xA441, 1},
    {0xA442, 0xA453, 2},
    {0xC940, 0xC944, 2},
    {0xA454, 0xA47E, 3},
    {0xC945, 0xC94C, 3},
    {0xA4A1, 0xA4FD, 4},
    {0xC94D, 0xC962, 4},
    {0xA4FE, 0xA5DF, 5},
    {0xC963, 0xC9AA, 5},
    {0xA5E0, 0xA6E9, 6},
    {0xC9AB, 0xCA59, 6},
    {0xA6EA, 0xA8C2, 7},
    {0xCA5A, 0xCBB0, 7},
    {0xA8C3, 0xAB44, 8},
    {0xCBB1, 0xCDDC, 8},
    {0xAB45, 0xADBB, 9},
    {0xCDDD, 0xD0C7, 9},
    {0xADBC, 0xB0AD, 10},
    {0xD0C8, 0xD44A, 10},
    {0xB0AE, 0xB3C2, 11},
    {0xD44B, 0xD850, 11},
    {0xB3C3, 0xB6C2, 12},
    {0xD851, 0xDCB0, 12},
    {0xB6C3, 0xB9AB, 13},
    {0xDCB1, 0xE0EF, 13},
    {0xB9AC, 0xBBF4, 14},
    {0xE0F0, 0xE4E5, 14},
    {0xBBF5, 0xBEA6, 15},
    {0xE4E6, 0xE8F3, 15},
    {0xBEA7, 0xC074, 16},
    {0xE8F4, 0xECB8, 16},
    {0xC075, 0xC24E, 17},
    {0xECB9, 0xEFB6, 17},
    {0xC24F, 0xC35E, 18},
    {0xEFB7, 0xF1EA, 18},
    {0xC35F, 0xC454, 19},
    {0xF1EB, 0xF3FC, 19},
    {0xC455, 0xC4D6, 20},
    {0xF3FD, 0xF5BF, 20},
    {0xC4D7, 0xC56A, 21},
    {0xF5C0, 0xF6D5, 21},
    {0xC56B, 0xC5C7, 22},
    {0xF6D6, 0xF7CF, 22},
    {0xC5C8, 0xC5F0, 23},
    {0xF7D0, 0xF8A4, 23},
    {0xC5F1, 0xC654, 24},
    {0xF8A5, 0xF8ED, 24},
    {0xC655, 0xC664, 25},
    {0xF8EE, 0xF96A, 25},
    {0xC665, 0xC66B, 26},
    {0xF96B, 0xF9A1, 26},
    {0xC66C, 0xC675, 27},
    {0xF9A2, 0xF9B9, 27},
    {0xC676, 0xC678, 28},
    {0xF9BA, 0xF9C5, 28},
    {0xC679, 0xC67C, 29},
    {0xF9C7, 0xF9CB, 29},
    {0xC67D, 0xC67D, 30},
    {0xF9CC, 0xF9CF, 30},
    {0xF9D0, 0xF9D0, 31},
    {0xC67E, 0xC67E, 32},
    {0xF9D1, 0xF9D1, 32},
    {0xF9C6, 0xF9C6, 33},
    {0xF9D2, 0xF9D2, 33},
    {0xF9D3, 0xF9D3, 35},
    {0xF9D4, 0xF9D4, 36},
    {0xF9D5, 0xF9D5, 48},
    // single characters outside the two blocks
    {0xA259, 0xA259, 9},
    {0xA25A, 0xA25A, 10},
    {0xA25B, 0xA25C, 11},
    {0xA25D, 0xA25D, 13},
    {0xA25F, 0xA25F, 13},
    {0xA25E, 0xA25E, 16},
    {0xA260, 0xA260, 8},
    {0xA261, 0xA261, 15},
    {0xC6A1, 0xC6A1, 13},
    {0xF9D6, 0xF9D6, 13},
    {0xF9D8, 0xF9D8, 13},
    {0xF9D7, 0xF9D7, 16},
    {0xF9D9, 0xF9D9, 16},
    {0xF9DA, 0xF9DA, 9},
    {0xF9DB, 0xF9DB, 12},
    {0xF9DC, 0xF9DC, 14},
};

// Gives an empty string when big5::fromCode returns a null QChar, so callers can detect an
// unmapped code with isEmpty.
QString charOf(int code) {
    const QChar ch = big5::fromCode(code);
    return ch.isNull() ? QString() : QString(ch);
}

// Only the two ends of each row are checked, not every code between them; a row with first equal
// to last is checked twice.
TEST(StrokeCount, EveryRangeEndAndSingleCharacter) {
    for (const auto& r : kTable) {
        for (int code : {r.first, r.last}) {
            const QString ch = charOf(code);
            // A code that cannot be mapped stops the test at once, since the count of an empty
            // string would prove nothing about the row.
            ASSERT_FALSE(ch.isEmpty()) << std::hex << code;
            EXPECT_EQ(StrokeCount(ch), r.strokes) << std::hex << code;
            // Text after the first character, here another table character with 1 stroke, must not
            // change the count.
            EXPECT_EQ(StrokeCount(ch + QStringLiteral("一abc")), r.strokes) << std::hex << code;
        }
    }
}

TEST(StrokeCount, WorkedExamples) {
    EXPECT_EQ(StrokeCount(QString::fromUtf8("一")), 1);
    EXPECT_EQ(StrokeCount(QString::fromUtf8("丁")), 2);
    EXPECT_EQ(StrokeCount(QString::fromUtf8("龘")), 48);
    // Only 王 counts here, giving 4; in the next line 小王 gives 3, the count of 小.
    EXPECT_EQ(StrokeCount(QString::fromUtf8("王小明")), 4);
    EXPECT_EQ(StrokeCount(QString::fromUtf8("小王")), 3);
    EXPECT_EQ(StrokeCount(QString::fromUtf8("碁")), 13); // ETEN F9D6
    EXPECT_EQ(StrokeCount(QString::fromUtf8("粧")), 12); // ETEN F9DB
    // Empty text gives 0. So does text starting with a Latin letter, a digit, a space, full-width
    // punctuation, a surrogate pair, a Hangul syllable or a circled digit, even when a table
    // character follows.
    for (const char* zero : {"", "A王", "9王", " 王", "，王", "😀王", "한", "①"})
        EXPECT_EQ(StrokeCount(QString::fromUtf8(zero)), 0) << zero;
}

TEST(StrokeCount, CodesBetweenTheBlocksGiveZero) {
    // symbols before the ideographs, the gap between the blocks, the user area after them
    for (int code : {0xA140, 0xA258, 0xA262, 0xC6A2, 0xC87E, 0xF9DD, 0xF9FE}) {
        const QString ch = charOf(code);
        // Codes that big5::fromCode leaves unmapped are skipped rather than failed; only codes
        // that do map must give 0.
        if (!ch.isEmpty()) EXPECT_EQ(StrokeCount(ch), 0) << std::hex << code;
    }
}

// Every text gives a count from 0 to 48, and every Big5 character of the ideograph blocks
// a count of at least 1.
TEST(StrokeCount, RandomInputs) {
    // A fixed seed makes every run draw the same 50000 strings.
    QRandomGenerator rng(630);
    for (int i = 0; i < 50000; ++i) {
        QString s;
        // From 0 to 3 units, so the empty string is drawn too. Each unit lies in 1..0xFFFF, lone
        // surrogates included.
        const int n = rng.bounded(4);
        for (int k = 0; k < n; ++k)
            s += QChar(static_cast<char16_t>(rng.bounded(1, 0x10000)));
        const int count = StrokeCount(s);
        ASSERT_GE(count, 0);
        ASSERT_LE(count, 48);
    }
    // Runs from the first row's start to 0xF9D5, the 48-stroke row that sets the upper bound
    // asserted above.
    for (int code = 0xA440; code <= 0xF9D5; ++code) {
        const int lead = code >> 8, trail = code & 0xFF;
        // Skips the codes after 0xC67E and before 0xC940, between the two blocks of the table.
        if ((lead >= 0xC6 && lead <= 0xC8 && code > 0xC67E && code < 0xC940)) continue;
        // Keeps only trail bytes 0x40–0x7E and 0xA1–0xFE. For example, 0xA480 has trail 0x80 and
        // is skipped.
        if (!((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE))) continue;
        const QString ch = charOf(code);
        if (ch.isEmpty()) continue;
        const int count = StrokeCount(ch);
        ASSERT_GE(count, 1) << std::hex << code;
        ASSERT_LE(count, 48) << std::hex << code;
    }
}

} // namespace
