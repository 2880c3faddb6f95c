// Where the engine's message boxes go: the player's screen, or a recorder in tests.
#pragma once

namespace engine {

// Show blocks the calling (worker) thread until the player dismisses the box,
// like an OK-only message box. Texts and captions are GBK byte strings.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Show(const char* text, const char* caption) = 0;
};

// The real one: an OK-only system message box (stderr on POSIX).
class SystemMessageSink : public MessageSink {
public:
    void Show(const char* text, const char* caption) override;
};

}  // namespace engine
