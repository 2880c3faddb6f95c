// Sleep, GetTickCount and the system Clock.
#include "platform/clock.h"

#include <windows.h>

#include <ctime>

namespace platform {

void SleepMs(uint32_t milliseconds) { Sleep(milliseconds); }
uint32_t TickMs() { return GetTickCount(); }

// A 64-bit time_t past 2106 is taken modulo 2^32, as the address choice expects.
uint32_t SystemClock::NowSeconds() const { return static_cast<uint32_t>(std::time(nullptr)); }

uint32_t SystemClock::TickMs() const { return platform::TickMs(); }

}  // namespace platform
