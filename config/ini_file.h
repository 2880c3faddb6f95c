// The game directory's INI files, read and written one key at a time through
// the private-profile services (ini_file_win.cpp); elsewhere read by the same
// rules (ini_file_posix.cpp).
//
// Every call forms the file's path anew as "<current directory>\<file name>"
// (config/current_directory.h), so the files always follow the process's
// working directory (the game directory), never the executable's. When the
// path does not fit kMaxConfigPathBytes there is no path: reads return their
// defaults and writes do nothing. A bare file name is never handed on,
// because the profile services would then use the Windows directory instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/current_directory.h"

namespace config {

constexpr char kUpdateConfigFile[] = "updatecfg.ini";
constexpr char kSwitchFile[] = "switch.ini";

// A missing file, section or key gives default_value; the text is decimal and
// may be negative.
int32_t ReadConfigInt(const char* file_name, const char* section, const char* key,
                      int32_t default_value);

// Copies the value (or default_value) into out, which holds out_bytes (at
// least 1): a longer value is cut to out_bytes - 1 bytes and always terminated.
void ReadConfigString(const char* file_name, const char* section, const char* key,
                      const char* default_value, char* out, size_t out_bytes);

// Creates the file and the section when missing; false when nothing was
// written. Windows build only: its dialogs are the only writers.
bool WriteConfigString(const char* file_name, const char* section, const char* key,
                       const char* value);

}  // namespace config
