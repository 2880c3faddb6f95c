// Message boxes become lines on standard error.
#include "platform/message_box.h"

#include <cstdio>

namespace platform {

void ShowMessageBox(const char* text, const char* caption) {
    std::fprintf(stderr, "[%s] %s\n", caption, text);
}

}  // namespace platform
