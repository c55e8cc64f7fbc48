// Key-to-pixels latency of the running game, for bench/key_latency.sh: one short game's
// lane steps. It presses Right and Left in turn through XTEST, as a keyboard would, and
// times each press until a pixel on the ship lane's left radial line (marked while the
// ship is in that lane) changes, read by a 1 x 1 XGetImage poll of the screen.
//
//   kalvern_key_latency X Y X2 Y2 STEPS PERIOD_MS PHASE
//
// (X, Y): a screen point on the marked line, within 2 pixels; the ship must be in that
// lane, the window focused. (X2, Y2): a point on the right radial line of the lane to the
// right, which a step there marks: each step is confirmed by it, 40 ms later, so that a
// shot or enemy crossing the line, or the ship being lost, is not taken for the step. Each press comes a whole number of refreshes (PERIOD_MS)
// after the change that the previous one brought, plus a part of a refresh: the parts
// are (i + PHASE) / STEPS for i = 0 .. STEPS-1 in a shuffled order, so the presses fall
// at phases spread evenly over the game's frames (a whole number of frames would hit
// the same phase each time). PHASE in [0, 1) shifts them for the next game of a pool.
// Prints one line per step, the time in ms. Ends early when a press brings no change
// within 250 ms (status 3: the ship was lost) or the step is not confirmed (status 4).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr unsigned long MarkColour = 0xFFF078;  // the marked line's core, 0xRRGGBB
constexpr int NearMark = 40;                    // per channel

bool NearMarkColour(unsigned long p) {
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((MarkColour >> shift) & 0xFF);
    if (std::abs(d) > NearMark) return false;
  }
  return true;
}

class XSession {
 public:
  XSession() : dpy_(XOpenDisplay(nullptr)) {}
  ~XSession() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;
  Display* dpy() const { return dpy_; }

  unsigned long Pixel(int x, int y) const {
    XImage* img = XGetImage(dpy_, DefaultRootWindow(dpy_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
  }
  void Key(KeyCode code, bool down) const {
    XTestFakeKeyEvent(dpy_, code, down ? True : False, CurrentTime);
    XFlush(dpy_);
  }

 private:
  Display* dpy_;
};

// Whether the line near (x, y), within 2 pixels, shows the mark.
bool MarkedNear(const XSession& screen, int x, int y) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (NearMarkColour(screen.Pixel(x + dx, y + dy))) return true;
  return false;
}

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "kalvern_key_latency: %s\n", why);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) Fail("usage: kalvern_key_latency X Y X2 Y2 STEPS PERIOD_MS PHASE");
  int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  const int x2 = std::atoi(argv[3]), y2 = std::atoi(argv[4]);
  const int steps = std::atoi(argv[5]);
  const duration<double, std::milli> period(std::atof(argv[6]));
  const double phase = std::atof(argv[7]);
  if (steps <= 0 || period.count() <= 0) Fail("STEPS and PERIOD_MS must be positive");

  XSession screen;
  if (!screen.dpy()) Fail("no display");
  int ev = 0, err = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(screen.dpy(), &ev, &err, &major, &minor)) Fail("no XTEST");
  const KeyCode right = XKeysymToKeycode(screen.dpy(), XK_Right);
  const KeyCode left = XKeysymToKeycode(screen.dpy(), XK_Left);

  // The line is a few pixels wide at most: take the pixel nearest the point that shows it.
  bool found = false;
  for (int r = 0; r <= 2 && !found; ++r)
    for (int dy = -r; dy <= r && !found; ++dy)
      for (int dx = -r; dx <= r && !found; ++dx)
        if (NearMarkColour(screen.Pixel(x + dx, y + dy))) {
          x += dx;
          y += dy;
          found = true;
        }
  if (!found) Fail("the lane is not marked at the point given");

  std::vector<int> order(steps);
  std::iota(order.begin(), order.end(), 0);
  std::mt19937 rng(static_cast<unsigned>(phase * 1e6) + static_cast<unsigned>(steps));
  std::shuffle(order.begin(), order.end(), rng);

  // Well past the lane step's cooldown, and a whole number of refreshes.
  const duration<double, std::milli> gap = period * 10;
  Clock::time_point changed = Clock::now();
  for (int i = 0; i < steps; ++i) {
    const auto wait = gap + period * ((order[i] + phase) / steps);
    std::this_thread::sleep_until(changed + std::chrono::duration_cast<Clock::duration>(wait));
    // Right leaves the lane (the line loses its mark); Left comes back.
    const bool toMarked = i % 2 == 1;
    const KeyCode key = toMarked ? left : right;
    const Clock::time_point pressed = Clock::now();
    screen.Key(key, true);
    bool seen = false;
    while (Clock::now() - pressed < milliseconds(250)) {
      if (NearMarkColour(screen.Pixel(x, y)) == toMarked) {
        seen = true;
        break;
      }
      // Each poll is a request the X server serves between the game's; a short pause keeps
      // the poll from crowding them out, at a cost of its own length in resolution.
      std::this_thread::sleep_for(microseconds(100));
    }
    changed = Clock::now();
    screen.Key(key, false);
    if (!seen) {
      std::fprintf(stderr, "kalvern_key_latency: step %d brought no change (ship lost?)\n", i);
      return 3;
    }
    // A shot or an enemy crossing the line also changes the pixel, but not for long, and
    // it leaves the next lane's far line as it was.
    std::this_thread::sleep_for(milliseconds(40));
    if (NearMarkColour(screen.Pixel(x, y)) != toMarked || MarkedNear(screen, x2, y2) == toMarked) {
      std::fprintf(stderr, "kalvern_key_latency: step %d not confirmed\n", i);
      return 4;
    }
    std::printf("%.3f\n", duration<double, std::milli>(changed - pressed).count());
    std::fflush(stdout);
  }
  return 0;
}
