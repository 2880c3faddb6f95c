// CreateProcessA with a hidden window (batch files go through cmd.exe), and
// ShellExecuteExA for programs that may ask for elevation.
#include "platform/process.h"

#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <string.h>

namespace platform {
namespace {

constexpr size_t kMaxCommandBytes = 1024;

// CreateProcess's answer for a program whose manifest or installer detection
// asks for elevation (ERROR_ELEVATION_REQUIRED, missing from older headers).
constexpr DWORD kElevationRequired = 740;

bool IsBatchFile(const char* path) {
    size_t length = strlen(path);
    if (length < 4) return false;
    const char* extension = path + length - 4;
    return _stricmp(extension, ".bat") == 0 || _stricmp(extension, ".cmd") == 0;
}

}  // namespace

bool StartProgramHidden(const char* path, const char* directory) {
    char command[kMaxCommandBytes];
    int n = IsBatchFile(path) ? snprintf(command, sizeof(command), "cmd.exe /c \"%s\"", path)
                              : snprintf(command, sizeof(command), "\"%s\"", path);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(command)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        directory, &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool StartProgramOrElevate(const char* path) {
    if (StartProgramHidden(path, nullptr)) return true;
    if (GetLastError() != kElevationRequired) return false;
    SHELLEXECUTEINFOA info;
    memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(info);
    // No error boxes of the shell's own: the caller reports the failure.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpFile = path;
    info.nShow = SW_HIDE;
    return ShellExecuteExA(&info) != FALSE;
}

}  // namespace platform
