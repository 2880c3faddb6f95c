// Starting a program without a window and without waiting for it.
#pragma once

namespace platform {

// Starts the program at path (a batch file through the command interpreter
// on Windows), hidden, with the given working directory (nullptr: the
// current one). The program is never waited for. False when it could not be
// started.
bool StartProgramHidden(const char* path, const char* directory);

// Starts the program at path like StartProgramHidden; on Windows a program
// that asks for elevation (installer detection gives that to 32-bit
// programs named *setup*, *patch*, *update*), which CreateProcess refuses,
// is started through ShellExecuteEx so the system's prompt appears; on
// POSIX the owner may execute the file first. False, with the system error
// code current, when the program did not start.
bool StartProgramOrElevate(const char* path);

}  // namespace platform
