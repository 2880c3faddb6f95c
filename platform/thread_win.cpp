// Thread over CreateThread.
#include "platform/thread.h"

#include <windows.h>

namespace platform {
namespace {

// Allocated on the heap so it outlives Start. The new thread copies it and frees it.
struct StartData {
    Thread::Entry entry;
    void* context;
};

DWORD WINAPI ThreadMain(LPVOID param) {
    // The block is copied before it is deleted, so entry and context stay usable afterwards. From
    // here on this thread owns the block.
    StartData data = *static_cast<StartData*>(param);
    delete static_cast<StartData*>(param);
    data.entry(data.context);
    return 0;
}

}  // namespace

Thread::~Thread() { Join(); }

bool Thread::Start(Entry entry, void* context) {
    if (handle_ != nullptr) return false;
    StartData* data = new StartData{entry, context};
    HANDLE handle = CreateThread(nullptr, 0, ThreadMain, data, 0, nullptr);
    if (handle == nullptr) {
        // When creation fails, no thread will ever read the block, so Start frees it itself.
        delete data;
        return false;
    }
    handle_ = handle;
    return true;
}

void Thread::Join() {
    if (handle_ == nullptr) return;
    // The wait has no time limit, so Join blocks until entry returns. Clearing handle_ afterwards
    // lets Join run again harmlessly.
    WaitForSingleObject(static_cast<HANDLE>(handle_), INFINITE);
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

}  // namespace platform
