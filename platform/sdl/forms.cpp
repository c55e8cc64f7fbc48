// Forms and the controls on them, over SDL2 windows. Main thread only.
#include "platform/forms.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/common/form_common.h"
#include "platform/graphics.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/windc.h"

using sdlplat::LoopScope;

// ---- forms -------------------------------------------------------------------------------

TForm::TForm() : impl_(std::make_unique<Impl>()) {
  // Hidden until shown; no ALLOW_HIGHDPI, so window sizes are physical pixels.
  impl_->window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640,
                                   480, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (impl_->window) {
    impl_->id = SDL_GetWindowID(impl_->window);
    SDL_GetWindowSize(impl_->window, &impl_->clientW, &impl_->clientH);
  }
  sdlplat::RegisterForm(this);
}

TForm::~TForm() {
  sdlplat::UnregisterForm(this);
  if (impl_->fullScreen) SDL_ShowCursor(SDL_ENABLE);
  impl_->ReclaimSurface();
  if (impl_->window) SDL_DestroyWindow(impl_->window);
}

HWND TForm::Handle() const { return impl_->id; }

int TForm::ClientWidth() const {
  impl_->RefreshSize();
  return impl_->clientW;
}

int TForm::ClientHeight() const {
  impl_->RefreshSize();
  return impl_->clientH;
}

void TForm::SetClientSize(int w, int h) {
  if (w <= 0 || h <= 0) return;
  impl_->clientW = w;
  impl_->clientH = h;
  if (impl_->window) SDL_SetWindowSize(impl_->window, w, h);
}

void TForm::SetColor(TColor c) { impl_->color = c; }

// The window surface is presented whole by BitBlt; there is no second buffer to switch.
void TForm::SetDoubleBuffered(bool /*on*/) {}

void TForm::SetPosition(TPosition p) {
  impl_->position = p;
  if (p == TPosition::poScreenCenter && Visible()) impl_->Centre();
}

void TForm::SetCaption(const std::string& caption) {
  impl_->caption = caption;
  if (impl_->window) SDL_SetWindowTitle(impl_->window, caption.c_str());
}

std::string TForm::Caption() const { return impl_->caption; }

void TForm::SetBorderStyle(TBorderStyle b) {
  if (!impl_->window) return;
  const SDL_bool sizeable = b == TBorderStyle::bsSizeable ? SDL_TRUE : SDL_FALSE;
  SDL_SetWindowBordered(impl_->window, sizeable);
  // A window without a border has no edge to drag either.
  SDL_SetWindowResizable(impl_->window, sizeable);
}

void TForm::SetFormStyle(TFormStyle s) {
  if (impl_->window)
    SDL_SetWindowAlwaysOnTop(impl_->window, s == TFormStyle::fsStayOnTop ? SDL_TRUE : SDL_FALSE);
}

// Key events always reach the form: no control here takes the keyboard, so previewing
// changes nothing about who sees a key.
void TForm::SetKeyPreview(bool /*on*/) {}

namespace {
// Where windows place themselves (X11, and SDL's window-less drivers), fullscreen is done
// by hand: a frameless window of the display's size at the display's corner. SDL's own
// fullscreen-desktop mode asks the window manager there, and without one (Xvfb, a bare X
// server) the window stays as it was while SDL reports it fullscreen. Where a window
// cannot place itself (Wayland), SDL's mode is the only way and asks the compositor.
bool PlacesItsOwnWindows() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver == nullptr || std::strcmp(driver, "wayland") != 0;
}
}  // namespace

void TForm::SetFullScreen(bool on) {
  Impl& im = *impl_;
  if (!im.window || on == im.fullScreen) return;
  if (!PlacesItsOwnWindows()) {
    if (SDL_SetWindowFullscreen(im.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  } else if (on) {
    const int display = SDL_GetWindowDisplayIndex(im.window);
    SDL_Rect bounds{};
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return;
    im.maximisedBefore = (SDL_GetWindowFlags(im.window) & SDL_WINDOW_MAXIMIZED) != 0;
    if (im.maximisedBefore) SDL_RestoreWindow(im.window);
    SDL_GetWindowPosition(im.window, &im.windowed.x, &im.windowed.y);
    SDL_GetWindowSize(im.window, &im.windowed.w, &im.windowed.h);
    SDL_SetWindowBordered(im.window, SDL_FALSE);
    SDL_SetWindowPosition(im.window, bounds.x, bounds.y);
    SDL_SetWindowSize(im.window, bounds.w, bounds.h);
    SDL_RaiseWindow(im.window);
  } else {
    SDL_SetWindowBordered(im.window, SDL_TRUE);
    SDL_SetWindowSize(im.window, im.windowed.w, im.windowed.h);
    SDL_SetWindowPosition(im.window, im.windowed.x, im.windowed.y);
    if (im.maximisedBefore) SDL_MaximizeWindow(im.window);
  }
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
  im.fullScreen = on;
  im.RefreshSize();
}

bool TForm::FullScreen() const { return impl_->fullScreen; }

void TForm::SetIcon(const std::uint32_t* rgba, int w, int h) {
  if (!impl_->window || !rgba || w <= 0 || h <= 0) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(rgba), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(impl_->window, icon);  // SDL keeps its own copy
  SDL_FreeSurface(icon);
}

void TForm::Show() {
  if (!impl_->window) return;
  if (!impl_->shownOnce) {
    impl_->shownOnce = true;
    if (impl_->position == TPosition::poScreenCenter) impl_->Centre();
  }
  SDL_ShowWindow(impl_->window);
  SDL_RaiseWindow(impl_->window);
}

void TForm::Hide() {
  if (impl_->window) SDL_HideWindow(impl_->window);
}

bool TForm::Visible() const {
  return impl_->window && (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_SHOWN) != 0;
}

void TForm::Close() { platcommon::CloseForm(*this, impl_->inModal); }

int TForm::ShowModal() {
  if (!impl_->window) return mrCancel;
  const LoopScope loop;
  return platcommon::RunModal(*this, impl_->inModal);
}

void TForm::Repaint() {
  impl_->repaintPosted = false;
  platcommon::RepaintThroughSurface(*this, impl_->surface, impl_->color);
}

// ---- controls ----------------------------------------------------------------------------

void TControl::Invalidate() { parent_->impl()->PostRepaint(); }

