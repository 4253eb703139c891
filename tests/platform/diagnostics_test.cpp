/*
 * Checks two diagnostics: a warning logged once per key until reset() clears the remembered keys,
 * and an assertion that ends the process with its expression, place and advice. The assertion
 * tests depend on SPA_ASSERTS, because the macro evaluates its condition only where that is set.
 */
#include "platform/diagnostics.hpp"

#include <gtest/gtest.h>

#include "support/log_capture.hpp"

namespace spa {
namespace {

TEST(WarnOnce, EachKeyIsReportedOnceAndResetReportsAgain) {
    test::LogCapture log;
    WarnOnce warn;
    for (int frame = 0; frame < 3; ++frame) {
        warn("clip:Wiggle", "there is no clip '{}'", "Wiggle");
        warn("clip:Pulse", "there is no clip '{}'", "Pulse");
    }
    EXPECT_EQ(log.count({"Wiggle"}), 1);
    EXPECT_EQ(log.count({"Pulse"}), 1);
    EXPECT_FALSE(warn.first("clip:Wiggle"));
    warn.reset();
    EXPECT_TRUE(warn.empty());
    warn("clip:Wiggle", "there is no clip '{}'", "Wiggle");
    // The capture keeps counting across the reset: one report before it and one after make 2.
    EXPECT_EQ(log.count({"Wiggle"}), 2);
}

#if defined(SPA_ASSERTS) && SPA_ASSERTS
TEST(SpaAssertDeathTest, AFailedAssertionSaysWhereAndWhatToDo) {
    EXPECT_DEATH(SPA_ASSERT(1 + 1 == 3, "register the class before loading a scene"),
                 "1 \\+ 1 == 3 at .*diagnostics_test.cpp:[0-9]+: register the class before loading a scene");
}
#endif

TEST(SpaAssert, AHoldingAssertionDoesNothing) {
    int calls = 0;
    SPA_ASSERT(++calls == 1, "unused");
#if defined(SPA_ASSERTS) && SPA_ASSERTS
    EXPECT_EQ(calls, 1);
#else
    EXPECT_EQ(calls, 0);  // compiled out: the condition is not even evaluated
#endif
}

}  // namespace
}  // namespace spa
