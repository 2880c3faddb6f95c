// The owner-side policy of a run, on a settable clock: failures alternate
// between a silent restart and a shown failure; only a download that stops
// reporting for kStallRestartMs is restarted, once per stall.
#include "engine/run_supervisor.h"

#include <gtest/gtest.h>

#include "engine/status_channel.h"
#include "tests/support/settable_clock.h"

namespace {

TEST(RunSupervisorTest, FailuresAlternateBetweenRestartAndShow) {
    testsupport::SettableClock clock;
    engine::RunSupervisor supervisor(clock);
    EXPECT_TRUE(supervisor.RestartAfterFailure());
    EXPECT_EQ(supervisor.FailureCount(), 1);
    EXPECT_FALSE(supervisor.RestartAfterFailure());
    EXPECT_EQ(supervisor.FailureCount(), 0);  // shown: the next one is silent again
    EXPECT_TRUE(supervisor.RestartAfterFailure());
}

TEST(RunSupervisorTest, OnlyAStalledDownloadIsRestarted) {
    struct Case {
        const char* label;
        uint8_t last_code;  // 0: no record read
        uint32_t silent_ms;
        bool restart;
    } const cases[] = {
        {"progress, one tick short", engine::RecProgress, engine::kStallRestartMs - 1, false},
        {"progress, the full time", engine::RecProgress, engine::kStallRestartMs, true},
        {"merging takes as long as it takes", engine::RecMerging, 10 * engine::kStallRestartMs,
         false},
        {"totals: waiting for the first chunk", engine::RecTotals, 10 * engine::kStallRestartMs,
         false},
        {"no record yet", 0, 10 * engine::kStallRestartMs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::SettableClock clock;
        clock.SetTicks(0xFFFFF000u);  // across the wrap of the tick counter
        engine::RunSupervisor supervisor(clock);
        supervisor.BeginTick();
        if (c.last_code != 0) {
            supervisor.NoteRecord(c.last_code);
            supervisor.NoteHandled();
        }
        clock.AdvanceMs(c.silent_ms);
        supervisor.BeginTick();
        EXPECT_EQ(supervisor.StallRestartDue(), c.restart);
        // One restart per stall: the watch starts again with the new run.
        EXPECT_FALSE(supervisor.StallRestartDue());
    }
}

TEST(RunSupervisorTest, TimeSpentHandlingARecordIsNoStall) {
    testsupport::SettableClock clock;
    engine::RunSupervisor supervisor(clock);
    supervisor.BeginTick();
    supervisor.NoteRecord(engine::RecProgress);
    clock.AdvanceMs(engine::kStallRestartMs);  // a box the player took long to close
    supervisor.NoteHandled();
    EXPECT_FALSE(supervisor.StallRestartDue());
    clock.AdvanceMs(engine::kStallRestartMs);
    EXPECT_TRUE(supervisor.StallRestartDue());
}

}  // namespace
