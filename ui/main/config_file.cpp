// Path formation and the private-profile calls behind config_file.h.
#include "ui/main/config_file.h"

#include <windows.h>

#include <cstdio>

namespace mainwin {

// Joins the current directory and file_name with a backslash. out is emptied on each failure, so a
// caller never gets a cut path.
bool FormConfigPath(const char* file_name, char (&out)[kMaxConfigPathBytes]) {
    out[0] = '\0';
    char directory[kMaxConfigPathBytes];
    DWORD length = GetCurrentDirectoryA(sizeof directory, directory);
    // Zero is a failure; a length of the buffer or more is the size it would need.
    if (length == 0 || length >= sizeof directory) return false;
    int written = std::snprintf(out, sizeof out, "%s\\%s", directory, file_name);
    // snprintf returns the length the whole path needs. A count of sizeof out or more means the
    // terminator did not fit and the path was cut.
    if (written < 0 || static_cast<size_t>(written) >= sizeof out) {
        out[0] = '\0';
        return false;
    }
    return true;
}

int32_t ReadConfigInt(const char* file_name, const char* section, const char* key,
                      int32_t default_value) {
    char path[kMaxConfigPathBytes];
    // With no path, the profile is not read at all and default_value is the answer.
    if (!FormConfigPath(file_name, path)) return default_value;
    return static_cast<int32_t>(GetPrivateProfileIntA(section, key, default_value, path));
}

void ReadConfigString(const char* file_name, const char* section, const char* key,
                      const char* default_value, char* out, size_t out_bytes) {
    char path[kMaxConfigPathBytes];
    if (!FormConfigPath(file_name, path)) {
        // With no path the default is copied instead, cut to out_bytes when longer, so out still
        // holds a terminated string.
        std::snprintf(out, out_bytes, "%s", default_value);
        return;
    }
    GetPrivateProfileStringA(section, key, default_value, out, static_cast<DWORD>(out_bytes), path);
    // Writes the terminator into the last byte itself, so out_bytes must be at least 1.
    out[out_bytes - 1] = '\0';
}

bool WriteConfigString(const char* file_name, const char* section, const char* key,
                       const char* value) {
    char path[kMaxConfigPathBytes];
    if (!FormConfigPath(file_name, path)) return false;
    // False both when the path cannot be formed and when the profile write fails.
    return WritePrivateProfileStringA(section, key, value, path) != 0;
}

}  // namespace mainwin
