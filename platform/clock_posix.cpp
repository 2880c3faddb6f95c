// nanosleep, the monotonic clock and the system Clock.
#include "platform/clock.h"

#include <time.h>

#include <ctime>

namespace platform {

void SleepMs(uint32_t milliseconds) {
    timespec wait{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

uint32_t TickMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// A 64-bit time_t past 2106 is taken modulo 2^32, as the address choice expects.
uint32_t SystemClock::NowSeconds() const { return static_cast<uint32_t>(std::time(nullptr)); }

uint32_t SystemClock::TickMs() const { return platform::TickMs(); }

}  // namespace platform
