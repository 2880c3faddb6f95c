// WorkerThread: one run on a thread of its own, and RunLock, the process-wide
// lock that a run holds from its first step to its last.
//
// Thread contract:
// - The owner (window or command-line tool) calls Start once, on a thread
//   that does not hold RunLock; Start returns once the new thread holds
//   RunLock, so from then on RunLock waits for the end of the run.
// - The owner may set StopFlag to 1 at any time to ask the run to stop; the
//   run clears it when it starts and sets it itself when it ends the updater
//   on purpose (see UpdateWorker).
// - Before destroying a worker the owner sets StopFlag and takes RunLock (and
//   releases it after the destruction); the destructor then joins the thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/lock.h"
#include "platform/thread.h"

namespace engine {

// The one lock of the process that a run holds for its whole length.
platform::Lock& RunLock();

class WorkerThread {
public:
    WorkerThread() = default;
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Clears StopFlag and runs Run on a new thread under RunLock. 0 on
    // success, -1 when no thread could be created (or Start was called twice).
    int32_t Start();

    // 0: the run may go on. 1: the owner asks it to stop, or the run ended
    // itself after starting a program that replaces the updater.
    std::atomic<uint8_t> StopFlag{0};

protected:
    // The run; the base version does nothing.
    virtual void Run() {}

private:
    static void ThreadMain(void* self);

    platform::Thread thread_;
    std::atomic<bool> holds_lock_{false};
};

}  // namespace engine
