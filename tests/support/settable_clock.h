// A Clock for tests: time stands still until the test sets or advances it,
// so countdowns and stall watchdogs run without waiting.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace testsupport {

class SettableClock : public platform::Clock {
public:
    uint32_t NowSeconds() const override { return seconds_; }
    uint32_t TickMs() const override { return ticks_; }

    void SetSeconds(uint32_t seconds) { seconds_ = seconds; }
    void SetTicks(uint32_t ticks) { ticks_ = ticks; }
    // Moves both: the tick counter wraps as the real one does.
    void AdvanceMs(uint32_t milliseconds) {
        ticks_ += milliseconds;
        elapsed_ms_ += milliseconds;
        seconds_ += elapsed_ms_ / 1000;
        elapsed_ms_ %= 1000;
    }

private:
    uint32_t seconds_ = 0;
    uint32_t ticks_ = 0;
    uint32_t elapsed_ms_ = 0;  // below one second, not yet in seconds_
};

}  // namespace testsupport
