// Linked into a test build of the game (never into the game itself): a virtual gamepad
// played by a script. No input device can be made on these machines (no uinput), so the
// pad is SDL's own virtual joystick, attached as a game controller; from there on the
// game's pad code runs exactly as for a real pad, from the plug-in event to the poll.
//
// The script comes line by line from the FIFO named by KALVERN_PAD_FIFO:
//   plug | unplug | button NAME 0|1 | axis NAME VALUE
// with SDL's controller names (a, b, start, dpleft, leftx, righttrigger, ...) and raw
// axis values (-32768..32767; a trigger rests at -32768).
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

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

void Play(std::string path) {
  // The game starts SDL's controller service during its start-up.
  while (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream script(path);
  Pad pad;
  std::string line;
  while (std::getline(script, line)) {
    char name[32] = "";
    int value = 0;
    if (line == "plug") {
      pad.Plug();
    } else if (line == "unplug") {
      pad.Unplug();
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
