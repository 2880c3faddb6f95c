// Sleep and GetTickCount.
#include "platform/clock.h"

#include <windows.h>

namespace platform {

void SleepMs(uint32_t milliseconds) { Sleep(milliseconds); }
uint32_t TickMs() { return GetTickCount(); }

}  // namespace platform
