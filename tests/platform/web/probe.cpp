// The contract tests' probe for the web driver under node: events are posted to the
// driver's queue as the page's callbacks post them, and time passes in real time.
#include "platform/common/toolkit.h"
#include "platform/web/web_driver.h"
#include "tests/platform/probe.h"

namespace {

drv::Window WindowOf(HWND form) {
  const TForm::Impl* f = platcommon::FormForWindow(form);
  return f ? f->window : 0;
}

class WebProbe final : public contract::Probe {
 public:
  void Click(HWND window, int x, int y) override {
    webplat::PostEvent({webplat::EventKind::Click, WindowOf(window), x, y});
  }
  void Press(HWND window, int vk, std::uint32_t shift, bool repeat) override {
    webplat::SetKeyState(vk, true, repeat);
    webplat::PostEvent({webplat::EventKind::Key, WindowOf(window), vk, static_cast<int>(shift), repeat});
  }
  void Release(int vk) override { webplat::SetKeyState(vk, false, false); }
  void Expose(HWND window) override { drv::SystemDriver().Invalidate(WindowOf(window)); }
  void CloseRequest(HWND window) override {
    webplat::PostEvent({webplat::EventKind::Close, WindowOf(window)});
  }
  void Quit() override { webplat::PostEvent({webplat::EventKind::Quit, 0}); }
  void Wait(int ms) override { drv::SystemDriver().SleepMs(static_cast<std::uint32_t>(ms)); }
  void DisplaySize(HWND, int& width, int& height) override { width = height = 0; }
  std::string NoFullScreen() override { return "a page alone goes fullscreen, and node has none"; }
  // The page's blur and focus events, as a switch to another tab and back sends them.
  std::string SwitchAwayAndBack(HWND) override {
    webplat::PageFocusChanged(true, false);
    webplat::PageFocusChanged(false, true);
    return {};
  }
};

}  // namespace

namespace contract {
Probe& SystemProbe() {
  static WebProbe probe;
  return probe;
}
}  // namespace contract
