// MessageBoxA with no owner window, as the worker thread has none.
#include "platform/message_box.h"

#include <windows.h>

namespace platform {

void ShowMessageBox(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK);
}

}  // namespace platform
