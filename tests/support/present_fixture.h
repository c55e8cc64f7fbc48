#pragma once
// The main window as the presentation tests drive it: a back buffer in which every pixel
// has its own colour, and both ways a staging image can reach the window.
#include "platform/windc.h"
#include "tests/support/fixture.h"

class PresentationFixture : public FormFixture {
 protected:
  ~PresentationFixture() override { platform_testing::RefuseWindowMemory(false); }

  // Each back-buffer pixel gets its own colour, so the mapping can be checked.
  void FillPattern() {
    for (int y = 0; y < VirtualHeight; ++y) {
      for (int x = 0; x < VirtualWidth; ++x) {
        FBackBuffer->Canvas().SetPixel(x, y, static_cast<TColor>(((y + 1) << 11) | (x + 1)));
      }
    }
  }
  TColor Screen(int x, int y) const { return FScreenBuffer->Canvas().GetPixel(x, y); }
  TColor Back(int x, int y) const { return FBackBuffer->Canvas().GetPixel(x, y); }
};

// The staging image draws into the window's own memory where the window lends it, and is
// copied from storage of its own where not; every picture must be the same either way.
struct PresentPath {
  const char* name;
  bool refuseWindowMemory;
};
inline constexpr PresentPath kPresentPaths[] = {{"in the window's memory", false},
                                                {"copied", true}};
