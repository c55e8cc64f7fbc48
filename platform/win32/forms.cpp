// Forms and the controls on them, over Win32 windows. Main thread only.
#include "platform/forms.h"

#include <algorithm>

#include "platform/common/form_common.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/win32/win32_internal.h"
#include "platform/windc.h"

// ---- window events -----------------------------------------------------------------------

bool TForm::Impl::EraseBackground() {
  TMessage m;
  m.Msg = WM_ERASEBKGND;
  if (form.OnEraseBkgnd) form.OnEraseBkgnd(m);
  erasedByForm = m.Result != 0;
  return erasedByForm;
}

void TForm::Impl::Paint() {
  exposed = true;
  Compose(erasedByForm);
}

void TForm::Impl::Resized(int w, int h) {
  // The memory no longer fits the window; its borrower is sized again on its next use.
  if (dib != 0 && (w != dibW || h != dibH)) FreeWindowMemory();
  if (form.OnResize) form.OnResize(&form);
}

void TForm::Impl::CloseRequested() { form.Close(); }

void TForm::Impl::KeyDown(std::uint16_t vk, std::uint32_t shift, bool repeat) {
  // F11, or Enter with Alt, toggles the main form's fullscreen; a held key's repeats do not.
  constexpr std::uint16_t VkF11 = 0x7A;
  if (!repeat && Application.MainForm() == &form &&
      (vk == VkF11 || (vk == VK_RETURN && (shift & 2) != 0)))
    form.SetFullScreen(!form.FullScreen());
  if (!form.OnKeyDown) return;
  std::uint16_t key = vk;
  TShiftState s = 0;
  if (shift & 1) s |= ssShift;
  if (shift & 2) s |= ssAlt;
  if (shift & 4) s |= ssCtrl;
  form.OnKeyDown(&form, key, s);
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

void TForm::Impl::Compose(bool erased) {
  // A form that erases itself and has no controls (the game window) does all its drawing
  // in OnPaint, so nothing is drawn or copied here that the frame would overwrite.
  if (!erased || !form.Controls().empty()) {
    const int cw = form.ClientWidth();
    const int ch = form.ClientHeight();
    if (cw > 0 && ch > 0) {
      if (!surface) surface = std::make_unique<TBitmap>();
      if (surface->Width() != cw || surface->Height() != ch) surface->SetSize(cw, ch);
      if (!erased) {
        surface->Canvas().Brush.Color = color;
        surface->Canvas().FillRect(TRect{0, 0, cw, ch});
      }
      for (TControl* c : form.Controls())
        if (c->Visible) c->Paint(*surface);
      const HDC dc = GetDC(form.Handle());
      BitBlt(dc, 0, 0, cw, ch, *surface, 0, 0, SRCCOPY);
      ReleaseDC(form.Handle(), dc);
    }
  }
  if (form.OnPaint) form.OnPaint(&form);
}

// ---- forms -------------------------------------------------------------------------------

TForm::TForm() : impl_(std::make_unique<Impl>(*this)) {
  impl_->window = w32::MakeWindow(impl_.get());
}

TForm::~TForm() {
  impl_->FreeWindowMemory();
  w32::DestroyWindow(impl_->window);
}

HWND TForm::Handle() const { return impl_->window; }

int TForm::ClientWidth() const {
  int w = 0, h = 0;
  return w32::ClientSize(impl_->window, w, h) ? w : 0;
}

int TForm::ClientHeight() const {
  int w = 0, h = 0;
  return w32::ClientSize(impl_->window, w, h) ? h : 0;
}

void TForm::SetClientSize(int w, int h) {
  if (w <= 0 || h <= 0) return;
  w32::SetClientSize(impl_->window, w, h);
}

void TForm::SetColor(TColor c) { impl_->color = c; }

// Frames are presented whole by BitBlt; there is no second buffer to switch.
void TForm::SetDoubleBuffered(bool on) { impl_->doubleBuffered = on; }

void TForm::SetPosition(TPosition p) {
  impl_->position = p;
  if (p == TPosition::poScreenCenter && Visible()) w32::Centre(impl_->window);
}

void TForm::SetCaption(const std::string& caption) {
  impl_->caption = caption;
  w32::SetCaption(impl_->window, caption);
}

std::string TForm::Caption() const { return impl_->caption; }

void TForm::SetBorderStyle(TBorderStyle b) {
  w32::SetBorderless(impl_->window, b == TBorderStyle::bsNone);
}

void TForm::SetFormStyle(TFormStyle s) {
  w32::SetTopmost(impl_->window, s == TFormStyle::fsStayOnTop);
}

// Key events always reach the form: no control here takes the keyboard, so previewing
// changes nothing about who sees a key.
void TForm::SetKeyPreview(bool on) { impl_->keyPreview = on; }

void TForm::SetFullScreen(bool on) { w32::SetFullScreen(impl_->window, on); }

bool TForm::FullScreen() const { return w32::IsFullScreen(impl_->window); }

void TForm::SetIcon(const std::uint32_t* rgba, int w, int h) {
  if (rgba && w > 0 && h > 0) w32::SetIcon(impl_->window, rgba, w, h);
}

void TForm::Show() {
  if (impl_->window == 0) return;
  if (!impl_->shownOnce) {
    impl_->shownOnce = true;
    if (impl_->position == TPosition::poScreenCenter) w32::Centre(impl_->window);
  }
  w32::Show(impl_->window);
}

void TForm::Hide() { w32::Hide(impl_->window); }

bool TForm::Visible() const { return w32::IsVisible(impl_->window); }

void TForm::Close() { platcommon::CloseForm(*this, impl_->inModal); }

int TForm::ShowModal() {
  if (impl_->window == 0) return mrCancel;
  return platcommon::RunModal(*this, impl_->inModal);
}

void TForm::Repaint() { impl_->Compose(impl_->EraseBackground()); }

// ---- controls ----------------------------------------------------------------------------

void TControl::Invalidate() { w32::Invalidate(parent_->Handle()); }
