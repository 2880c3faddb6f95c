// Where the crash reporter keeps its reports and how they are named: one
// minidump per crash in the folder "crashes" of the game directory, named by
// UTC time to the millisecond and process id so that two crashes never share
// a name. A dump is written as "<name>.tmp" and renamed to "<name>.dmp" once
// complete, so the uploader never sends half a file.
#pragma once

#include <windows.h>

#include <cstddef>

namespace dump {

// The crash-report address, terminator included (the caller's buffer size).
constexpr size_t kMaxAddressBytes = 1024;

constexpr char kCrashFolderName[] = "crashes";
constexpr char kDumpExtension[] = ".dmp";
constexpr char kPartialExtension[] = ".tmp";

// "YYYYMMDD-HHMMSS-mmm-<pid>" plus an extension, terminator included.
constexpr size_t kMaxDumpNameBytes = 40;
// Every path the reporter opens stays within the plain Win32 path limit.
constexpr size_t kMaxDumpPathBytes = MAX_PATH;
// The folder path leaves room for "\" and the longest name.
constexpr size_t kMaxCrashFolderBytes = kMaxDumpPathBytes - kMaxDumpNameBytes;

// Writes "<current directory>\crashes" into out; false (out empty) when the
// current directory cannot be read or the path would leave no room for names.
bool FormCrashFolder(char (&out)[kMaxCrashFolderBytes]);

// "YYYYMMDD-HHMMSS-mmm-<pid>" of the given UTC time, without extension.
void FormDumpStem(const SYSTEMTIME& utc, DWORD process_id, char (&out)[kMaxDumpNameBytes]);

// "<folder>\<name><extension>"; false when it does not fit.
bool JoinDumpPath(const char* folder, const char* name, const char* extension,
                  char (&out)[kMaxDumpPathBytes]);

}  // namespace dump
