/*
 * Checks that Failure::current, called inside a catch block, rebuilds the exception being handled.
 * A Failure keeps its fields, and a std::runtime_error gives its text with FailNo::Generic.
 * Outside any handler, the number is 0.
 */
#include "platform/core/failure.h"

#include <gtest/gtest.h>

namespace {

TEST(Failures, CurrentFailureOfAnyThrownKind) {
    try {
        throw Failure(-2147217900, "syntax error", "QPSQL");
    } catch (...) {
        const Failure f = Failure::current();
        EXPECT_EQ(f.number(), -2147217900);
        EXPECT_EQ(f.description(), "syntax error");
        EXPECT_EQ(f.source(), "QPSQL");
    }
    try {
        throw std::runtime_error("boom");
    } catch (...) {
        EXPECT_EQ(Failure::current().description(), "boom");
        EXPECT_EQ(Failure::current().number(), FailNo::Generic);
    }
    EXPECT_EQ(Failure::current().number(), 0);
}

} // namespace
