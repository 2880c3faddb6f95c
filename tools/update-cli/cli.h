// update-cli: one update run of the engine in a game folder, without a
// window: the window's status texts, a progress bar on a terminal, Ctrl+C
// as a stop request, and an exit code for each way a run can end.
#pragma once

#include <cstdio>

#include "platform/clock.h"

namespace updatecli {

// Exit codes, one per end state of the main window.
constexpr int kExitComplete = 0;      // every entry applied ("升级完成")
constexpr int kExitStartFailed = 1;   // the game folder or the worker's thread could not be had
constexpr int kExitUsage = 2;         // a bad command line
constexpr int kExitNoConnection = 3;  // no address delivered version.ini
constexpr int kExitTransferFailed =
    4;  // a file could not be downloaded, after one silent retry of the run
constexpr int kExitMergeFailed = 5;     // a pack could not be merged into data\update.pak
constexpr int kExitFileFailed = 6;      // a file in the game folder could not be written or read
constexpr int kExitManualDownload = 7;  // the server asks for a manual download (address printed)
constexpr int kExitHandedOver = 8;      // a program or the self-replacement script was started
constexpr int kExitStopped = 130;       // stopped by Ctrl+C (or RequestStop)

// How often the records are read, as the window's progress timer.
constexpr unsigned kTickMs = 100;

// Runs the command line argv[1..] (argv[0] is the program): status texts to
// out, messages and details to err. Returns the exit code. The current
// directory is restored before it returns.
int RunUpdateCli(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

// The same with the stall watchdog and the pacing of plain progress lines
// reading ticks from clock instead of the system's (tests pass their own).
int RunUpdateCliWithClock(int argc, const char* const* argv, std::FILE* out, std::FILE* err,
                          const platform::Clock& clock);

// Asks a run in progress to stop; safe from a signal handler and from any
// thread. Cleared when RunUpdateCli starts.
void RequestStop();

}  // namespace updatecli
