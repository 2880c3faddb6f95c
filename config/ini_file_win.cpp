// The private-profile calls behind ini_file.h.
#include "config/ini_file.h"

#include <windows.h>

#include <cstdio>

namespace config {

int32_t ReadConfigInt(const char* file_name, const char* section, const char* key,
                      int32_t default_value) {
    char path[kMaxConfigPathBytes];
    // When the path does not fit, the file is not read at all and the default is returned.
    if (!FormCurrentDirPath(file_name, path, sizeof path)) return default_value;
    // The profile call returns an unsigned value; the cast gives back negative numbers, so "-5"
    // reads as -5.
    return static_cast<int32_t>(GetPrivateProfileIntA(section, key, default_value, path));
}

void ReadConfigString(const char* file_name, const char* section, const char* key,
                      const char* default_value, char* out, size_t out_bytes) {
    char path[kMaxConfigPathBytes];
    if (!FormCurrentDirPath(file_name, path, sizeof path)) {
        // snprintf cuts and terminates the default just as a read value would be.
        std::snprintf(out, out_bytes, "%s", default_value);
        return;
    }
    GetPrivateProfileStringA(section, key, default_value, out, static_cast<DWORD>(out_bytes), path);
    // Forces termination at the last byte whatever the call left there; needs out_bytes of at
    // least 1.
    out[out_bytes - 1] = '\0';
}

bool WriteConfigString(const char* file_name, const char* section, const char* key,
                       const char* value) {
    char path[kMaxConfigPathBytes];
    if (!FormCurrentDirPath(file_name, path, sizeof path)) return false;
    // A zero return from the profile call means nothing was written.
    return WritePrivateProfileStringA(section, key, value, path) != 0;
}

}  // namespace config
