// The worker's thread: RunLock around Run, and a start that waits for it.
#include "engine/worker_thread.h"

#include "platform/clock.h"

namespace engine {

platform::Lock& RunLock() {
    static platform::Lock lock;
    return lock;
}

WorkerThread::~WorkerThread() { thread_.Join(); }

int32_t WorkerThread::Start() {
    StopFlag.store(0, std::memory_order_relaxed);
    holds_lock_.store(false);
    if (!thread_.Start(ThreadMain, this)) return -1;
    // Until the run holds RunLock, an owner taking RunLock would not wait
    // for it and could destroy the worker under the starting thread.
    while (!holds_lock_.load()) platform::SleepMs(1);
    return 0;
}

void WorkerThread::ThreadMain(void* self) {
    WorkerThread* worker = static_cast<WorkerThread*>(self);
    platform::LockGuard guard(RunLock());
    worker->holds_lock_.store(true);
    worker->Run();
}

}  // namespace engine
