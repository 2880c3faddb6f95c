// One libcurl share object for all transfers of a run: the files of a release
// reuse one connection per server, one DNS answer and one TLS session, while
// each transfer keeps its own easy handle.
//
// Thread contract: made and destroyed by the run on the worker thread, after
// or before every transfer that uses it. libcurl calls the lock callbacks from
// whichever thread performs a transfer; each kind of shared data has its own
// platform lock.
#pragma once

#include "platform/lock.h"

namespace engine {

// Kinds of data libcurl may ask to lock (curl_lock_data values below
// CURL_LOCK_DATA_LAST); transfer_share.cpp checks the figure.
constexpr int kShareLockSlots = 8;

class TransferShare {
public:
    TransferShare();
    ~TransferShare();
    TransferShare(const TransferShare&) = delete;
    TransferShare& operator=(const TransferShare&) = delete;

    // The CURLSH handle for CURLOPT_SHARE, or null when libcurl could not make
    // one; transfers then go without sharing, as before.
    void* Handle() const { return share_; }

    // Called by libcurl only.
    void Acquire(int data);
    void Release(int data);

private:
    platform::Lock locks_[kShareLockSlots];
    void* share_ = nullptr;
};

// curl_global_init, once per process, before the first easy or share handle.
void InitTransferLibrary();

}  // namespace engine
