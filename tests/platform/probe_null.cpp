// The contract tests' probe for the null driver, and what they share on every driver.
#include "platform/forms.h"
#include "platform/null/null_driver.h"
#include "tests/platform/probe.h"

namespace contract {
namespace {

// Passes requests straight to the null driver's functions, while the pumping helpers below
// alternate message passes with one-millisecond waits on whichever probe is active.
class NullProbe final : public Probe {
 public:
  void Click(HWND window, int x, int y) override { nulldrv::Click(window, x, y); }
  void Press(HWND window, int vk, std::uint32_t shift, bool repeat) override {
    nulldrv::PressKey(window, vk, shift, repeat);
  }
  void Release(int vk) override { nulldrv::ReleaseKey(vk); }
  void Expose(HWND window) override { nulldrv::Expose(window); }
  void CloseRequest(HWND window) override { nulldrv::RequestClose(window); }
  void Quit() override { nulldrv::RequestQuit(); }
  void Wait(int ms) override { nulldrv::StepMs(ms); }
  void DisplaySize(HWND, int& width, int& height) override {
    width = 1920;
    height = 1080;
  }
  std::string SwitchAwayAndBack(HWND window) override {
    nulldrv::SetFocus(0);
    nulldrv::SetFocus(window);
    return {};
  }
};

}  // namespace

Probe& Active() {
  static NullProbe null;
  // Chosen afresh on each call, so a change of driver takes effect at once; SystemProbe is called
  // only while the null driver is inactive.
  return nulldrv::Active() ? null : SystemProbe();
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms; ++waited) {
    Application.ProcessMessages();
    if (done()) return true;
    Active().Wait(1);
  }
  // Handles what the last wait made due; with ms at 0 or below this is the only pass, and done is
  // still checked once.
  Application.ProcessMessages();
  return done();
}

void PumpFor(int ms) {
  // The condition never holds, so ms = 3 gives three waits and four passes.
  PumpUntil([] { return false; }, ms);
}

}  // namespace contract
