// A message sink for tests: records every box and answers at once.
#pragma once

#include <string>
#include <vector>

#include "engine/message_sink.h"
#include "platform/lock.h"

namespace testsupport {

struct ShownMessage {
    std::string text;
    std::string caption;
};

class RecordingMessageSink : public engine::MessageSink {
public:
    void Show(const char* text, const char* caption) override {
        platform::LockGuard guard(lock_);
        shown_.push_back({text, caption});
    }
    std::vector<ShownMessage> Shown() {
        platform::LockGuard guard(lock_);
        return shown_;
    }

private:
    platform::Lock lock_;
    std::vector<ShownMessage> shown_;
};

}  // namespace testsupport
