// The unhandled-exception filter of the crash reporter: on a crash it writes a
// small minidump of this process into the crash folder and lets the process
// end with the exception code, showing nothing.
#pragma once

namespace dump {

// crash_folder must stay valid while the filter is installed.
void InstallCrashFilter(const char* crash_folder);

// Puts the earlier filter back when ours is still the current one; for an
// unload of the library while the process goes on.
void RemoveCrashFilter();

}  // namespace dump
