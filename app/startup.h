// The process entry's whole run on the main thread, in a fixed order: refuse
// to run beside the game, hook up the crash reporter, let one updater run
// (bringing a running one's window to the front), set up COM, the common
// controls and the control host, ask for the edition and hand over to it,
// take the account and password from the command line (RunType 1), run the
// main window, and release everything in a fixed order.
//
// Exit codes: 0 the game runs, or another updater's window was brought to
// the front; -1 the edition dialog ended with -1; r the chosen edition r is
// incomplete; 1 handed over to an edition, or RunType 1 without an account
// and password; otherwise the main window's result (ui/main/main_dialog.h).
#pragma once

#include <cstdint>

namespace app {

// The named markers that coordinate processes.
constexpr char kGameSemaphore[] = "ZELMORIA{B732B570-F9D9-4669-8D2D-7A7DFCBC4EAD}";
constexpr char kInstanceSemaphore[] = "ZELMORIA{6E90B9BA-A024-48e2-8E24-C3088E0E9942}";

constexpr int32_t kExitGameRuns = 0;
constexpr int32_t kExitOtherInstance = 0;
constexpr int32_t kExitEditionCancelled = -1;
constexpr int32_t kExitHandedOver = 1;
constexpr int32_t kExitUsage = 1;

// arguments: the command line without the program name (command_line.h).
int32_t RunUpdater(const char* arguments);

}  // namespace app
