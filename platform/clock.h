// Sleeping and a monotonic millisecond tick counter.
#pragma once

#include <cstdint>

namespace platform {

void SleepMs(uint32_t milliseconds);

// Milliseconds since an arbitrary start; wraps like GetTickCount.
uint32_t TickMs();

}  // namespace platform
