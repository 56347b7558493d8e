/*
 * Checks CAMT, which spells an amount's whole part in formal Chinese numerals ending in 元整, for
 * text, Decimal4 and double input. The one-argument form merges runs of zeros into one 零 and
 * writes nothing for a zero whole part, while passing 1 or -3 writes every position down to the
 * units. Fractions are cut, never rounded. Negative or thirteen-digit amounts return empty text
 * after one message box and one error record. The fixture resets globals around each test, sends
 * the error file into a temporary install and records dialogs instead of showing them.
 */
#include "business/camt.h"

#include "app/globals.h"
#include "platform/core/big5.h"
#include "testing/recording_dialogs.h"
#include "testing/temp_install.h"

#include <gtest/gtest.h>

#include <cmath>

using testing_support::readAll;
using testing_support::RecordingDialogs;
using testing_support::TempInstall;

namespace {

struct Case {
    const char* amount;
    const char* text;
};

class CamtTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        // Pointing the error file into the temporary install keeps each test's records apart, so
        // the final count sees only this test.
        gvErrFile = install.log() + QStringLiteral("/MTL630.ERR");
    }
    void TearDown() override { resetGlobals(); }
    // The error file is read back as Big5 text.
    QString errorLog() const { return big5::decode(readAll(gvErrFile)); }

    TempInstall install;
    RecordingDialogs boxes;
};

TEST_F(CamtTest, UsualFormWorkedExamples) {
    const Case cases[] = {
        {"5", "伍元整"},
        {"10", "壹拾元整"},
        {"1005", "壹仟零伍元整"},
        {"1050", "壹仟零伍拾元整"},
        {"1500", "壹仟伍佰元整"},
        {"10500", "壹萬零伍佰元整"},
        {"100000", "壹拾萬元整"},
        {"1010000", "壹佰零壹萬元整"},
        {"1000005", "壹佰萬零伍元整"},
        {"20000005", "貳仟萬零伍元整"},
        {"100010000", "壹億零壹萬元整"},
        {"1234567890", "壹拾貳億參仟肆佰伍拾陸萬柒仟捌佰玖拾元整"},
        {"1234.56", "壹仟貳佰參拾肆元整"},
        // fractions dropped, never rounded
        {"99.99", "玖拾玖元整"},
        {"0.99", "元整"},
        {"0", "元整"},
        // an empty ten-thousands group under 億 writes no 萬
        {"100000000", "壹億元整"},
        {"100001234", "壹億零壹仟貳佰參拾肆元整"},
        {"1000000000", "壹拾億元整"},
        {"120000000000", "壹仟貳佰億元整"},
        {"999999999999", "玖仟玖佰玖拾玖億玖仟玖佰玖拾玖萬玖仟玖佰玖拾玖元整"},
        {"100100000", "壹億零壹拾萬元整"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CAMT(QString::fromUtf8(c.amount)), QString::fromUtf8(c.text)) << c.amount;
        // The text and Decimal4 overloads must give the same wording for each amount.
        EXPECT_EQ(CAMT(Decimal4::fromText(QString::fromUtf8(c.amount))), QString::fromUtf8(c.text))
            << c.amount;
    }
    // Valid amounts show no dialog.
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(CamtTest, FullFormWritesEveryPosition) {
    const Case cases[] = {
        {"1005", "壹仟零佰零拾伍元整"},
        {"120", "壹佰貳拾零元整"},
        {"0", "零元整"},
        {"0.5", "零元整"},
        {"100000000", "壹億零仟零佰零拾零萬零仟零佰零拾零元整"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAMT(QString::fromUtf8(c.amount), 1), QString::fromUtf8(c.text)) << c.amount;
    // A negative form argument also selects the full form.
    EXPECT_EQ(CAMT(QStringLiteral("1005"), -3), QString::fromUtf8("壹仟零佰零拾伍元整"));
}

// The whole part comes from the amount as written, never from a number first
// rounded to four places.
TEST_F(CamtTest, FractionsOfEveryLengthAreDropped) {
    // Exponent forms are accepted: 12e3 is read as 12000, and an exponent far below any
    // representable value still gives zero rather than a failure.
    const struct {
        const char* amount;
        const char* usual;
        const char* full;
    } cases[] = {
        {"99.99999", "玖拾玖元整", "玖拾玖元整"},
        {"0.99999", "元整", "零元整"},
        {"1999.999999999", "壹仟玖佰玖拾玖元整", "壹仟玖佰玖拾玖元整"},
        {"999999999999.99999", "玖仟玖佰玖拾玖億玖仟玖佰玖拾玖萬玖仟玖佰玖拾玖元整",
         "玖仟玖佰玖拾玖億玖仟玖佰玖拾玖萬玖仟玖佰玖拾玖元整"},
        {"9.9999999e1", "玖拾玖元整", "玖拾玖元整"},
        {"12e3", "壹萬貳仟元整", "壹萬貳仟零佰零拾零元整"},
        {"-0", "元整", "零元整"},
        {"1e-99999999999", "元整", "零元整"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CAMT(QString::fromUtf8(c.amount)), QString::fromUtf8(c.usual)) << c.amount;
        EXPECT_EQ(CAMT(QString::fromUtf8(c.amount), 1), QString::fromUtf8(c.full)) << c.amount;
    }
    // a double by its exact value: 0.99999999999 is below 1 even where ten places would say 1.0000000000
    const struct {
        double amount;
        const char* usual;
    } doubles[] = {
        {99.99999, "玖拾玖元整"},
        {0.99999999999, "元整"},
        {1999.999999999, "壹仟玖佰玖拾玖元整"},
        {999999999999.99, "玖仟玖佰玖拾玖億玖仟玖佰玖拾玖萬玖仟玖佰玖拾玖元整"},
        {1005, "壹仟零伍元整"},
    };
    for (const auto& c : doubles)
        EXPECT_EQ(CAMT(c.amount), QString::fromUtf8(c.usual)) << c.amount;
    EXPECT_EQ(CAMT(120.9, 1), QString::fromUtf8("壹佰貳拾零元整"));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(CamtTest, NegativeAndThirteenDigitAmountsFailUnderTheLabel) {
    // "-0" gave zero text above, but any value below zero fails, and so does anything from 10^12
    // up.
    for (const char* amount : {"-5", "-0.5", "1000000000000", "99999999999999", "1e30"}) {
        boxes.clear();
        EXPECT_EQ(CAMT(QString::fromUtf8(amount)), "") << amount;
        EXPECT_EQ(boxes.boxes.size(), 1) << amount;
    }
    // As a double, 999999999999.9999 + 1 lands above 10^12; NaN and infinity fail the same way.
    for (const double amount : {-0.5, -1e-300, 1e12, 999999999999.9999 + 1, std::nan(""), HUGE_VAL}) {
        boxes.clear();
        EXPECT_EQ(CAMT(amount), "") << amount;
        EXPECT_EQ(boxes.boxes.size(), 1) << amount;
    }
    for (const char* amount : {"-0.00001", "1e12", "0.1e13", "1e99999999999"}) {
        boxes.clear();
        EXPECT_EQ(CAMT(QString::fromUtf8(amount), 1), "") << amount;
        EXPECT_EQ(boxes.boxes.size(), 1) << amount;
    }
    // One record per failing call: five text, six double and four full-form amounts.
    EXPECT_EQ(errorLog().count(QStringLiteral("(bmNUVA_CAMT)")), 5 + 6 + 4);
}

} // namespace
