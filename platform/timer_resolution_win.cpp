// timeBeginPeriod(1) for the scope, and the opt-out of timer throttling for
// minimised or hidden windows (Windows 11 and later).
#include <windows.h>
#include <mmsystem.h>

#include "platform/timer_resolution.h"

namespace platform {
namespace {

constexpr UINT kResolutionMs = 1;

// SetProcessInformation exists from Windows 8 on, and the power throttling
// class only from Windows 10; the updater still starts on Windows 7, so the
// function is looked up at run time and a missing one is simply skipped.
using SetProcessInformationFn = BOOL(WINAPI*)(HANDLE, PROCESS_INFORMATION_CLASS, LPVOID, DWORD);

SetProcessInformationFn FindSetProcessInformation() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel == nullptr) return nullptr;
    return reinterpret_cast<SetProcessInformationFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetProcessInformation")));
}

// control: the throttling features this process decides itself; state: the
// ones among them it wants throttled. Both 0 give the decision back.
bool SetTimerThrottling(ULONG control, ULONG state) {
    SetProcessInformationFn set = FindSetProcessInformation();
    if (set == nullptr) return false;
    PROCESS_POWER_THROTTLING_STATE throttling{};
    throttling.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
    throttling.ControlMask = control;
    throttling.StateMask = state;
    return set(GetCurrentProcess(), ProcessPowerThrottling, &throttling, sizeof(throttling)) != 0;
}

}  // namespace

TimerResolutionScope::TimerResolutionScope() {
    // Older systems refuse the throttling class; the finer timer still holds there.
    throttling_opted_out_ = SetTimerThrottling(PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION, 0);
    raised_ = timeBeginPeriod(kResolutionMs) == TIMERR_NOERROR;
}

TimerResolutionScope::~TimerResolutionScope() {
    if (raised_) timeEndPeriod(kResolutionMs);
    if (throttling_opted_out_) SetTimerThrottling(0, 0);
}

}  // namespace platform
