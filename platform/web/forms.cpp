// Forms and the controls on them, as canvases of the page. The application's main form
// fills the browser window once shown (a page cannot size the window it lives in); every
// other form keeps its own client size, centred.
#include "platform/forms.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/common/form_common.h"
#include "platform/graphics.h"
#include "platform/web/web_internal.h"
#include "platform/windc.h"

namespace {
HWND g_lastHandle = 0;
std::uint64_t g_showCount = 0;

EM_JS(void, kw_form_create, (int handle), { KalvernPage.formCreate(handle); });
EM_JS(void, kw_form_destroy, (int handle), { KalvernPage.formDestroy(handle); });
EM_JS(void, kw_form_show, (int handle, int full, int w, int h), {
  KalvernPage.formShow(handle, full, w, h);
});
EM_JS(void, kw_form_hide, (int handle), { KalvernPage.formHide(handle); });
EM_JS(int, kw_form_width, (int handle), { return KalvernPage.formWidth(handle); });
EM_JS(int, kw_form_height, (int handle), { return KalvernPage.formHeight(handle); });
EM_JS(void, kw_set_title, (const char* text), { KalvernPage.setTitle(UTF8ToString(text)); });
EM_JS(void, kw_set_icon, (const void* rgba, int w, int h), { KalvernPage.setIcon(rgba, w, h); });
EM_JS(int, kw_is_fullscreen, (), { return KalvernPage.isFullscreen(); });
EM_JS(void, kw_set_fullscreen, (int on), { KalvernPage.setFullscreen(on); });

int AsInt(HWND h) { return static_cast<int>(h); }
}  // namespace

using webplat::LoopScope;

// ---- forms -------------------------------------------------------------------------------

TForm::TForm() : impl_(std::make_unique<Impl>()) {
  impl_->handle = ++g_lastHandle;  // never 0, never reused
  webplat::RegisterForm(this);
  if (webplat::PageAvailable()) kw_form_create(AsInt(impl_->handle));
}

TForm::~TForm() {
  webplat::UnregisterForm(this);
  webplat::ForgetEvents(impl_->handle);
  if (webplat::PageAvailable()) kw_form_destroy(AsInt(impl_->handle));
}

HWND TForm::Handle() const { return impl_->handle; }

int TForm::ClientWidth() const { return impl_->clientW; }

int TForm::ClientHeight() const { return impl_->clientH; }

// A form that fills the window keeps the window's size; it is the browser's to change.
void TForm::SetClientSize(int w, int h) {
  if (w <= 0 || h <= 0 || impl_->fullWindow) return;
  impl_->clientW = w;
  impl_->clientH = h;
  if (impl_->visible && webplat::PageAvailable()) kw_form_show(AsInt(impl_->handle), 0, w, h);
}

void TForm::SetColor(TColor c) { impl_->color = c; }

// The canvas is presented whole by BitBlt; there is no second buffer to switch.
void TForm::SetDoubleBuffered(bool on) { impl_->doubleBuffered = on; }

// Every form that does not fill the window is centred on it.
void TForm::SetPosition(TPosition p) { impl_->position = p; }

// The main form's caption is the page's title: what the tab and the window list show.
void TForm::SetCaption(const std::string& caption) {
  impl_->caption = caption;
  if (Application.MainForm() == this && webplat::PageAvailable()) kw_set_title(caption.c_str());
}

std::string TForm::Caption() const { return impl_->caption; }

// A canvas has no border, caption bar or stacking of its own to change.
void TForm::SetBorderStyle(TBorderStyle /*b*/) {}
void TForm::SetFormStyle(TFormStyle /*s*/) {}

// Key events always reach the form: no control here takes the keyboard.
void TForm::SetKeyPreview(bool on) { impl_->keyPreview = on; }

// The page's icon.
void TForm::SetIcon(const std::uint32_t* rgba, int w, int h) {
  if (!rgba || w <= 0 || h <= 0 || !webplat::PageAvailable()) return;
  kw_set_icon(rgba, w, h);
}

// The page goes fullscreen, not the canvas alone: only the main form fills the window, and
// the browser answers later, so FullScreen reports the page's state as it is now. The
// browser allows it only in answer to a key press or click (Alt+Enter is one).
void TForm::SetFullScreen(bool on) {
  if (webplat::PageAvailable() && impl_->fullWindow) kw_set_fullscreen(on ? 1 : 0);
}

bool TForm::FullScreen() const {
  return webplat::PageAvailable() && impl_->fullWindow && kw_is_fullscreen() != 0;
}

void TForm::Show() {
  webplat::ForgetHeldKeys();
  impl_->visible = true;
  impl_->shownOrder = ++g_showCount;
  if (webplat::PageAvailable()) {
    impl_->fullWindow = Application.MainForm() == this;
    kw_form_show(AsInt(impl_->handle), impl_->fullWindow ? 1 : 0, impl_->clientW, impl_->clientH);
    if (impl_->fullWindow) {
      if (!impl_->caption.empty()) kw_set_title(impl_->caption.c_str());
      impl_->clientW = kw_form_width(AsInt(impl_->handle));
      impl_->clientH = kw_form_height(AsInt(impl_->handle));
    }
  }
  // Newly shown, its canvas holds nothing yet: the first paint fills it.
  impl_->PostRepaint();
}

void TForm::Hide() {
  webplat::ForgetHeldKeys();
  impl_->visible = false;
  if (webplat::PageAvailable()) kw_form_hide(AsInt(impl_->handle));
}

bool TForm::Visible() const { return impl_->visible; }

void TForm::Close() { platcommon::CloseForm(*this, impl_->inModal); }

int TForm::ShowModal() {
  const LoopScope loop;
  return platcommon::RunModal(*this, impl_->inModal);
}

void TForm::Repaint() {
  impl_->repaintPosted = false;
  platcommon::RepaintThroughSurface(*this, impl_->surface, impl_->color);
}

// ---- controls ----------------------------------------------------------------------------

void TControl::Invalidate() { parent_->impl()->PostRepaint(); }
