#pragma once
// The Win32 driver, whose methods the win_*.cpp files define, each beside the system calls
// of its part: win_kernel.cpp the clock, sleep, path and resources; win_window.cpp StartUp,
// windows, the event pump, keys and focus; win_pad.cpp the pads; win_audio.cpp sound;
// win_text.cpp and win_picture.cpp text and pictures. Contracts: platform/driver.h.
#include <string>
#include <string_view>

#include "platform/driver.h"

namespace w32 {

class Win32Driver final : public drv::Driver {
 public:
#include "platform/driver_slots.inl"
  bool FramesByWait() override { return false; }
  void WaitFrame() override {}
};

// UTF-8 to UTF-16 and back (invalid sequences become U+FFFD).
std::wstring Widen(std::string_view utf8);
std::string Narrow(const wchar_t* utf16, int length);

}  // namespace w32
