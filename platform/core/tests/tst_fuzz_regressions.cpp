// What the fuzz targets turned up (their inputs are in fuzz/corpus/): number
// formats with more decimal places than an amount has, and exponents too long
// for an int.
#include "platform/core/decimal.h"

#include "platform/core/failure.h"

#include <gtest/gtest.h>

namespace {

TEST(Decimal4, ExponentsTooLongForAnIntStayHuge) {
    EXPECT_THROW(Decimal4::fromText("1e99999999999"), Failure);
    EXPECT_THROW(Decimal4::fromText("-2.5E+12345678901234"), Failure);
    EXPECT_EQ(Decimal4::fromText("1e-99999999999"), Decimal4());
    EXPECT_EQ(Decimal4::fromText("7e-0000000000000000000001"), Decimal4::fromText("0.7"));
    // the exponent counts against many fraction digits, not against a cap
    EXPECT_THROW(Decimal4::fromText("0." + QString(500, '0') + "1e600"), Failure);
    EXPECT_EQ(Decimal4::fromText("0." + QString(500, '0') + "15e498"), Decimal4::fromText("0.0015"));
    EXPECT_EQ(Decimal4::fromText("0e999999999999999"), Decimal4());
}

TEST(FormatNumber, PatternsWithMoreDecimalsThanAnAmountHas) {
    const QString forty = QStringLiteral("0.") + QString(40, QLatin1Char('0'));
    EXPECT_EQ(FormatNumber(Decimal4::fromText("1234.5678"), forty),
              QStringLiteral("1234.5678") + QString(36, '0'));
    EXPECT_EQ(FormatNumber(Decimal4::fromText("-922337203685477.5807"),
                           QStringLiteral("#,##0.") + QString(30, '#')),
              "-922,337,203,685,477.5807");
    EXPECT_EQ(FormatNumber(Decimal4::fromText("2.5"), QStringLiteral("0.000000")), "2.500000");
    EXPECT_EQ(FormatNumber(Decimal4::fromText("0.0002"), QStringLiteral("0.########")), "0.0002");
}

} // namespace
