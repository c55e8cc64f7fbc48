#pragma once
// What the files of the toolkit (platform/common, over platform/driver.h) share: the
// portable state of a form, the registry of live forms, and the timer list the message
// loop services. Nothing here names a system.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/driver.h"
#include "platform/forms.h"
#include "platform/graphics.h"

// A form's state, the same on every backend, and the events its window reports.
struct TForm::Impl final : drv::WindowEvents {
  explicit Impl(TForm& f) : form(f) {}

  TForm& form;
  drv::Window window = 0;
  TColor color = 0xF0F0F0;  // the desktop's face colour until a form sets its own
  TPosition position = TPosition::poDesigned;
  bool shownOnce = false;
  bool inModal = false;
  bool borderless = false, topmost = false;
  std::string caption;
  // Erase and control painting go here before reaching the window; made on first need.
  std::unique_ptr<TBitmap> surface;
  // Pieces of a copy whose source and window places differ are put in place here first
  // (the driver presents a rectangle from the same place of its source); made on need.
  std::unique_ptr<TBitmap> staging;

  // The window's memory as lent to one bitmap at a time (SizeBitmapForWindow).
  struct Lender final : TPixelLender {
    TBitmap* borrower = nullptr;
    void Returned(TBitmap& b) override {
      if (borrower == &b) borrower = nullptr;
    }
  } lender;
  // The window's content was lost: the next copy shows the whole client area.
  bool exposed = false;

  // Takes the lent memory back from its borrower.
  void Reclaim() {
    if (TBitmap* b = lender.borrower) {
      lender.borrower = nullptr;
      b->Reclaim();
    }
  }

  void Paint() override;
  void Resized(int w, int h) override;
  void CloseRequested() override;
  void KeyDown(int vk, std::uint32_t shift, bool repeat) override;
  void Click(int x, int y) override;
  void PixelsRevoked() override { Reclaim(); }
};

namespace platcommon {

// Live forms, so that a handle finds its form, and a window whose form is gone nothing.
void RegisterForm(TForm* form);
void UnregisterForm(TForm* form);
TForm::Impl* FormForWindow(HWND window);

// Timers: delivers the event of the running timer due earliest, if one is due (by the
// driver clock's reading dueBy, when that is given); true when one was. NextTimerDue gives
// the driver clock's reading when the next is due, or -1.
bool DeliverDueTimer(std::int64_t dueBy = -1);
std::int64_t NextTimerDue();

// Counts a modal loop as a loop the process may end inside (see TApplication::Initialize).
void EnterLoop();
void LeaveLoop();

// The fullscreen toggle: a fresh press (not an auto-repeat) of F11, or of Enter with Alt.
bool IsFullScreenToggle(int vk, std::uint32_t shift, bool repeat);
// A key's down event reached a window. Enter or Space with Alt is a chord of the system's
// (the fullscreen toggle, the window menu): GetAsyncKeyState reads that key as up until it
// is released or pressed again plainly. Any other fresh press in the main window is kept
// until GetAsyncKeyState next reads the key, which then reads it as down even if it is up
// again by then, unless the keyboard focus moves first (the driver's FocusMoves).
void KeyWentDown(int vk, std::uint32_t shift, bool repeat, bool mainWindow);
// Drops the presses not yet read.
void ForgetPresses();

// A copy to the window has been shown: the end, so far, of this frame for the frame
// wait's measure (frame_wait.cpp), whose rate follows this window's display.
void FramePresented(HWND window);

}  // namespace platcommon
