#pragma once
// The critical section: a lock that the game and audio threads share.
#include <memory>

struct TRTLCriticalSection {
  // The backend's lock object: null until initialised, and after deletion.
  struct TLock;
  std::unique_ptr<TLock, void (*)(TLock*)> Lock{nullptr, nullptr};
};

// Makes the section usable; must come before the first enter.
void InitializeCriticalSection(TRTLCriticalSection* section);
// Blocks until the calling thread holds the section. Not re-entrant.
void EnterCriticalSection(TRTLCriticalSection* section);
// Releases a section held by the calling thread.
void LeaveCriticalSection(TRTLCriticalSection* section);
// Frees the section; nobody may hold or wait on it.
void DeleteCriticalSection(TRTLCriticalSection* section);

// Holds a section for the life of a scope, released on every path.
class TCriticalSectionGuard {
 public:
  explicit TCriticalSectionGuard(TRTLCriticalSection& s) : s_(s) { EnterCriticalSection(&s_); }
  ~TCriticalSectionGuard() { LeaveCriticalSection(&s_); }
  TCriticalSectionGuard(const TCriticalSectionGuard&) = delete;
  TCriticalSectionGuard& operator=(const TCriticalSectionGuard&) = delete;

 private:
  TRTLCriticalSection& s_;
};
