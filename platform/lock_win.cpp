// Lock over a Win32 critical section.
#include "platform/lock.h"

#include <windows.h>

namespace platform {

struct Lock::Impl {
    CRITICAL_SECTION section;
};

// The Impl is allocated so that windows.h stays out of the header.
Lock::Lock() : impl_(new Impl) { InitializeCriticalSection(&impl_->section); }

// The section is deleted before its Impl is freed, so no thread may hold it or wait on it then.
Lock::~Lock() {
    DeleteCriticalSection(&impl_->section);
    delete impl_;
}

void Lock::Acquire() { EnterCriticalSection(&impl_->section); }
void Lock::Release() { LeaveCriticalSection(&impl_->section); }

}  // namespace platform
