// The application object and its message loop over the thread's Win32 message queue.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/forms.h"
#include "platform/win32/win32_internal.h"

TApplication Application;

void TApplication::Initialize() {
  std::string error;
  if (!w32::StartUp(error)) {
    std::fprintf(stderr, "kalvern: cannot open a display (%s)\n", error.c_str());
    std::exit(1);
  }
}

TApplication::~TApplication() = default;

void TApplication::Adopt(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

bool TApplication::HandleMessage(bool wait) {
  bool quit = false;
  // HandleMessage hands back only whether a message was handled. The quit signal comes separately
  // and ends up in terminated_, so ProcessMessages can drain the queue while Run still learns that
  // it must stop.
  const bool handled = w32::PumpOne(wait, quit);
  if (quit) Terminate();
  return handled;
}

void TApplication::ProcessMessages() {
  while (HandleMessage(false)) {
  }
}

void TApplication::Run() {
  if (TForm* main = MainForm()) {
    main->Show();
    while (!terminated_) {
      if (HandleMessage(false)) continue;
      // Starts true, so a program without OnIdle blocks for its next message. A handler that
      // clears it keeps the loop turning without a wait.
      bool done = true;
      if (OnIdle) OnIdle(this, done);
      // OnIdle may itself call Terminate, and waiting then could block with nothing left to wake
      // the loop.
      if (done && !terminated_) HandleMessage(true);
    }
  }
  DestroyForms();
  // Ready to run again: the tests run several loops in one process.
  terminated_ = false;
}

void TApplication::Terminate() { terminated_ = true; }

void TApplication::DestroyForms() {
  // Each form gets DoDestroy, newest first, while the whole list is still alive, so a handler can
  // still reach the other forms.
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) (*it)->DoDestroy();
  while (!forms_.empty()) {
    std::unique_ptr<TForm> last = std::move(forms_.back());
    forms_.pop_back();
    last.reset();
  }
}
