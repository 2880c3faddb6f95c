// The Clock the updater reads, real and settable.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/clock.h"
#include "tests/support/settable_clock.h"

namespace {

// The one-second allowance covers a calendar tick between the two readings. The tick difference is
// unsigned, so it stays correct if the counter wraps between calls.
TEST(ClockTest, SystemClockFollowsTheCalendarAndTicks) {
    platform::SystemClock clock;
    uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    uint32_t now = clock.NowSeconds();
    EXPECT_GE(now, before);
    EXPECT_LE(now - before, 1u);
    uint32_t tick = clock.TickMs();
    EXPECT_LT(clock.TickMs() - tick, 1000u);
}

TEST(ClockTest, SettableClockAdvancesSecondsWithTicksAndWraps) {
    testsupport::SettableClock clock;
    clock.SetSeconds(7);
    // 256 ms before the 32-bit tick counter wraps. The first 600 ms leave the seconds at 7; the
    // second brings the total to 1200 and the seconds to 8. The ticks wrap to 944.
    clock.SetTicks(0xFFFFFF00u);
    clock.AdvanceMs(600);
    EXPECT_EQ(clock.NowSeconds(), 7u);
    clock.AdvanceMs(600);
    EXPECT_EQ(clock.NowSeconds(), 8u);
    EXPECT_EQ(clock.TickMs(), 0xFFFFFF00u + 1200u);  // wrapped past zero
    EXPECT_EQ(clock.TickMs() - 0xFFFFFF00u, 1200u);
}

}  // namespace
