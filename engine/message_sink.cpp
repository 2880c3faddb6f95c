// The system message sink forwards to the platform's message box.
#include "engine/message_sink.h"

#include "platform/message_box.h"

namespace engine {

void SystemMessageSink::Show(const char* text, const char* caption) {
    platform::ShowMessageBox(text, caption);
}

}  // namespace engine
