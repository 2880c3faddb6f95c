// The run's libcurl share object with its lock callbacks over platform locks.
#include "engine/transfer_share.h"

#include <curl/curl.h>

namespace engine {
namespace {

static_assert(CURL_LOCK_DATA_LAST <= kShareLockSlots, "a lock for every kind of shared data");

void LockShared(CURL*, curl_lock_data data, curl_lock_access, void* context) {
    static_cast<TransferShare*>(context)->Acquire(static_cast<int>(data));
}

void UnlockShared(CURL*, curl_lock_data data, void* context) {
    static_cast<TransferShare*>(context)->Release(static_cast<int>(data));
}

}  // namespace

void InitTransferLibrary() {
    // Function statics are initialised under a lock, and runs never overlap anyway.
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)init;
}

TransferShare::TransferShare() {
    InitTransferLibrary();
    CURLSH* share = curl_share_init();
    if (share == nullptr) return;
    bool ready = curl_share_setopt(share, CURLSHOPT_LOCKFUNC, LockShared) == CURLSHE_OK &&
                 curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, UnlockShared) == CURLSHE_OK &&
                 curl_share_setopt(share, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
                 curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) == CURLSHE_OK &&
                 curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK;
    // A libcurl without TLS refuses to share sessions; connections and DNS still count.
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    if (!ready) {
        curl_share_cleanup(share);
        return;
    }
    share_ = share;
}

TransferShare::~TransferShare() {
    // Every easy handle of the run is gone by now, so the share is free to go;
    // it closes the connections it still keeps.
    if (share_ != nullptr) curl_share_cleanup(static_cast<CURLSH*>(share_));
}

void TransferShare::Acquire(int data) {
    if (data >= 0 && data < kShareLockSlots) locks_[data].Acquire();
}

void TransferShare::Release(int data) {
    if (data >= 0 && data < kShareLockSlots) locks_[data].Release();
}

}  // namespace engine
