// SystemClock: the C library's calendar time and the platform's tick counter.
#include "ui/main/clock.h"

#include <ctime>

#include "platform/clock.h"

namespace mainwin {

uint32_t SystemClock::NowSeconds() const {
    // A 64-bit time_t past 2106 is taken modulo 2^32, as the address choice expects.
    return static_cast<uint32_t>(std::time(nullptr));
}

uint32_t SystemClock::TickMs() const { return platform::TickMs(); }

}  // namespace mainwin
