#include "testing/printers.h"

#include <QVariant>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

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
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QString("總金額"), QString("合計")), "\"總金額\"");
}

} // namespace
