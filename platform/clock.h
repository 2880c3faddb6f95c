// Sleeping, a monotonic millisecond tick counter, and the Clock through which
// the updater reads time, so that tests can set the time instead of waiting.
#pragma once

#include <cstdint>

namespace platform {

void SleepMs(uint32_t milliseconds);

// Milliseconds since an arbitrary start; wraps like GetTickCount.
uint32_t TickMs();

// Time as the updater reads it: calendar seconds for the choice of an update
// address, millisecond ticks for countdowns and stall watchdogs. Whoever
// watches time takes a Clock; tests pass a settable one.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since 1970-01-01 00:00 UTC, as an unsigned 32-bit number.
    virtual uint32_t NowSeconds() const = 0;
    // Milliseconds since an arbitrary start; wraps like GetTickCount, so
    // compare ticks by unsigned difference only.
    virtual uint32_t TickMs() const = 0;
};

// The system's calendar time and tick counter.
class SystemClock : public Clock {
public:
    uint32_t NowSeconds() const override;
    uint32_t TickMs() const override;
};

}  // namespace platform
