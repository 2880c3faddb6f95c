// errno and strerror.
#include "platform/system_error.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

namespace platform {

uint32_t LastErrorCode() { return static_cast<uint32_t>(errno); }

void SetLastErrorCode(uint32_t code) { errno = static_cast<int>(code); }

// With size 0, out is returned untouched.
char* SystemErrorText(uint32_t code, char* out, size_t size) {
    if (size == 0) return out;
    snprintf(out, size, "%s", strerror(static_cast<int>(code)));
    return out;
}

// Always false, as an open file does not stop rename or unlink on POSIX.
bool IsSharingViolation(uint32_t) { return false; }

}  // namespace platform
