// Critical sections over std::mutex, for every backend without a lock of its own.
#include "platform/lock.h"

#include <mutex>

struct TRTLCriticalSection::TLock {
  std::mutex Mutex;
};

void InitializeCriticalSection(TRTLCriticalSection* section) {
  section->Lock = {new TRTLCriticalSection::TLock, [](TRTLCriticalSection::TLock* l) { delete l; }};
}

void EnterCriticalSection(TRTLCriticalSection* section) { section->Lock->Mutex.lock(); }

void LeaveCriticalSection(TRTLCriticalSection* section) { section->Lock->Mutex.unlock(); }

void DeleteCriticalSection(TRTLCriticalSection* section) { section->Lock.reset(); }
