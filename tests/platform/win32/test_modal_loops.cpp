// Windows' own modal loops (the window menu, moving and sizing) hold the thread inside the
// dispatch of one message until they end. The application's idle passes, and with them
// its frames and timers, go on meanwhile; the keyboard is the loop's, and a key still down
// when the loop ends reads as up until it has been let go of.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/forms.h"
#include "platform/keyboard.h"
#include "tests/platform/win32/probe.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int VkF8 = 0x77;  // a key no other test presses or reads: the keyboard is shared
constexpr int VkEscape = 0x1B;
constexpr int PassesInside = 30;

bool KeyDown(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

// Ends the system's loop from another thread should the test's own passes stop with it,
// so that a loop without frames fails the test instead of hanging it.
class Watchdog {
 public:
  explicit Watchdog(HWND window)
      : thread_([this, window] {
          std::unique_lock<std::mutex> lock(lock_);
          if (ended_.wait_for(lock, std::chrono::seconds(10), [this] { return over_; })) return;
          fired_ = true;
          probe::Post(window, probe::WmCancelMode, 0, 0);
          probe::Post(window, probe::WmKeyDown, VkEscape, 0);
          probe::Post(window, probe::WmClose, 0, 0);
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(lock_);
      over_ = true;
    }
    ended_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  bool Fired() {
    std::lock_guard<std::mutex> lock(lock_);
    return fired_;
  }

 private:
  std::mutex lock_;
  std::condition_variable ended_;
  bool over_ = false, fired_ = false;
  std::thread thread_;
};

}  // namespace

TEST(Win32ModalLoops, IdlePassesAndTimersGoOnInsideTheSystemsLoops) {
  struct Case {
    const char* what;
    std::uintptr_t command;
    std::intptr_t lp;
    bool (*inside)();
    void (*end)(HWND window);
  };
  const Case cases[] = {
      {"the window menu, as Alt+Space opens it", probe::ScKeyMenu, ' ', probe::InMenu,
       [](HWND) { probe::EndMenu(); }},
      {"moving by the keyboard", probe::ScMove, 0, probe::InMoveOrSize,
       [](HWND h) { probe::Post(h, probe::WmKeyDown, VkEscape, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TForm* main = nullptr;
    Application.CreateForm(main);
    const HWND h = main->Handle();
    TTimer timer;
    timer.SetInterval(20);
    int passes = 0, inside = 0, ticksInside = 0;
    bool asked = false, entered = false, left = false;
    bool downInside = false, downAfterLoop = true, downWhenPressedAgain = false;
    Clock::time_point enteredAt{}, leftAt{};
    Watchdog watchdog(h);
    timer.OnTimer = [&](TObject*) { ticksInside += c.inside() ? 1 : 0; };
    timer.SetEnabled(true);
    Application.OnIdle = [&](TObject*, bool& done) {
      done = false;
      ++passes;
      if (!asked) {
        // The system's loops end when the window loses the foreground (another test's window
        // taking it ended both early), and keys from the input queue go to the foreground's
        // thread: the loop opens once the window has the foreground, and no test runs beside
        // this one.
        if (passes >= 5 && probe::ForegroundWindow() == h && probe::FocusWindow() == h) {
          asked = true;
          probe::Post(h, probe::WmSysCommand, c.command, c.lp);
        }
      } else if (c.inside()) {
        if (!entered) {
          entered = true;
          enteredAt = Clock::now();
          probe::InjectKey(VkF8, true);  // held from inside the loop to after it
        }
        downInside = downInside || KeyDown(VkF8);
        if (++inside == PassesInside) c.end(h);
      } else if (entered && !left) {
        left = true;
        leftAt = Clock::now();
        downAfterLoop = KeyDown(VkF8);
        probe::InjectKey(VkF8, false);
      } else if (left && passes % 10 == 0) {
        // Pressed anew, the key is down again.
        if (!downWhenPressedAgain && KeyDown(VkF8)) {
          downWhenPressedAgain = true;
          probe::InjectKey(VkF8, false);
          main->Close();
        } else if (!downWhenPressedAgain) {
          probe::InjectKey(VkF8, true);
        }
      }
    };
    Application.Run();
    Application.OnIdle = nullptr;
    probe::InjectKey(VkF8, false);
    ASSERT_FALSE(watchdog.Fired()) << "ended from outside: asked " << asked << ", entered " << entered
                                   << ", left " << left << ", " << inside << " passes inside";
    EXPECT_GE(inside, PassesInside) << "idle passes inside the loop";
    EXPECT_GE(ticksInside, 1) << "the timer fires inside the loop";
    const double seconds = std::chrono::duration<double>(leftAt - enteredAt).count();
    std::printf("%s: %d idle passes and %d timer events in %.3f s\n", c.what, inside, ticksInside,
                seconds);
    EXPECT_FALSE(downInside) << "a key reads as up while the system's loop has the keyboard";
    EXPECT_FALSE(downAfterLoop) << "a key down when the loop ended reads as up until let go of";
    EXPECT_TRUE(downWhenPressedAgain) << "pressed again, it reads as down";
  }
}
