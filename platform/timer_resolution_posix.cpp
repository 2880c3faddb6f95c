// POSIX sleeps are as fine as asked: nothing to raise or give back.
#include "platform/timer_resolution.h"

namespace platform {

TimerResolutionScope::TimerResolutionScope() = default;
TimerResolutionScope::~TimerResolutionScope() = default;

}  // namespace platform
