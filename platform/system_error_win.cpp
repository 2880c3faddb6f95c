// GetLastError and FormatMessageA.
#include "platform/system_error.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

namespace platform {

uint32_t LastErrorCode() { return GetLastError(); }

void SetLastErrorCode(uint32_t code) { SetLastError(code); }

// System messages end in "\r\n", and the loop strips every trailing CR and LF. When no text
// exists, out gets "error " and the number, for example "error 5".
char* SystemErrorText(uint32_t code, char* out, size_t size) {
    if (size == 0) return out;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, out, static_cast<DWORD>(size), nullptr);
    if (n == 0) {
        snprintf(out, size, "error %lu", static_cast<unsigned long>(code));
        return out;
    }
    // Forces termination whatever FormatMessageA wrote.
    out[size - 1] = '\0';
    size_t length = strlen(out);
    while (length > 0 && (out[length - 1] == '\n' || out[length - 1] == '\r')) out[--length] = '\0';
    return out;
}

// Access denied counts along with the sharing and lock codes, so any refused file is reported the
// same way.
bool IsSharingViolation(uint32_t code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
           code == ERROR_ACCESS_DENIED;
}

}  // namespace platform
