// The critical section is the kernel's own.
#include "platform/lock.h"

#include "platform/win32/win_api.h"

struct TRTLCriticalSection::TLock {
  alignas(16) unsigned char Storage[w32::CriticalSectionBytes];
};

void InitializeCriticalSection(TRTLCriticalSection* section) {
  // The deleter ends the kernel's lock before freeing the bytes it lives in. DeleteCriticalSection
  // therefore needs only a reset, which does nothing on a section already deleted. The storage
  // stays at one address for the lock's whole life.
  section->Lock = {new TRTLCriticalSection::TLock, [](TRTLCriticalSection::TLock* l) {
                     w32::DeleteLock(l->Storage);
                     delete l;
                   }};
  w32::InitLock(section->Lock->Storage);
}

void EnterCriticalSection(TRTLCriticalSection* section) { w32::EnterLock(section->Lock->Storage); }

void LeaveCriticalSection(TRTLCriticalSection* section) { w32::LeaveLock(section->Lock->Storage); }

void DeleteCriticalSection(TRTLCriticalSection* section) { section->Lock.reset(); }
