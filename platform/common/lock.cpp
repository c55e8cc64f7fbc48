// Critical sections over std::mutex.
#include "platform/lock.h"

void InitializeCriticalSection(TRTLCriticalSection* section) {
  section->Mutex = std::make_unique<std::mutex>();
}

void EnterCriticalSection(TRTLCriticalSection* section) { section->Mutex->lock(); }

void LeaveCriticalSection(TRTLCriticalSection* section) { section->Mutex->unlock(); }

void DeleteCriticalSection(TRTLCriticalSection* section) { section->Mutex.reset(); }
