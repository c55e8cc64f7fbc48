#pragma once
// Windows (forms) and the application object with its idle-driven message loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

using TNotifyEvent = std::function<void(TObject* sender)>;
using TIdleEvent = std::function<void(TObject* sender, bool& done)>;
using TShiftState = std::uint32_t;  // modifier keys; not interpreted by the game
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4;
using TKeyEvent = std::function<void(TObject* sender, std::uint16_t& key, TShiftState shift)>;

constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
struct TMessage {
  std::uint32_t Msg = 0;
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};
using TMessageEvent = std::function<void(TMessage& message)>;

enum class TBorderStyle { bsSizeable, bsNone };
enum class TPosition { poDesigned, poScreenCenter };
enum class TFormStyle { fsNormal, fsStayOnTop };
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;  // what closing a modal form returns when no result was set

class TForm;
class TBitmap;

// A control drawn inside a form's client area (a picture, a text label). It registers
// with its parent form when constructed and leaves it when destroyed; the form paints its
// controls in creation order after erasing its background, and sends a click inside a
// control's bounds to the topmost such control, else to the form itself.
class TControl : public TObject {
 public:
  explicit TControl(TForm* parent);
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  TForm* Parent() const { return parent_; }
  TRect BoundsRect;  // in client pixels of the parent
  bool Visible = true;
  TNotifyEvent OnClick;
  // Draws the control onto the parent's client surface (client coordinates).
  virtual void Paint(TBitmap& surface) = 0;
  // Asks the parent to repaint.
  void Invalidate();

 private:
  TForm* parent_;
};

// A timer whose events arrive on the main thread through the message loop.
class TTimer : public TObject {
 public:
  TTimer();
  ~TTimer() override;  // stops it; no event arrives after destruction
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  // Interval in milliseconds; 0 means the timer never fires.
  void SetInterval(std::uint32_t ms);
  std::uint32_t Interval() const { return interval_; }
  // Enabling (re)starts the count from now; disabling stops it, and an event already
  // queued but not yet delivered is dropped.
  void SetEnabled(bool on);
  bool Enabled() const { return enabled_; }
  TNotifyEvent OnTimer;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::uint32_t interval_ = 1000;
  bool enabled_ = false;
};

// A top-level window. The platform window is created with the form and stays hidden
// until Show, ShowModal or the application's Run shows it.
class TForm : public TObject {
 public:
  TForm();
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  HWND Handle() const;

  // Client area in physical pixels. While minimised, the size it will have when restored.
  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientSize(int w, int h);
  void SetColor(TColor c);
  void SetDoubleBuffered(bool on);  // accepted for the toolkit's sake; no backend needs it yet
  void SetPosition(TPosition p);  // poScreenCenter centres the window when first shown
  void SetCaption(const std::string& caption);
  std::string Caption() const;
  void SetBorderStyle(TBorderStyle b);
  void SetFormStyle(TFormStyle s);
  void SetKeyPreview(bool on);  // accepted for the toolkit's sake: the form sees every key
  // Borderless fullscreen: on, the window loses its frame and covers the whole display it
  // is on; off, it gets its frame back at the size and place it had just before (maximised
  // again if it was). The client size follows, with the usual resize and paint events, so
  // the picture is scaled as for any client size. The mouse pointer is hidden while a form
  // is fullscreen, and shown again when it leaves fullscreen or is destroyed. Asking for
  // the state the form is already in does nothing. The message loop toggles the main form
  // with F11 and with Alt+Enter (see TApplication::Run). In a browser the whole page goes
  // fullscreen, the main form only, and only in answer to a key press or click; the
  // browser switches a moment later, and FullScreen reports the page's state as it is.
  void SetFullScreen(bool on);
  bool FullScreen() const;
  // The window icon: a 32-bit RGBA picture, w x h pixels, row by row (each word holds the
  // bytes R, G, B, A in memory order, as a decoded PNG lays them out). Copied at once.
  void SetIcon(const std::uint32_t* rgba, int w, int h);

  void Show();
  void Hide();
  bool Visible() const;
  // Asks the window to close (the close box's operation). Closing the application's main
  // form ends Application.Run; closing a modal form ends its ShowModal.
  void Close();
  // Shows the form and runs a nested message loop until ModalResult becomes non-zero or
  // the form is closed; hides it again and returns the modal result.
  int ShowModal();
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int r) { modalResult_ = r; }

  // Fire the create and destroy events; the application calls these around a form's life.
  void DoCreate();
  void DoDestroy();

  TNotifyEvent OnCreate, OnDestroy, OnPaint, OnResize, OnClick, OnClose;
  TKeyEvent OnKeyDown;
  TMessageEvent OnEraseBkgnd;  // WM_ERASEBKGND; a Result of 1 means the form erased itself

  // Controls placed on the form, in creation order (maintained by TControl).
  const std::vector<TControl*>& Controls() const { return controls_; }
  // Repaints the form: erase (unless the erase handler reports it did it itself), the
  // controls, then the paint event.
  void Repaint();

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  friend class TControl;
  std::unique_ptr<Impl> impl_;
  std::vector<TControl*> controls_;
  int modalResult_ = mrNone;
};

class TApplication : public TObject {
 public:
  TApplication() = default;
  ~TApplication() override;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Starts the platform's video and event services. When no display can be opened it
  // prints one line to stderr and ends the process with status 1.
  void Initialize();
  // Accepted for the toolkit's sake: every top-level window has its own taskbar entry.
  bool MainFormOnTaskBar = false;
  TIdleEvent OnIdle;

  // Constructs a form of type T into ref, runs its create event, and keeps ownership; the
  // first form created becomes the main form.
  template <class T>
  void CreateForm(T*& ref) {
    auto form = std::make_unique<T>();
    ref = form.get();
    Adopt(std::move(form));
    ref->DoCreate();
  }

  // Shows the main form and runs the message loop: one pending event per pass; when the
  // queue is empty it calls OnIdle, and loops at once if Done stayed false, else waits
  // for the next event. Returns when the main form has closed or Terminate was called,
  // after destroying the forms (their destroy events run, newest first).
  // A fresh press of F11, or of Enter with Alt held, in the main form's window toggles its
  // fullscreen state; a held key's auto-repeat does not toggle again. F11 reaches the
  // form's key event and key state as any other key does; the Enter of Alt+Enter (and its
  // repeats) reaches neither: GetAsyncKeyState reads it as up until it is released, so
  // the toggle is never also a press of Enter. (In a browser, which keeps F11 for itself,
  // Alt+Enter alone.)
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Handles every pending event without waiting, and delivers each timer due at the call
  // once (used by modal loops and tests).
  void ProcessMessages();
  // Handles one event, waiting for it when wait is true; false when none was handled.
  bool HandleMessage(bool wait);

  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
  // Runs the destroy events of all forms and frees them (Run does this on its way out).
  void DestroyForms();

 private:
  void Adopt(std::unique_ptr<TForm> form);
  std::vector<std::unique_ptr<TForm>> forms_;
  bool terminated_ = false;
};

extern TApplication Application;
