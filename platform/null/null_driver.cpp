// The null driver: no window system and no device. Windows are memory (a present stores
// the pixels, so what a window shows can be read back), time is a counter that moves when
// told or waited on, events and keys come from the seams in null_driver.h, and sound is
// played only when PlayAudio says so. Text, the resources and the executable's path are
// not devices: they are lent from the backend's own driver, and the null backend (where
// this is the system driver) has its own.
#include "platform/null/null_driver.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/common/registry.h"

#ifdef KALVERN_NULL_IS_SYSTEM
#include <filesystem>
#include <system_error>

#include "platform/common/embedded_table.h"
#endif

namespace {

// One tick is a nanosecond, so a millisecond is 1'000'000 ticks wherever this driver converts one.
constexpr std::int64_t TicksPerSecond = 1'000'000'000;

struct NullWindow {
  drv::Window handle = 0;
  drv::WindowEvents* events = nullptr;
  int w = 640, h = 480;
  int windowedW = 640, windowedH = 480;
  // lent is true from LendPixels until Revoke and means a borrower may still hold a pointer into
  // memory. paintAsked is true while a paint asked for by Invalidate is still queued.
  bool shown = false, fullScreen = false, lent = false, paintAsked = false;
  int presents = 0;
  // What the window shows, w x h words once anything was lent or shown.
  std::vector<std::uint32_t> memory;
};

enum class Kind { Click, Key, Paint, Close, Resize, Quit };
// The meaning of a and b depends on the kind: x and y for a click, the new width and height for a
// resize, the key code in a for a key. The other kinds leave them 0.
struct Event {
  Kind kind;
  drv::Window window;
  int a, b;
  std::uint32_t shift;
  bool repeat;
  std::uint64_t focusMoves = 0;  // the focus's moves when it was posted
};

struct Output {
  drv::AudioDevice handle = 0;
  drv::AudioSource* source = nullptr;
  bool playing = false;  // a pull and its report are running
};

class NullDriver final : public drv::Driver {
 public:
  // ---- system
  bool StartUp(std::string&) override { return true; }
  std::int64_t ClockTicks() override { return clock_.load(); }
  std::int64_t ClockRate() override { return TicksPerSecond; }
  void SleepMs(std::uint32_t ms) override { Step(std::int64_t{ms} * 1'000'000); }
  // A negative wait counts as 0, so sleeping never turns the clock back.
  void SleepTicks(std::int64_t ticks) override { Step(std::max<std::int64_t>(ticks, 0)); }
  std::string ExecutablePath() override {
    if (Driver* lender = Lender()) return lender->ExecutablePath();
#ifdef KALVERN_NULL_IS_SYSTEM
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    // The error_code overload does not throw, so a link that cannot be read gives an empty path.
    return ec ? std::string() : p.string();
#else
    return {};
#endif
  }
  bool FindEmbedded(std::string_view name, const unsigned char*& data, std::size_t& size) override {
    if (Driver* lender = Lender()) return lender->FindEmbedded(name, data, size);
#ifdef KALVERN_NULL_IS_SYSTEM
    return platcommon::FindInResourceTable(name, data, size);
#else
    return false;
#endif
  }

  // ---- video
  drv::Window OpenWindow(drv::WindowEvents* events) override {
    auto w = std::make_unique<NullWindow>();
    w->events = events;
    return windows_.Add(std::move(w)).handle;
  }
  void CloseWindow(drv::Window handle) override {
    NullWindow* w = Find(handle);
    if (!w) return;
    // The borrower must let go of the pixels while the window still exists, because removing it
    // frees the memory they lie in. Events still queued for the handle stay there and are dropped
    // by PumpEvent.
    Revoke(*w);
    if (focus_ == handle) MoveFocus(0);
    windows_.Remove(handle);
  }
  void ShowWindow(drv::Window handle, bool shown) override {
    NullWindow* w = Find(handle);
    if (!w) return;
    w->shown = shown;
    if (shown) MoveFocus(handle);
    else if (focus_ == handle) MoveFocus(0);
  }
  bool WindowVisible(drv::Window handle) override {
    NullWindow* w = Find(handle);
    return w && w->shown;
  }
  bool ClientSize(drv::Window handle, int& width, int& height) override {
    NullWindow* w = Find(handle);
    if (!w) return false;
    width = w->w;
    height = w->h;
    return true;
  }
  void SetClientSize(drv::Window handle, int width, int height) override {
    if (NullWindow* w = Find(handle)) Resize(*w, width, height);
  }
  void Centre(drv::Window) override {}
  void SetCaption(drv::Window, std::string_view) override {}
  void SetStyle(drv::Window, bool, bool) override {}
  void SetIcon(drv::Window, const std::uint32_t*, int, int) override {}
  void SetFullScreen(drv::Window handle, bool on) override {
    NullWindow* w = Find(handle);
    // The early return also protects the saved size: a second switch to full screen would
    // otherwise store the display's size as the windowed one. From 640 x 480 on the default
    // display the window goes to 1920 x 1080 and, switched off, back to 640 x 480.
    if (!w || w->fullScreen == on) return;
    w->fullScreen = on;
    if (on) {
      w->windowedW = w->w;
      w->windowedH = w->h;
      Resize(*w, displayW_, displayH_);
    } else {
      Resize(*w, w->windowedW, w->windowedH);
    }
  }
  bool IsFullScreen(drv::Window handle) override {
    NullWindow* w = Find(handle);
    return w && w->fullScreen;
  }
  void Invalidate(drv::Window handle) override {
    NullWindow* w = Find(handle);
    // Requests made before the paint is delivered merge into one queued event.
    if (!w || w->paintAsked) return;
    w->paintAsked = true;
    Post({Kind::Paint, handle, 0, 0, 0, false});
  }
  std::uint32_t* LendPixels(drv::Window handle, int width, int height) override {
    NullWindow* w = Find(handle);
    // Only a picture of exactly the client size can be lent memory, since its rows must lie as far
    // apart as the window's. With null the caller has to keep its own pixels and have them copied
    // by Present.
    if (!w || width != w->w || height != w->h) return nullptr;
    Fit(*w);
    w->lent = true;
    return w->memory.data();
  }
  bool Present(drv::Window handle, const std::uint32_t* src, int srcWidth, int srcHeight,
               const TRect* rects, int count) override {
    NullWindow* w = Find(handle);
    if (!w) return false;
    // An empty list of rectangles succeeds but is not counted as a present.
    if (count <= 0) return true;
    Fit(*w);
    // When src is the window's own lent memory, the pixels are already in place and only the count
    // changes.
    if (src != w->memory.data()) {
      for (int i = 0; i < count; ++i) {
        const TRect& r = rects[i];
        // Each rectangle is cut to both the source and the window, which may differ in size. With
        // a source and a window 640 wide, a rectangle with Left 600 and Right 700 gets right =
        // 640, so 40 words (160 bytes) are copied per row. The row offsets use srcWidth on one
        // side and the window's width on the other.
        const int right = std::min({r.Right, srcWidth, w->w});
        const int bottom = std::min({r.Bottom, srcHeight, w->h});
        for (int y = std::max(0, r.Top); y < bottom; ++y) {
          const int left = std::max(0, r.Left);
          if (right <= left) break;
          std::memcpy(w->memory.data() + static_cast<std::size_t>(y) * w->w + left,
                      src + static_cast<std::size_t>(y) * srcWidth + left,
                      static_cast<std::size_t>(right - left) * 4);
        }
      }
    }
    ++w->presents;
    return true;
  }
  int RefreshHz(drv::Window) override { return hz_; }
  std::uint32_t ShownPixel(drv::Window handle, int x, int y) override {
    NullWindow* w = Find(handle);
    if (!w || x < 0 || y < 0 || x >= w->w || y >= w->h || w->memory.empty()) return 0;
    return w->memory[static_cast<std::size_t>(y) * w->w + x];
  }

  // ---- event pump
  void SetSystemEvents(drv::SystemEvents* events) override { system_ = events; }
  // Delivers at most one event per call. False means that the queue was empty; true means that an
  // event was taken off it, even if nobody was left to receive it.
  bool PumpEvent(int timeoutMs) override {
    if (queue_.empty()) {
      // Nothing can arrive while waiting: the wait only lets the time pass.
      if (timeoutMs > 0) Step(std::int64_t{timeoutMs} * 1'000'000);
      return false;
    }
    // The event is copied and removed before its handler runs, so the handler may post further
    // events or pump again without disturbing this one.
    const Event ev = queue_.front();
    queue_.pop_front();
    if (ev.kind == Kind::Quit) {
      if (system_) system_->QuitRequested();
      return true;
    }
    NullWindow* w = Find(ev.window);
    if (!w) return true;  // its window has gone
    switch (ev.kind) {
      case Kind::Click: w->events->Click(ev.a, ev.b); break;
      case Kind::Key:
        // While the key is being reported, FocusMoves answers with the count from when the key was
        // posted. If that was 3 and the focus has moved once since, the handler reads 3 and later
        // callers read 4, which shows that the key belongs to an earlier focus. The pointer refers
        // to the local event, so it must be cleared before returning.
        reportedMoves_ = &ev.focusMoves;
        w->events->KeyDown(ev.a, ev.shift, ev.repeat);
        reportedMoves_ = nullptr;
        break;
      case Kind::Paint:
        // Cleared before the handler runs, so an Invalidate made while painting queues a new paint
        // instead of being swallowed.
        w->paintAsked = false;
        w->events->Paint();
        break;
      case Kind::Close: w->events->CloseRequested(); break;
      case Kind::Resize: w->events->Resized(ev.a, ev.b); break;
      case Kind::Quit: break;
    }
    return true;
  }
  bool FramesByWait() override { return false; }
  void WaitFrame() override {}

  // ---- input
  bool KeyIsDown(int vk) override { return vk >= 0 && vk < 256 && keys_[static_cast<std::size_t>(vk)]; }
  // Focus accepts any handle, so the window is looked up here and a handle that names none reads
  // as no focus.
  drv::Window FocusWindow() override { return Find(focus_) ? focus_ : 0; }
  std::uint64_t FocusMoves() override { return reportedMoves_ ? *reportedMoves_ : focusMoves_; }
  void ReadGamepad(int index, TGamepad& state) override {
    state = pads_[static_cast<std::size_t>(index)];
  }

  // ---- sound
  drv::AudioDevice OpenAudio(const drv::AudioFormat&, drv::AudioSource* source) override {
    std::lock_guard<std::mutex> lock(audioLock_);
    if (refuseAudio_) return 0;
    auto o = std::make_unique<Output>();
    // Handles count up from 1 and are not reused, which leaves 0 free to mean that opening was
    // refused.
    o->handle = ++lastOutput_;
    o->source = source;
    outputs_.push_back(std::move(o));
    return lastOutput_;
  }
  // Nothing waits to be woken: the bytes are pulled when a test plays them.
  void AudioQueued(drv::AudioDevice) override {}
  // The device holds nothing of its own: what was pulled was played at once.
  void ResetAudio(drv::AudioDevice d) override {
    std::unique_lock<std::mutex> lock(audioLock_);
    Output* o = FindOutput(d);
    if (!o) return;
    // Waits out a pull in progress, so the source is not called by it after this returns. It must
    // not be called from within that output's Pull or Played: the flag is cleared only after both
    // have returned, and the wait would never end.
    played_.wait(lock, [&] { return !o->playing; });
  }
  void CloseAudio(drv::AudioDevice d) override {
    std::unique_lock<std::mutex> lock(audioLock_);
    Output* o = FindOutput(d);
    if (!o) return;
    // The output may be removed only once Play has finished with its source, which the caller is
    // then free to destroy. As with ResetAudio, calling this from the source's own callbacks would
    // wait forever.
    played_.wait(lock, [&] { return !o->playing; });
    std::erase_if(outputs_, [&](const std::unique_ptr<Output>& p) { return p->handle == d; });
  }
  int AudioDevicesReleasing() override { return 0; }

  // ---- text and pictures
  bool RenderText(std::string_view utf8, const drv::TextStyle& style, int& width, int& height,
                  std::vector<std::uint8_t>& mask, std::string& faceUsed) override {
    if (Driver* lender = Lender()) return lender->RenderText(utf8, style, width, height, mask, faceUsed);
    return false;
  }

  // ---- seams
  void Step(std::int64_t ticks) { clock_.fetch_add(ticks); }
  void Post(const Event& ev) {
    queue_.push_back(ev);
    // The count is stamped here for every event, whatever the caller put in the field.
    queue_.back().focusMoves = focusMoves_;
  }
  NullWindow* Find(drv::Window handle) { return windows_.Find(handle); }
  void SetKey(int vk, bool down) {
    if (vk >= 0 && vk < 256) keys_[static_cast<std::size_t>(vk)] = down;
  }
  void ClearKeys() { keys_.fill(false); }
  void Focus(drv::Window handle) { MoveFocus(handle); }
  void Display(int w, int h, int hz) {
    displayW_ = w;
    displayH_ = h;
    hz_ = hz;
  }
  void Pad(int index, const TGamepad& s) {
    if (index >= 0 && index < MaxGamepads) pads_[static_cast<std::size_t>(index)] = s;
  }
  void SetRefuseAudio(bool on) {
    std::lock_guard<std::mutex> lock(audioLock_);
    refuseAudio_ = on;
  }
  // Plays up to the given number of bytes from the output opened earliest among those still open,
  // on the calling thread. Returns the bytes really pulled, or 0 when there is no output or that
  // one is already being played.
  int Play(int bytes) {
    drv::AudioSource* source = nullptr;
    drv::AudioDevice handle = 0;
    {
      std::lock_guard<std::mutex> lock(audioLock_);
      if (outputs_.empty() || outputs_.front()->playing) return 0;
      Output& o = *outputs_.front();
      // Set under the lock, this keeps ResetAudio and CloseAudio waiting while the source is used
      // without the lock below.
      o.playing = true;
      source = o.source;
      handle = o.handle;
    }
    // No lock of ours is held while pulling and reporting: the report may write again.
    std::array<std::uint8_t, 4096> chunk;
    std::uint32_t total = 0;
    while (total < static_cast<std::uint32_t>(std::max(bytes, 0))) {
      // The request is split into pieces of at most 4096 bytes: 10000 bytes are asked for as 4096,
      // 4096 and 1808.
      const std::uint32_t want =
          std::min<std::uint32_t>(static_cast<std::uint32_t>(bytes) - total, chunk.size());
      const std::uint32_t n = source->Pull(chunk.data(), want);
      {
        std::lock_guard<std::mutex> lock(audioLock_);
        playedBytes_.insert(playedBytes_.end(), chunk.begin(), chunk.begin() + n);
      }
      total += n;
      // A short pull means that the source has run dry, so the rest of the request is given up
      // rather than waited for.
      if (n < want) break;
    }
    // Reported once for the whole call, and also when nothing was pulled.
    source->Played(total);
    {
      std::lock_guard<std::mutex> lock(audioLock_);
      // The output is looked up again by its handle because the lock was released in between and
      // the list may have changed.
      if (Output* o = FindOutput(handle)) o->playing = false;
    }
    played_.notify_all();
    return static_cast<int>(total);
  }
  std::vector<std::uint8_t> TakePlayed() {
    std::lock_guard<std::mutex> lock(audioLock_);
    return std::exchange(playedBytes_, {});
  }
  bool HasLender() { return Lender() != nullptr; }

 private:
  // The backend's driver, which lends what is not a device; none on the null backend.
  Driver* Lender() {
    Driver& system = drv::SystemDriver();
    // On the null backend the system driver is this very object. Lending from it would make
    // ExecutablePath and the other lent calls call themselves without end, so it counts as no
    // lender.
    return &system == this ? nullptr : &system;
  }
  void MoveFocus(drv::Window to) {
    // Setting the focus to where it already is does not count as a move, so an unchanged count
    // means that the focus has stayed put.
    if (to == focus_) return;
    focus_ = to;
    ++focusMoves_;
  }
  void Revoke(NullWindow& w) {
    if (!w.lent) return;
    // The flag is cleared before the callback, so a call that leads back here does not revoke the
    // same loan twice.
    w.lent = false;
    w.events->PixelsRevoked();
  }
  void Fit(NullWindow& w) {
    const std::size_t n = static_cast<std::size_t>(w.w) * w.h;
    // A change in the number of words clears the picture to black. The memory may move then, so a
    // loan must have been revoked before the size changes.
    if (w.memory.size() != n) w.memory.assign(n, 0);
  }
  void Resize(NullWindow& w, int width, int height) {
    if (width <= 0 || height <= 0 || (width == w.w && height == w.h)) return;
    // Revoked before the size changes, so the borrower drops its pointer before a later Fit can
    // reallocate the memory. ClientSize gives the new size at once, while Resized is called only
    // when the queued event is pumped.
    Revoke(w);
    w.w = width;
    w.h = height;
    Post({Kind::Resize, w.handle, width, height, 0, false});
  }
  // The caller must hold audioLock_. The pointer stays valid when other outputs are added, because
  // the list holds each output through its own allocation.
  Output* FindOutput(drv::AudioDevice d) {
    for (auto& o : outputs_)
      if (o->handle == d) return o.get();
    return nullptr;
  }

  // Atomic, so one thread may step the clock while another reads it. The windows, event queue,
  // keys and pads have no lock and must be used from one thread.
  std::atomic<std::int64_t> clock_{TicksPerSecond};
  platcommon::HandleRegistry<NullWindow> windows_;
  drv::Window focus_ = 0;
  std::uint64_t focusMoves_ = 0;
  const std::uint64_t* reportedMoves_ = nullptr;  // a key's, while its event is reported
  std::deque<Event> queue_;
  drv::SystemEvents* system_ = nullptr;
  std::array<bool, 256> keys_{};
  std::array<TGamepad, MaxGamepads> pads_{};
  // A rate of 0 stands for a display that reports none, for which frame pacing assumes 60 Hz.
  int displayW_ = 1920, displayH_ = 1080, hz_ = 0;
  // Guards the outputs, their playing flags, the last handle, the refusal flag and the played
  // bytes. It is never held while a source is called.
  std::mutex audioLock_;
  std::condition_variable played_;
  std::vector<std::unique_ptr<Output>> outputs_;
  drv::AudioDevice lastOutput_ = 0;
  bool refuseAudio_ = false;
  std::vector<std::uint8_t> playedBytes_;
};

NullDriver& Null() {
  // Built at the first call, so it is ready even when used while other static objects are being
  // initialised.
  static NullDriver driver;
  return driver;
}

}  // namespace

namespace drv {
Driver& NullDriver() { return Null(); }
#ifdef KALVERN_NULL_IS_SYSTEM
Driver& SystemDriver() { return Null(); }
#endif
}  // namespace drv

namespace nulldrv {
bool Active() { return &drv::Active() == &drv::NullDriver(); }
std::int64_t Now() { return Null().ClockTicks(); }
void StepClock(std::int64_t nanoseconds) { Null().Step(nanoseconds); }
void StepMs(std::int64_t milliseconds) { Null().Step(milliseconds * 1'000'000); }
void Click(HWND window, int x, int y) { Null().Post({Kind::Click, window, x, y, 0, false}); }
void PressKey(HWND window, int vk, std::uint32_t shift, bool repeat) {
  // The key reads as down at once and stays so until it is released, whereas the window hears of
  // the press only when the event is pumped.
  Null().SetKey(vk, true);
  Null().Post({Kind::Key, window, vk, 0, shift, repeat});
}
void ReleaseKey(int vk) { Null().SetKey(vk, false); }
void ReleaseAllKeys() { Null().ClearKeys(); }
// Unlike Invalidate, this does not merge with a paint already waiting: each call queues one more.
void Expose(HWND window) { Null().Post({Kind::Paint, window, 0, 0, 0, false}); }
void RequestClose(HWND window) { Null().Post({Kind::Close, window, 0, 0, 0, false}); }
// Takes the same path as a resize by the program, so a size that is unchanged or not positive
// queues no event.
void ResizeByUser(HWND window, int w, int h) { Null().SetClientSize(window, w, h); }
void RequestQuit() { Null().Post({Kind::Quit, 0, 0, 0, 0, false}); }
void SetFocus(HWND window) { Null().Focus(window); }
bool WindowExists(HWND window) { return Null().Find(window) != nullptr; }
int Presents(HWND window) {
  const NullWindow* w = Null().Find(window);
  return w ? w->presents : 0;
}
void SetDisplay(int width, int height, int hz) { Null().Display(width, height, hz); }
void SetPad(int index, const TGamepad& state) { Null().Pad(index, state); }
void RefuseAudio(bool on) { Null().SetRefuseAudio(on); }
int PlayAudio(int bytes) { return Null().Play(bytes); }
// Hands over the bytes played since the last call and leaves the record empty.
std::vector<std::uint8_t> TakePlayedAudio() { return Null().TakePlayed(); }
bool RendersText() { return Null().HasLender(); }
}  // namespace nulldrv
