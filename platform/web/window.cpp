// Windows as canvases of the page. A window with a frame fills the browser window once
// shown (a page cannot size the window it lives in, so a desktop window it stands for is
// maximised into it); a borderless one keeps its own client size, centred. The picture is
// kept as the RGBA bytes a canvas takes and put there with putImageData.
#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/common/registry.h"
#include "platform/web/web_driver.h"

namespace {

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
EM_JS(int, kw_put_rect, (int handle, const void* rgba, int w, int h, int x, int y, int rw, int rh), {
  return KalvernPage.putRect(handle, rgba, w, h, x, y, rw, rh);
});

platcommon::HandleRegistry<webplat::Win> g_windows;
std::uint64_t g_showCount = 0;

int AsInt(drv::Window w) { return static_cast<int>(w); }

// 0x00RRGGBB words to the bytes R, G, B, 255 in memory order (the word 0xFFBBGGRR).
void ToRgba(const std::uint32_t* in, std::uint32_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    const std::uint32_t p = in[i];
    out[i] = 0xFF000000u | ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
  }
}

void ShowTitle(const webplat::Win& w) {
  if (w.full && !w.caption.empty()) kw_set_title(w.caption.c_str());
}

}  // namespace

namespace webplat {

Win* FindWindow(drv::Window w) { return g_windows.Find(w); }

Win* TopWindow() {
  Win* top = nullptr;
  for (auto& p : g_windows)
    if (p->shown && (!top || p->shownOrder > top->shownOrder)) top = p.get();
  return top;
}

namespace {
drv::Window TopHandle() {
  const Win* top = TopWindow();
  return top ? top->handle : 0;
}
// The window on top has the keys: when another comes on top, the focus has moved.
void NoteTopChange(drv::Window before) {
  if (TopHandle() != before) FocusMoved();
}
}  // namespace

drv::Window WebDriver::OpenWindow(drv::WindowEvents* events) {
  auto w = std::make_unique<Win>();
  w->events = events;
  const drv::Window handle = g_windows.Add(std::move(w)).handle;
  if (PageAvailable()) kw_form_create(AsInt(handle));
  return handle;
}

// Nothing is ever lent, so nothing is revoked. The page says the game has ended once its
// last window is gone (see page.js).
void WebDriver::CloseWindow(drv::Window handle) {
  Win* w = FindWindow(handle);
  if (!w) return;
  if (w->shown) ForgetHeldKeys();
  ForgetEvents(handle);
  ForgetTouches(handle);
  const drv::Window top = TopHandle();
  g_windows.Remove(handle);
  NoteTopChange(top);
  if (PageAvailable()) kw_form_destroy(AsInt(handle));
}

// Showing puts the window above every one shown before it; the canvas holds nothing yet,
// so a paint follows. A window that fills the page takes the page's size, reported as a
// resize when it differs from the size it had.
void WebDriver::ShowWindow(drv::Window handle, bool shown) {
  Win* w = FindWindow(handle);
  if (!w) return;
  ForgetHeldKeys();
  const drv::Window top = TopHandle();
  if (!shown) {
    w->shown = false;
    NoteTopChange(top);
    ForgetTouches(handle);
    if (PageAvailable()) kw_form_hide(AsInt(handle));
    return;
  }
  w->shown = true;
  w->shownOrder = ++g_showCount;
  NoteTopChange(top);
  if (PageAvailable()) {
    w->full = !w->borderless;
    kw_form_show(AsInt(handle), w->full ? 1 : 0, w->w, w->h);
    if (w->full) {
      ShowTitle(*w);
      const int pw = kw_form_width(AsInt(handle)), ph = kw_form_height(AsInt(handle));
      if (pw > 0 && ph > 0 && (pw != w->w || ph != w->h)) {
        w->w = pw;
        w->h = ph;
        PostEvent({EventKind::Resize, handle, pw, ph});
      }
    }
  }
  Invalidate(handle);
}

bool WebDriver::WindowVisible(drv::Window handle) {
  const Win* w = FindWindow(handle);
  return w && w->shown;
}

bool WebDriver::ClientSize(drv::Window handle, int& width, int& height) {
  const Win* w = FindWindow(handle);
  if (!w) return false;
  width = w->w;
  height = w->h;
  return true;
}

// A window that fills the page keeps the page's size: it is the browser's to change. A new
// size is reported, as a desktop reports its own resizing.
void WebDriver::SetClientSize(drv::Window handle, int width, int height) {
  Win* w = FindWindow(handle);
  if (!w || width <= 0 || height <= 0 || w->full || (w->w == width && w->h == height)) return;
  w->w = width;
  w->h = height;
  if (w->shown && PageAvailable()) kw_form_show(AsInt(handle), 0, width, height);
  PostEvent({EventKind::Resize, handle, width, height});
}

// Every window that does not fill the page is centred on it already.
void WebDriver::Centre(drv::Window /*w*/) {}

// The caption of the window that fills the page is the page's title: what the tab and the
// window list show.
void WebDriver::SetCaption(drv::Window handle, std::string_view utf8) {
  Win* w = FindWindow(handle);
  if (!w) return;
  w->caption.assign(utf8);
  if (w->shown && PageAvailable()) ShowTitle(*w);
}

// Canvases stack by the order they were shown in: there is no other stacking to keep.
void WebDriver::SetStyle(drv::Window handle, bool borderless, bool /*topmost*/) {
  Win* w = FindWindow(handle);
  if (!w || w->borderless == borderless) return;
  w->borderless = borderless;
  if (w->shown) ShowWindow(handle, true);
}

// The page's icon.
void WebDriver::SetIcon(drv::Window /*w*/, const std::uint32_t* rgba, int width, int height) {
  if (!rgba || width <= 0 || height <= 0 || !PageAvailable()) return;
  kw_set_icon(rgba, width, height);
}

// The page goes fullscreen, not the canvas alone, and only for a window that fills it.
// The browser allows it only in answer to a key press or click, and answers later, so
// IsFullScreen reports the page's state as it is now.
void WebDriver::SetFullScreen(drv::Window handle, bool on) {
  const Win* w = FindWindow(handle);
  if (w && w->full && PageAvailable()) kw_set_fullscreen(on ? 1 : 0);
}

bool WebDriver::IsFullScreen(drv::Window handle) {
  const Win* w = FindWindow(handle);
  return w && w->full && PageAvailable() && kw_is_fullscreen() != 0;
}

void WebDriver::Invalidate(drv::Window handle) {
  Win* w = FindWindow(handle);
  if (!w || w->paintPosted) return;
  if (PostEvent({EventKind::Paint, handle, 0, 0})) w->paintPosted = true;
}

// A canvas takes RGBA bytes, not 0x00RRGGBB words: there is no window memory to lend.
std::uint32_t* WebDriver::LendPixels(drv::Window /*w*/, int /*width*/, int /*height*/) {
  return nullptr;
}

// Each rectangle is converted into the window's picture and put from there; the browser
// shows them together at its next animation frame. The picture is remade only when the
// client size changes, so a steady frame allocates nothing.
bool WebDriver::Present(drv::Window handle, const std::uint32_t* src, int srcWidth, int srcHeight,
                        const TRect* rects, int count) {
  Win* w = FindWindow(handle);
  if (!w || !src || w->w <= 0 || w->h <= 0) return false;
  const std::size_t n = static_cast<std::size_t>(w->w) * static_cast<std::size_t>(w->h);
  if (w->shown_rgba.size() != n) w->shown_rgba.assign(n, 0xFF000000u);
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    const int left = std::max(rects[i].Left, 0), top = std::max(rects[i].Top, 0);
    const int right = std::min({rects[i].Right, srcWidth, w->w});
    const int bottom = std::min({rects[i].Bottom, srcHeight, w->h});
    if (right <= left || bottom <= top) continue;
    for (int y = top; y < bottom; ++y)
      ToRgba(src + static_cast<std::size_t>(y) * srcWidth + left,
             w->shown_rgba.data() + static_cast<std::size_t>(y) * w->w + left, right - left);
    if (PageAvailable())
      ok = kw_put_rect(AsInt(handle), w->shown_rgba.data(), w->w, w->h, left, top, right - left,
                       bottom - top) != 0 && ok;
  }
  return ok;
}

// Browsers do not say; the frame loop follows their animation frames instead.
int WebDriver::RefreshHz(drv::Window /*w*/) { return 0; }

std::uint32_t WebDriver::ShownPixel(drv::Window handle, int x, int y) {
  const Win* w = FindWindow(handle);
  if (!w || x < 0 || y < 0 || x >= w->w || y >= w->h || w->shown_rgba.empty()) return 0;
  const std::uint32_t p = w->shown_rgba[static_cast<std::size_t>(y) * w->w + x];
  return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

}  // namespace webplat

// Called by the page: a click at (x, y) in device pixels of the window's canvas.
extern "C" EMSCRIPTEN_KEEPALIVE void kalvern_web_click(int handle, int x, int y) {
  webplat::PostEvent({webplat::EventKind::Click, static_cast<drv::Window>(handle), x, y});
}

// Called by the page: the canvas of a window that fills the page now has w x h device
// pixels.
extern "C" EMSCRIPTEN_KEEPALIVE void kalvern_web_resized(int handle, int w, int h) {
  webplat::Win* win = webplat::FindWindow(static_cast<drv::Window>(handle));
  if (!win || !win->full || w <= 0 || h <= 0) return;
  win->w = w;
  win->h = h;
  webplat::PostEvent({webplat::EventKind::Resize, win->handle, w, h});
}
