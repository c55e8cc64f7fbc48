// Forms and the controls on them, over the driver's windows. Main thread only.
#include "platform/forms.h"

#include <algorithm>
#include <memory>

#include "platform/common/toolkit.h"
#include "platform/keyboard.h"
#include "platform/windc.h"

// ---- window events -----------------------------------------------------------------------

void TForm::Impl::Paint() {
  exposed = true;
  form.Repaint();
}

void TForm::Impl::Resized(int /*w*/, int /*h*/) {
  if (form.OnResize) form.OnResize(&form);
}

void TForm::Impl::CloseRequested() { form.Close(); }

void TForm::Impl::KeyDown(int vk, std::uint32_t shift, bool repeat) {
  const bool main = Application.MainForm() == &form;
  if (main && platcommon::IsFullScreenToggle(vk, shift, repeat)) form.SetFullScreen(!form.FullScreen());
  platcommon::KeyWentDown(vk, shift, repeat, main);
  // Alt+Enter is the toggle and nothing else: its Enter, and that Enter's repeats, reach
  // neither the key event nor the key state.
  if (main && vk == VK_RETURN && (shift & ssAlt) != 0) return;
  if (!form.OnKeyDown) return;
  auto key = static_cast<std::uint16_t>(vk);
  form.OnKeyDown(&form, key, static_cast<TShiftState>(shift & (ssShift | ssAlt | ssCtrl)));
}

void TForm::Impl::Click(int x, int y) {
  const auto& controls = form.Controls();
  // Later controls lie on top of earlier ones.
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    TControl* c = *it;
    const TRect& r = c->BoundsRect;
    if (c->Visible && x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) {
      if (c->OnClick) c->OnClick(c);
      return;
    }
  }
  if (form.OnClick) form.OnClick(&form);
}

namespace platcommon {
bool IsFullScreenToggle(int vk, std::uint32_t shift, bool repeat) {
  constexpr int VkF11 = 0x7A;
  return !repeat && (vk == VkF11 || (vk == VK_RETURN && (shift & ssAlt) != 0));
}
}  // namespace platcommon

// ---- forms -------------------------------------------------------------------------------

TForm::TForm() : impl_(std::make_unique<Impl>(*this)) {
  impl_->window = drv::Active().OpenWindow(impl_.get());
  platcommon::RegisterForm(this);
}

TForm::~TForm() {
  platcommon::UnregisterForm(this);
  // A press left unread belongs to a window that is going: the next window does not see it.
  platcommon::ForgetPresses();
  impl_->Reclaim();
  if (impl_->window != 0) drv::Active().CloseWindow(impl_->window);
}

HWND TForm::Handle() const { return impl_->window; }

int TForm::ClientWidth() const {
  int w = 0, h = 0;
  return impl_->window && drv::Active().ClientSize(impl_->window, w, h) ? w : 0;
}

int TForm::ClientHeight() const {
  int w = 0, h = 0;
  return impl_->window && drv::Active().ClientSize(impl_->window, w, h) ? h : 0;
}

void TForm::SetClientSize(int w, int h) {
  if (w <= 0 || h <= 0 || impl_->window == 0) return;
  drv::Active().SetClientSize(impl_->window, w, h);
}

void TForm::SetColor(TColor c) { impl_->color = c; }

// Frames are presented whole by BitBlt; there is no second buffer to switch.
void TForm::SetDoubleBuffered(bool /*on*/) {}

void TForm::SetPosition(TPosition p) {
  impl_->position = p;
  if (p == TPosition::poScreenCenter && Visible()) drv::Active().Centre(impl_->window);
}

void TForm::SetCaption(const std::string& caption) {
  impl_->caption = caption;
  if (impl_->window) drv::Active().SetCaption(impl_->window, caption);
}

std::string TForm::Caption() const { return impl_->caption; }

void TForm::SetBorderStyle(TBorderStyle b) {
  impl_->borderless = b == TBorderStyle::bsNone;
  if (impl_->window) drv::Active().SetStyle(impl_->window, impl_->borderless, impl_->topmost);
}

void TForm::SetFormStyle(TFormStyle s) {
  impl_->topmost = s == TFormStyle::fsStayOnTop;
  if (impl_->window) drv::Active().SetStyle(impl_->window, impl_->borderless, impl_->topmost);
}

// Key events always reach the form: no control here takes the keyboard, so previewing
// changes nothing about who sees a key.
void TForm::SetKeyPreview(bool /*on*/) {}

void TForm::SetFullScreen(bool on) {
  if (impl_->window == 0 || on == FullScreen()) return;
  drv::Active().SetFullScreen(impl_->window, on);
}

bool TForm::FullScreen() const {
  return impl_->window != 0 && drv::Active().IsFullScreen(impl_->window);
}

void TForm::SetIcon(const std::uint32_t* rgba, int w, int h) {
  if (impl_->window && rgba && w > 0 && h > 0) drv::Active().SetIcon(impl_->window, rgba, w, h);
}

void TForm::Show() {
  if (impl_->window == 0) return;
  if (!impl_->shownOnce) {
    impl_->shownOnce = true;
    if (impl_->position == TPosition::poScreenCenter) drv::Active().Centre(impl_->window);
  }
  drv::Active().ShowWindow(impl_->window, true);
}

void TForm::Hide() {
  if (impl_->window) drv::Active().ShowWindow(impl_->window, false);
}

bool TForm::Visible() const {
  return impl_->window != 0 && drv::Active().WindowVisible(impl_->window);
}

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

// Close: OnClose first; a modal form then ends its loop with mrCancel (unless a result is
// set already), the main form ends the application after the loop's current pass, any
// other form hides.
void TForm::Close() {
  TForm& form = *this;
  const bool inModal = impl_->inModal;
  if (form.OnClose) form.OnClose(&form);
  if (inModal) {
    if (form.ModalResult() == mrNone) form.SetModalResult(mrCancel);
  } else if (Application.MainForm() == &form) {
    // The loop finishes its current pass first, so a frame that closes still completes.
    Application.Terminate();
  } else {
    form.Hide();
  }
}

// Shows the form and handles messages (no idle calls, so the game's frames do not run)
// until a modal result is set, the application ends or no message can come; then hides it.
int TForm::ShowModal() {
  if (impl_->window == 0) return mrCancel;
  TForm& form = *this;
  bool& inModal = impl_->inModal;
  // A modal loop counts as a loop the process may end inside (TApplication::Initialize).
  struct LoopScope {
    LoopScope() { platcommon::EnterLoop(); }
    ~LoopScope() { platcommon::LeaveLoop(); }
  } loop;
  form.SetModalResult(mrNone);
  struct ModalScope {
    bool& flag;
    explicit ModalScope(bool& f) : flag(f) { flag = true; }
    ~ModalScope() { flag = false; }
  } scope(inModal);
  form.Show();
  while (form.ModalResult() == mrNone) {
    if (Application.Terminated() || !Application.HandleMessage(true)) {
      form.SetModalResult(mrCancel);
      break;
    }
  }
  form.Hide();
  return form.ModalResult();
}

// Erase (OnEraseBkgnd, else the face colour) and the visible controls go to an off-screen
// surface copied to the window whole, unless the form erased itself and has no controls;
// OnPaint last.
void TForm::Repaint() {
  TForm& form = *this;
  std::unique_ptr<TBitmap>& surface = impl_->surface;
  const TColor color = impl_->color;
  bool erased = false;
  if (form.OnEraseBkgnd) {
    TMessage m;
    m.Msg = WM_ERASEBKGND;
    form.OnEraseBkgnd(m);
    erased = m.Result != 0;
  }
  // A form that erases itself and has no controls (the game window) does all its drawing
  // in OnPaint, so nothing is drawn or presented here that the frame would overwrite.
  if (!erased || !form.Controls().empty()) {
    const int cw = form.ClientWidth();
    const int ch = form.ClientHeight();
    if (cw > 0 && ch > 0) {
      if (!surface) surface = std::make_unique<TBitmap>();
      TBitmap& s = *surface;
      if (s.Width() != cw || s.Height() != ch) s.SetSize(cw, ch);
      if (!erased) {
        s.Canvas().Brush.Color = color;
        s.Canvas().FillRect(TRect{0, 0, cw, ch});
      }
      for (TControl* c : form.Controls())
        if (c->Visible) c->Paint(s);
      const HDC dc = GetDC(form.Handle());
      BitBlt(dc, 0, 0, cw, ch, s, 0, 0, SRCCOPY);
      ReleaseDC(form.Handle(), dc);
    }
  }
  if (form.OnPaint) form.OnPaint(&form);
}

// ---- controls ----------------------------------------------------------------------------

TControl::TControl(TForm* parent) : parent_(parent) { parent_->controls_.push_back(this); }

TControl::~TControl() { std::erase(parent_->controls_, this); }

void TControl::Invalidate() {
  if (parent_->Handle()) drv::Active().Invalidate(parent_->Handle());
}
