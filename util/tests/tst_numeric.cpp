#include "util/numeric.h"

#include "app/globals.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

using testing_support::RecordingDialogs;
using testing_support::TempInstall;

namespace {

class NumericTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        gvErrFile = install.log() + QStringLiteral("/MTL630.ERR");
    }
    void TearDown() override { resetGlobals(); }
    TempInstall install;
    RecordingDialogs boxes;
};

struct Case {
    const char* number;
    const char* pattern;
    int result;
    const char* formatted;
};

// Each number checked against its pattern: the result, and the formatted text
// that replaces whatever the caller's variable held.
template <size_t N> void expectFormatted(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        QString formatted = "stale";
        EXPECT_EQ(IdCkNum(c.number, c.pattern, formatted), c.result) << c.number << " / " << c.pattern;
        EXPECT_EQ(formatted, QString::fromUtf8(c.formatted)) << c.number << " / " << c.pattern;
    }
}

TEST_F(NumericTest, AcceptsWhatFitsThePattern) {
    const Case cases[] = {
        {"1234", "#,##0", 0, "1,234"},
        {"12345", "#,##0", 1, "12,345"}, // formatted before the positions are compared
        {"12.345", "#0.00", 1, "12.35"},
        {"12.34", "#0.00", 0, "12.34"},
        {"12.34", "0.00", 1, "12.34"},
        {"-12", "##0", 0, "-12"},
        {"+12", "##0", 0, "12"},
        {"1-2", "##0", 1, ""},
        {"12a", "##0", 1, ""},
        {"12", "", 1, ""},
        {"", "0", 0, "0"},
        {"-", "0", 0, "0"},
        {" 7 ", " #0 ", 0, "7"},
        {".5", "0.0", 0, "0.5"},
        {"5.", "0", 0, "5"},
        {"1.2.3", "0.00", 1, ""},
        {"1,234", "#,##0", 1, ""},
        {"12", ".00", 1, "12.00"},
        {"0.5", "0", 1, "1"},
        {"999999", "###,###", 0, "999,999"},
    };
    expectFormatted(cases);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Neither digits nor decimals are limited: the text is formatted from every
// digit it holds, rounded once by the pattern, half away from zero.
TEST_F(NumericTest, EveryDigitOfTheTextCounts) {
    const Case cases[] = {
        {"1.00005", "0.00000", 0, "1.00005"},
        {"0.0000001", "0.0000000", 0, "0.0000001"},
        {"999999999999999", "#,###,###,###,###,##0", 0, "999,999,999,999,999"},
        {"99999999999999999999", "####################", 0, "99999999999999999999"},
        {"1.0049999", "0.00", 1, "1.00"},
        {"-1.005", "#0.00", 1, "-1.01"},
        {"0.9999995", "0.000000", 1, "1.000000"},
        {"123456789012345678901234567890.123456789", "0.000000000", 1,
         "123456789012345678901234567890.123456789"},
    };
    expectFormatted(cases);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Random texts of the characters that matter: never a crash, always 0 or 1,
// and a rejection in the character check leaves the formatted text empty.
TEST_F(NumericTest, RandomInputs) {
    const QString alphabet = QStringLiteral("0123456789+-.,#0 a王");
    QRandomGenerator rng(1234);
    auto randomText = [&](int maxLen) {
        QString s;
        const int n = rng.bounded(maxLen + 1);
        for (int i = 0; i < n; ++i)
            s += alphabet[rng.bounded(static_cast<int>(alphabet.size()))];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const QString number = randomText(12), pattern = randomText(10);
        QString formatted;
        const int r = IdCkNum(number, pattern, formatted);
        ASSERT_TRUE(r == 0 || r == 1) << number.toStdString() << " / " << pattern.toStdString();
        if (number.contains(QRegularExpression("[^-+.0-9 ]")))
            ASSERT_TRUE(r == 1 && formatted.isEmpty())
                << number.toStdString() << " / " << pattern.toStdString();
    }
}

} // namespace
