// Thread over std::thread.
#include "platform/thread.h"

#include <new>
#include <system_error>
#include <thread>

namespace platform {

Thread::~Thread() { Join(); }

bool Thread::Start(Entry entry, void* context) {
    // A second Start before Join returns false rather than dropping the running thread.
    if (handle_ != nullptr) return false;
    try {
        handle_ = new std::thread(entry, context);
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void Thread::Join() {
    if (handle_ == nullptr) return;
    std::thread* thread = static_cast<std::thread*>(handle_);
    thread->join();
    delete thread;
    // Clearing handle_ turns a repeated Join, including the destructor's, into a no-op and allows
    // a new Start.
    handle_ = nullptr;
}

}  // namespace platform
