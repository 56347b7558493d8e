/*
 * Checks that text::Val reads only a text's leading number, blanks passed over, and that text::Str
 * gives empty text for an invalid or null variant.
 */
#include "platform/core/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Numbers, LeadingNumberOfAText) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"123", 123}, {"  12 34", 1234}, {"-100.5abc", -100.5}, {"abc", 0}, {"", 0},   {"1,234", 1},
        {"3e2", 300}, {"3e", 3},         {".5", 0.5},           {"1'2", 1}, {"+7", 7}, {"--1", 0},
        {"12-3", 12},
    };
    // "1,234" gives 1 because the comma ends the number; "--1" gives 0 because the second sign
    // ends it before any digit.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(text::Val(c.text), c.value) << c.text;
    EXPECT_EQ(text::Str(QVariant()), "");
    EXPECT_EQ(text::Str(QVariant(QMetaType::fromType<QString>())), "");
    EXPECT_EQ(text::Str(QVariant(12)), "12");
}

} // namespace
