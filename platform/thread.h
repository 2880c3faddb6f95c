// One OS thread running a plain function; joined explicitly by its owner.
#pragma once

namespace platform {

class Thread {
public:
    using Entry = void (*)(void* context);

    Thread() = default;
    ~Thread();  // joins a thread still running
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts entry(context) on a new thread; false when the OS refuses one.
    bool Start(Entry entry, void* context);
    // Waits for the thread to end; does nothing when none was started.
    void Join();

private:
    void* handle_ = nullptr;
};

}  // namespace platform
