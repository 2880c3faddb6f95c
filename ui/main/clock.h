// Time as the main window reads it: calendar seconds for the choice of an
// address, millisecond ticks for the countdown and the stall watchdog. The
// window takes a Clock so that tests can set the time instead of waiting.
#pragma once

#include <cstdint>

namespace mainwin {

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

}  // namespace mainwin
