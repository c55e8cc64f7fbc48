#pragma once
// Glue shared by the Win32 backend files that implement the platform headers (never by
// the win_*.cpp files, which see <windows.h> instead).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/common/pacing.h"
#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/win32/win_api.h"

// The Win32 side of a form: its window, and the window's events turned into the form's.
struct TForm::Impl final : w32::WindowEvents {
  explicit Impl(TForm& f) : form(f) {}

  TForm& form;
  std::uintptr_t window = 0;  // the HWND's value
  TColor color = 0xF0F0F0;    // the desktop's face colour until a form sets its own
  bool doubleBuffered = false;
  TPosition position = TPosition::poDesigned;
  bool shownOnce = false;
  bool keyPreview = false;
  bool inModal = false;
  // What the form's erase handler answered at the last WM_ERASEBKGND.
  bool erasedByForm = false;
  std::string caption;
  // Erase and control painting go here before reaching the window; made on first need.
  std::unique_ptr<TBitmap> surface;

  // The window's memory: a DIB section of the client size that one bitmap at a time
  // draws into (SizeBitmapForWindow) and BitBlt shows from.
  struct DibLender final : TPixelLender {
    TBitmap* borrower = nullptr;
    void Returned(TBitmap& b) override {
      if (borrower == &b) borrower = nullptr;
    }
  } lender;
  std::uintptr_t dib = 0;
  std::uint32_t* dibBits = nullptr;
  int dibW = 0, dibH = 0;
  // The window's content was lost (WM_PAINT): the next copy shows the whole client area.
  bool exposed = false;
  platcommon::PresentPacer pacer;

  // Takes the memory back from its borrower, and frees it.
  void FreeWindowMemory() {
    if (TBitmap* b = lender.borrower) {
      lender.borrower = nullptr;
      b->Reclaim();
    }
    w32::FreeDib(dib);
    dib = 0;
    dibBits = nullptr;
    dibW = dibH = 0;
  }

  // Background (unless erased), controls, the copy to the window, then the paint event.
  void Compose(bool erased);

  bool EraseBackground() override;
  void Paint() override;
  void Resized(int w, int h) override;
  void CloseRequested() override;
  void KeyDown(std::uint16_t vk, std::uint32_t shift, bool repeat) override;
  void Click(int x, int y) override;
};
