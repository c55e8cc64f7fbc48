// Critical sections over std::mutex, for every backend without a lock of its own.
#include "platform/lock.h"

#include <memory>
#include <mutex>

struct TRTLCriticalSection::TLock {
  std::mutex Mutex;
};

namespace {
void FreeLock(TRTLCriticalSection::TLock* lock) { std::unique_ptr<TRTLCriticalSection::TLock> owned(lock); }
}  // namespace

void InitializeCriticalSection(TRTLCriticalSection* section) {
  section->Lock = {std::make_unique<TRTLCriticalSection::TLock>().release(), FreeLock};
}

void EnterCriticalSection(TRTLCriticalSection* section) { section->Lock->Mutex.lock(); }

void LeaveCriticalSection(TRTLCriticalSection* section) { section->Lock->Mutex.unlock(); }

void DeleteCriticalSection(TRTLCriticalSection* section) { section->Lock.reset(); }
