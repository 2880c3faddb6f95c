// Holds the system timer at 1 ms for as long as an update run lasts, so that
// the run's short pauses last what they say.
#pragma once

namespace platform {

// On Windows a Sleep(1) otherwise lasts a whole timer tick (15.6 ms by
// default), and since Windows 11 a process whose windows are minimised or
// hidden loses a finer timer unless it opts out of that throttling; players
// minimise the updater during long downloads. The object raises the
// resolution and opts out when made, and gives both back when destroyed.
// Elsewhere the timer is already fine and the object does nothing.
// Made and destroyed on the same thread; never copied.
class TimerResolutionScope {
public:
    TimerResolutionScope();
    ~TimerResolutionScope();
    TimerResolutionScope(const TimerResolutionScope&) = delete;
    TimerResolutionScope& operator=(const TimerResolutionScope&) = delete;

    // True while the finer resolution is held (always false off Windows).
    bool Raised() const { return raised_; }

private:
    bool raised_ = false;
    // Read by the Windows implementation only.
    [[maybe_unused]] bool throttling_opted_out_ = false;
};

}  // namespace platform
