// The contract tests' probe on Win32: events as Windows would send them. Keys are not
// offered under wine (NoInput): its GetAsyncKeyState answers a thread from its reading of
// the last 50 ms until a key is handled in the process, so a key sent through the input
// queue shows a moment late, and the keyboard is one for every program. The Win32 tests
// press real keys where they can wait for them (test_forms.cpp, test_modal_loops.cpp).
#include <array>
#include <string>

#include "tests/platform/probe.h"
#include "tests/platform/win32/probe.h"

namespace {

constexpr int VkShift = 0x10, VkControl = 0x11, VkMenu = 0x12;
constexpr std::uint32_t WmLButtonUp = 0x0202, WmSysKeyDown = 0x0104;

class Win32Probe final : public contract::Probe {
 public:
  void Click(HWND window, int x, int y) override {
    const std::intptr_t at = (static_cast<std::intptr_t>(y) << 16) | (x & 0xFFFF);
    probe::Post(window, probe::WmLButtonDown, 1, at);
    probe::Post(window, WmLButtonUp, 0, at);
  }
  void Press(HWND window, int vk, std::uint32_t shift, bool repeat) override {
    modifiers_ = {};
    const int mods[] = {VkShift, VkMenu, VkControl};
    for (int i = 0; i < 3; ++i)
      if (shift & (1u << i)) modifiers_[static_cast<std::size_t>(i)] = mods[i];
    // The thread's own key state first: the message below is handled before anything the
    // input queue brings.
    for (int m : modifiers_)
      if (m) probe::SetThreadKey(m, true);
    probe::SetThreadKey(vk, true);
    if (!repeat) {
      for (int m : modifiers_)
        if (m) probe::InjectKey(m, true);
      probe::InjectKey(vk, true);
    }
    // Alt without Ctrl makes it a system key, as the keyboard's would be.
    const bool alt = (shift & 2) != 0;
    const std::intptr_t lp = 1 | (alt ? std::intptr_t{1} << 29 : 0) | (repeat ? probe::KeyRepeatBit : 0);
    probe::Post(window, alt && !(shift & 4) ? WmSysKeyDown : probe::WmKeyDown,
                static_cast<std::uintptr_t>(vk), lp);
  }
  void Release(int vk) override {
    probe::InjectKey(vk, false);
    probe::SetThreadKey(vk, false);
    for (int m : modifiers_) {
      if (!m) continue;
      probe::InjectKey(m, false);
      probe::SetThreadKey(m, false);
    }
    modifiers_ = {};
  }
  void Expose(HWND window) override { probe::Expose(window); }
  void CloseRequest(HWND window) override { probe::Post(window, probe::WmClose, 0, 0); }
  void Quit() override { probe::PostQuit(); }
  void Wait(int ms) override { probe::Sleep(ms); }
  std::string NoInput() override {
    return "wine's key state shows a key sent through the input queue only a moment later";
  }
  void DisplaySize(HWND window, int& width, int& height) override {
    probe::MonitorSize(window, width, height);
  }

 private:
  std::array<int, 3> modifiers_{};
};

}  // namespace

namespace contract {
Probe& SystemProbe() {
  static Win32Probe probe;
  return probe;
}
}  // namespace contract
