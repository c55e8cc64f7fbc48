// Linked into a test build of the game (never into the game itself): a virtual gamepad
// played by a script. No input device can be made on these machines (no uinput), so the
// pad is SDL's own virtual joystick, attached as a game controller; from there on the
// game's pad code runs exactly as for a real pad, from the plug-in event to the poll.
//
// The script comes line by line from the FIFO named by KALVERN_PAD_FIFO:
//   plug | unplug | button NAME 0|1 | axis NAME VALUE | tap button NAME | tap axis NAME VALUE
// with SDL's controller names (a, b, start, dpleft, leftx, righttrigger, ...) and raw
// axis values (-32768..32767; a trigger rests at -32768). A tap holds the button or axis
// until the game has read it so, and lets go from within that read: the game sees it in
// exactly one frame however slow the machine, where a hold timed by the clock could end
// before any frame or last several. Each tap taken, plug and unplug done appends a line
// to the file named by KALVERN_PAD_ACK, so the script knows when to go on.
#include <SDL.h>
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The tap in progress: the button or axis (-1 for none) and the value the game is to
// read once, and what to leave it at after that read.
struct Tap {
  std::mutex Lock;
  std::condition_variable Taken;
  SDL_Joystick* Stick = nullptr;
  int Button = -1;
  int Axis = -1;
  int Value = 0;
  int Rest = 0;
  bool Pending = false;
};
Tap g_tap;

// Called on the game's thread with the value it just read; returns that value.
Uint8 NoteButtonRead(SDL_GameControllerButton b, Uint8 v) {
  std::lock_guard<std::mutex> lock(g_tap.Lock);
  if (!g_tap.Pending || g_tap.Button != b || v == 0) return v;
  // Released here, before the read returns: the frame that read it goes on seeing it
  // held, and the next event pump, before the next frame, lets it go.
  SDL_JoystickSetVirtualButton(g_tap.Stick, b, SDL_RELEASED);
  g_tap.Pending = false;
  g_tap.Taken.notify_all();
  return v;
}

Sint16 NoteAxisRead(SDL_GameControllerAxis a, Sint16 v) {
  std::lock_guard<std::mutex> lock(g_tap.Lock);
  if (!g_tap.Pending || g_tap.Axis != a || v != g_tap.Value) return v;
  SDL_JoystickSetVirtualAxis(g_tap.Stick, a, static_cast<Sint16>(g_tap.Rest));
  g_tap.Pending = false;
  g_tap.Taken.notify_all();
  return v;
}

// SDL's own definition of the function that one here stands in front of.
template <typename F>
F* Next(const char* name) {
  return reinterpret_cast<F*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The game's reads of a pad pass through here on their way to SDL, so that a tap can see
// them; this test build of the game defines them, and SDL's own come next.
extern "C" Uint8 SDLCALL SDL_GameControllerGetButton(SDL_GameController* pad,
                                                     SDL_GameControllerButton b) {
  static const auto real =
      Next<decltype(SDL_GameControllerGetButton)>("SDL_GameControllerGetButton");
  return NoteButtonRead(b, real(pad, b));
}

extern "C" Sint16 SDLCALL SDL_GameControllerGetAxis(SDL_GameController* pad,
                                                    SDL_GameControllerAxis a) {
  static const auto real = Next<decltype(SDL_GameControllerGetAxis)>("SDL_GameControllerGetAxis");
  return NoteAxisRead(a, real(pad, a));
}

namespace {

struct Pad {
  SDL_Joystick* stick = nullptr;
  SDL_JoystickID id = -1;

  void Plug() {
    if (stick) return;
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                                SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) return;
    id = SDL_JoystickGetDeviceInstanceID(index);
    stick = SDL_JoystickOpen(index);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  }
  void Unplug() {
    if (!stick) return;
    SDL_JoystickClose(stick);
    stick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }
};

// Appends the line done to the acknowledgement file, if there is one.
void Acknowledge(const char* ack, const char* done) {
  if (!ack) return;
  std::ofstream out(ack, std::ios::app);
  out << done << "\n";
}

// Holds the tap's input until the game has read it (a generous 30 s at most), then
// acknowledges it.
void TapAndWait(Pad& pad, int button, int axis, int value, const char* ack) {
  {
    std::unique_lock<std::mutex> lock(g_tap.Lock);
    g_tap.Stick = pad.stick;
    g_tap.Button = button;
    g_tap.Axis = axis;
    g_tap.Value = value;
    g_tap.Rest = 0;
    g_tap.Pending = true;
    if (button >= 0) {
      SDL_JoystickSetVirtualButton(pad.stick, button, SDL_PRESSED);
    } else {
      SDL_JoystickSetVirtualAxis(pad.stick, axis, static_cast<Sint16>(value));
    }
    if (!g_tap.Taken.wait_for(lock, std::chrono::seconds(30), [] { return !g_tap.Pending; })) {
      std::fprintf(stderr, "pad driver: the game never read the tap\n");
      g_tap.Pending = false;
    }
  }
  Acknowledge(ack, "tap");
}

void Play(std::string path) {
  // The game starts SDL's controller service during its start-up.
  while (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const char* ack = std::getenv("KALVERN_PAD_ACK");
  std::ifstream script(path);
  Pad pad;
  std::string line;
  while (std::getline(script, line)) {
    char name[32] = "";
    int value = 0;
    if (line == "plug") {
      pad.Plug();
      Acknowledge(ack, "plug");
    } else if (line == "unplug") {
      pad.Unplug();
      Acknowledge(ack, "unplug");
    } else if (std::sscanf(line.c_str(), "tap button %31s", name) == 1 && pad.stick) {
      TapAndWait(pad, SDL_GameControllerGetButtonFromString(name), -1, 1, ack);
    } else if (std::sscanf(line.c_str(), "tap axis %31s %d", name, &value) == 2 && pad.stick) {
      TapAndWait(pad, -1, SDL_GameControllerGetAxisFromString(name), value, ack);
    } else if (std::sscanf(line.c_str(), "button %31s %d", name, &value) == 2 && pad.stick) {
      SDL_JoystickSetVirtualButton(pad.stick, SDL_GameControllerGetButtonFromString(name),
                                   value ? SDL_PRESSED : SDL_RELEASED);
    } else if (std::sscanf(line.c_str(), "axis %31s %d", name, &value) == 2 && pad.stick) {
      SDL_JoystickSetVirtualAxis(pad.stick, SDL_GameControllerGetAxisFromString(name),
                                 static_cast<Sint16>(value));
    } else {
      std::fprintf(stderr, "pad driver: cannot do '%s'\n", line.c_str());
    }
  }
}

const bool g_started = [] {
  if (const char* path = std::getenv("KALVERN_PAD_FIFO")) std::thread(Play, std::string(path)).detach();
  return true;
}();

}  // namespace
