/*
 * Tests Decimal4, a signed fixed-point number kept as int64 units at four places (1 is 10000
 * units), and the suite's number patterns. fromText reads the leading number of a text and rounds
 * the fifth place half to even. Any result or sum beyond the int64 range throws Failure instead of
 * wrapping. FormatNumber rounds once, half away from zero, to a pattern's places. formatNumberText
 * and doubles keep every typed digit until that rounding.
 */
#include "platform/core/decimal.h"

#include "platform/core/failure.h"
#include "testing/printers.h"

#include <gtest/gtest.h>

namespace {

// Half to even at the fourth place: 0.00015 is 1.5 units and gives 2, and 0.00025 is 2.5 units and
// also gives 2. Spaces inside are skipped (" 1 2.5" gives 12.5), but a comma or apostrophe ends
// the number. An exponent without digits is ignored, and text without digits gives 0.
TEST(Decimal4, LeadingNumberRoundedHalfToEven) {
    const struct {
        const char* text;
        std::int64_t units;
    } cases[] = {
        {"1234.5", 12345000}, {"-100", -1000000},   {"0.00005", 0},    {"0.00015", 2},      {"0.00025", 2},
        {"0.000251", 3},      {"-0.00015", -2},     {"12abc", 120000}, {"abc", 0},          {"", 0},
        {" 1 2.5", 125000},   {"1,234.50", 10000},  {"1e-05", 0},      {"1.5e3", 15000000}, {"2.5E-4", 2},
        {"3e", 30000},        {"00012.30", 123000}, {"-.5", -5000},    {"1'2", 10000},      {"+7.25", 72500},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decimal4::fromText(c.text).units(), c.units) << c.text;
    // Forty nines cannot fit in int64 units.
    EXPECT_THROW(Decimal4::fromText(QString(40, '9')), Failure);
}

// Sums as the databases give them: floating tails past the fourth place, long
// digit runs at the edge of what fits in units, signs and a lone point.
TEST(Decimal4, NumbersAsDatabasesGiveThem) {
    // 1234.56785 and 1234.56775 both end at ...5678, because halves go to the even digit. Any tail
    // past the half rounds up. INT64_MAX units is exactly 922337203685477.5807.
    const struct {
        const char* text;
        std::int64_t units;
    } cases[] = {
        {"26527776828.080002", 265277768280800},
        {"0.30000000000000004", 3000},
        {"1234.56785", 12345678},
        {"1234.56775", 12345678},
        {"1234.567850001", 12345679},
        {"-1234.56795", -12345680},
        {"-0.00005", 0},
        {"99999999999999.9999", 999999999999999999},
        {"922337203685477.5807", INT64_MAX},
        {"-922337203685477.5808", INT64_MIN},
        {"5.", 50000},
        {".5", 5000},
        {"-0", 0},
        {"7", 70000},
        {"0000000000000000000012.5", 125000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decimal4::fromText(c.text).units(), c.units) << c.text;
    // Eighteen nines times 10000 units is past the int64 range.
    EXPECT_THROW(Decimal4::fromText("999999999999999999"), Failure);
    EXPECT_THROW(Decimal4::fromText("922337203685477.5808"), Failure);
    EXPECT_EQ(Decimal4::fromText("-").units(), 0);
    EXPECT_EQ(Decimal4::fromText(".").units(), 0);
    // A second point ends the number, so only 1.2 is read.
    EXPECT_EQ(Decimal4::fromText("1.2.3").units(), 12000);
}

// 0.1 is exactly 1000 units, so a thousand additions give exactly 100 with no binary drift.
// toPlainText drops trailing zeros and a bare point.
TEST(Decimal4, SumsAreExact) {
    Decimal4 total;
    for (int i = 0; i < 1000; ++i)
        total += Decimal4::fromText("0.1");
    EXPECT_EQ(total.units(), 1000000);
    EXPECT_EQ(total.toPlainText(), "100");
    EXPECT_EQ(Decimal4::fromText("-0.25").toPlainText(), "-0.25");
    EXPECT_EQ(Decimal4::fromText("2.50").toPlainText(), "2.5");
    EXPECT_THROW(Decimal4::fromUnits(INT64_MAX) + Decimal4::fromUnits(1), Failure);
}

TEST(Decimal4, ArithmeticAndFormatsAtTheLimits) {
    const Decimal4 max = Decimal4::fromUnits(INT64_MAX), min = Decimal4::fromUnits(INT64_MIN);
    const Decimal4 one = Decimal4::fromUnits(1);
    // INT64_MIN has no positive counterpart, so negating it throws while -max fits.
    EXPECT_THROW(-min, Failure);
    EXPECT_THROW(min - one, Failure);
    EXPECT_THROW(max * 2, Failure);
    EXPECT_THROW(min * -1, Failure);
    EXPECT_EQ((-max).units(), -INT64_MAX);
    EXPECT_EQ((max - max).units(), 0);
    EXPECT_EQ((one * 3).units(), 3);
    EXPECT_THROW(Decimal4::fromText("1e99999999999"), Failure);
    EXPECT_EQ(Decimal4::fromText("1e-99999999999").units(), 0);
    // formats with more places than the four held: zeros, whatever the size
    const QString places40 = "0." + QString(40, '0');
    // Forty places hold the four digits plus 36 zero digits.
    EXPECT_EQ(FormatNumber(max, places40), "922337203685477.5807" + QString(36, '0'));
    EXPECT_EQ(FormatNumber(min, places40), "-922337203685477.5808" + QString(36, '0'));
    EXPECT_EQ(FormatNumber(Decimal4::fromText("1.5"), "#,##0." + QString(31, '0')), "1.5" + QString(30, '0'));
    EXPECT_EQ(FormatNumber(Decimal4::fromText("1.25"), "0." + QString(31, '#')), "1.25");
    // With no places, .5807 rounds the units up: ...477 becomes ...478.
    EXPECT_EQ(FormatNumber(max, "#,##0"), "922,337,203,685,478");
    // The section after ';' serves negatives and carries no minus of its own.
    EXPECT_EQ(FormatNumber(min, "#,##0.00;(#,##0.00)"), "(922,337,203,685,477.58)");
}

// Rounds the quotient toward minus infinity at the cent. 100/3 = 33.333… gives 33.33, and -100/3
// gives -33.34. A zero divisor throws.
TEST(Decimal4, UnitPriceIsRoundedDownToTheCent) {
    const struct {
        const char* amount;
        const char* qty;
        const char* price;
    } cases[] = {
        {"100", "3", "33.33"}, {"-100", "3", "-33.34"}, {"0.29", "1", "0.29"}, {"50", "-2", "-25"},
        {"1", "3", "0.33"},    {"-1", "-3", "0.33"},    {"10", "4", "2.5"},    {"0", "7", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decimal4::fromText(c.amount).quotientFloorCents(Decimal4::fromText(c.qty)).toPlainText(),
                  QString(c.price))
            << c.amount << "/" << c.qty;
    EXPECT_THROW(Decimal4::fromText("1").quotientFloorCents(Decimal4()), Failure);
}

// 1234.5 gives 1,235 and -1234.5 gives -1,235 (half away from zero). -0.001 rounds to 0.00 and
// loses its sign. A literal like "[…]元" stays, with the minus in front of all of it. "1.23456" is
// first held as 1.2346, hence 1.23460.
TEST(NumberFormats, PatternsOfTheSuite) {
    const struct {
        const char* value;
        const char* format;
        const char* expected;
    } cases[] = {
        {"1234.6", "#,##0", "1,235"},
        {"1234.5", "#,##0", "1,235"},
        {"-1234.5", "#,##0", "-1,235"},
        {"1234567.891", "#,##0.00", "1,234,567.89"},
        {"0", "#,##0.00", "0.00"},
        {"-0.001", "#,##0.00", "0.00"},
        {"0.005", "0.00", "0.01"},
        {"-33.34", "#,##0.00", "-33.34"},
        {"12.5", "#,##0.##", "12.5"},
        {"12", "#,##0.##", "12"},
        {"999.999", "#,##0.00", "1,000.00"},
        {"1234", "NT$#,##0", "NT$1,234"},
        {"-5", "#,##0;(#,##0)", "(5)"},
        {"5", "#,##0;(#,##0)", "5"},
        {"1234.5", "", "1234.5"},
        {"100", "0", "100"},
        {"0", "#,###", ""},
        {"0.5", "#", "1"},
        {"7", "000,000", "000,007"},
        {"1234567", "0000,000", "1,234,567"},
        {"0.4", "#.##", ".4"},
        {"0", "#.##", ""},
        {"3", "0.0###", "3.0"},
        {"-0.25", "0.0###", "-0.25"},
        {"1.23456", "0.00000", "1.23460"},
        {"-1234", "[#,##0]元", "-[1,234]元"},
        {"922337203685477.5807", "#,##0.0000", "922,337,203,685,477.5807"},
        {"-922337203685477.5808", "#,##0.00", "-922,337,203,685,477.58"},
    };
    // section('.', 1) yields the digits after the first point. 1.23456 has five, and Decimal4
    // keeps only four.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatNumber(Decimal4::fromText(c.value), c.format), QString(c.expected))
            << c.value << " " << c.format;
        // where four places hold every digit, the text gives what the fixed point gives
        if (QString(c.value).section('.', 1).size() <= 4)
            EXPECT_EQ(formatNumberText(c.value, c.format), QString(c.expected)) << c.value << " " << c.format;
    }
}

// Typed texts and doubles keep every digit until the pattern rounds them, once,
// half away from zero: no four-place rounding (halves to even) before it, and
// no limit on the digits.
TEST(NumberFormats, PlainTextsRoundedOnceFromEveryDigit) {
    // 1.00005 at four places gives 1.0001, where Decimal4 would round half to even to 1.0000.
    // -0.0000001 shows no sign at 0.00, yet still picks the negative section.
    // 99999999999999999999.995 is past int64 and still formats.
    const struct {
        const char* value;
        const char* format;
        const char* expected;
    } cases[] = {
        {"1.00005", "0.00000", "1.00005"},
        {"1.00005", "0.0000", "1.0001"},
        {"0.00005", "0.0000", "0.0001"},
        {"0.0000001", "0.0000000", "0.0000001"},
        {"1.0049999", "0.00", "1.00"},
        {"-1.0050000001", "0.00", "-1.01"},
        {"0.99999", "0", "1"},
        {"-0.0000001", "0.00", "0.00"},
        {"-0.0000001", "0.00;(0.00)", "(0.00)"},
        {"999999999999999", "#,###,###,###,###,##0", "999,999,999,999,999"},
        {"99999999999999999999.995", "#,##0.00", "100,000,000,000,000,000,000.00"},
        {"+007.50", "", "7.5"},
        {"-0.000", "", "0"},
        {"12abc", "0.0", "12.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumberText(c.value, c.format), QString(c.expected)) << c.value << " " << c.format;
    // A double is formatted from its plain text, so 1.00005 rounds as the digits it shows.
    EXPECT_EQ(FormatNumber(1.00005, "0.0000"), "1.0001");
    EXPECT_EQ(FormatNumber(0.00005, "0.00000"), "0.00005");
    EXPECT_EQ(FormatNumber(1e18, "#,##0"), "1,000,000,000,000,000,000");
}

// plainNumber drops the binary tail (0.1 + 0.2 gives 0.3) and writes 1e20 in full digits without
// an exponent.
TEST(NumberFormats, DoublesThroughTheirPlainText) {
    EXPECT_EQ(plainNumber(12), "12");
    EXPECT_EQ(plainNumber(2.5), "2.5");
    EXPECT_EQ(plainNumber(-0.1), "-0.1");
    EXPECT_EQ(plainNumber(0.1 + 0.2), "0.3");
    EXPECT_EQ(plainNumber(1e20), "100000000000000000000");
    EXPECT_EQ(plainNumber(0), "0");
    // The text 1234.565 rounds half away from zero to 1,234.57.
    EXPECT_EQ(FormatNumber(1234.565, "#,##0.00"), "1,234.57");
    EXPECT_EQ(FormatNumber(2.5, ""), "2.5");
}

} // namespace
