// Starting a program without a window and without waiting for it.
#pragma once

namespace platform {

// Starts the program at path (a batch file through the command interpreter
// on Windows), hidden, with the given working directory (nullptr: the
// current one). The program is never waited for. False when it could not be
// started.
bool StartProgramHidden(const char* path, const char* directory);

}  // namespace platform
