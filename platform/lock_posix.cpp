// Lock over a POSIX mutex.
#include "platform/lock.h"

#include <mutex>

namespace platform {

struct Lock::Impl {
    std::mutex mutex;
};

Lock::Lock() : impl_(new Impl) {}
Lock::~Lock() { delete impl_; }

void Lock::Acquire() { impl_->mutex.lock(); }
void Lock::Release() { impl_->mutex.unlock(); }

}  // namespace platform
