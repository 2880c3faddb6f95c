// The calling thread's last system error code and its text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// GetLastError on Windows, errno on POSIX.
uint32_t LastErrorCode();
void SetLastErrorCode(uint32_t code);

// The system's text for code (FormatMessageA / strerror), without a trailing
// line break, always terminated when size > 0; returns out.
char* SystemErrorText(uint32_t code, char* out, size_t size);

// True for the codes of a file held open by another program (on Windows a
// sharing, lock or access violation; on POSIX none, where an open file never
// blocks a rename).
bool IsSharingViolation(uint32_t code);

}  // namespace platform
