// Path and name formation for the crash reports.
#include "app/dump/crash_files.h"

#include <cstdio>

namespace dump {

bool FormCrashFolder(char (&out)[kMaxCrashFolderBytes]) {
    // Cleared first, so every false return leaves out empty.
    out[0] = '\0';
    char directory[kMaxCrashFolderBytes];
    DWORD length = GetCurrentDirectoryA(sizeof directory, directory);
    // When the buffer is too small, GetCurrentDirectoryA returns the size it needs, terminator
    // included, so a length at or past the buffer size means no usable path.
    if (length == 0 || length >= sizeof directory) return false;
    // out is a reference to an array, so sizeof out is kMaxCrashFolderBytes, not a pointer's size.
    int written = std::snprintf(out, sizeof out, "%s\\%s", directory, kCrashFolderName);
    if (written < 0 || static_cast<size_t>(written) >= sizeof out) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void FormDumpStem(const SYSTEMTIME& utc, DWORD process_id, char (&out)[kMaxDumpNameBytes]) {
    // Every time field is zero-padded to a fixed width. Names of one process therefore sort by
    // time, and a process id of 4120 ends the stem in "-4120".
    std::snprintf(out, sizeof out, "%04u%02u%02u-%02u%02u%02u-%03u-%lu", utc.wYear, utc.wMonth,
                  utc.wDay, utc.wHour, utc.wMinute, utc.wSecond, utc.wMilliseconds,
                  static_cast<unsigned long>(process_id));
}

bool JoinDumpPath(const char* folder, const char* name, const char* extension,
                  char (&out)[kMaxDumpPathBytes]) {
    // The count from snprintf leaves out the terminator, so a count equal to the size means the
    // last byte was cut; a cut path is never returned.
    int written = std::snprintf(out, sizeof out, "%s\\%s%s", folder, name, extension);
    if (written < 0 || static_cast<size_t>(written) >= sizeof out) {
        out[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace dump
