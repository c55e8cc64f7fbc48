// Forms and the controls on them, over the driver's windows. Main thread only.
#include "platform/forms.h"

#include "platform/common/core.h"
#include "platform/common/form_common.h"
#include "platform/keyboard.h"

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
  const bool alt = (shift & ssAlt) != 0;
  if (Application.MainForm() == &form) {
    if (platcommon::IsFullScreenToggle(vk, shift, repeat)) form.SetFullScreen(!form.FullScreen());
    // Alt+Enter is the toggle and nothing else: its Enter, and that Enter's repeats, reach
    // neither the key event nor the key state.
    if (vk == VK_RETURN && alt) {
      platcommon::HideEnterUntilReleased();
      return;
    }
  }
  if (vk == VK_RETURN && !alt) platcommon::EnterPressedPlainly();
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

void TForm::Close() { platcommon::CloseForm(*this, impl_->inModal); }

int TForm::ShowModal() {
  if (impl_->window == 0) return mrCancel;
  platcommon::EnterLoop();
  const int result = platcommon::RunModal(*this, impl_->inModal);
  platcommon::LeaveLoop();
  return result;
}

void TForm::Repaint() { platcommon::RepaintThroughSurface(*this, impl_->surface, impl_->color); }

// ---- controls ----------------------------------------------------------------------------

void TControl::Invalidate() {
  if (parent_->Handle()) drv::Active().Invalidate(parent_->Handle());
}
