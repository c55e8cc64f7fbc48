// Game controllers over SDL's game-controller API: each connected pad holds the virtual
// keys of the buttons and axes it has down, and the keyboard state ORs them in. SDL's
// mapping database turns the common pads into one layout (A, B, X, Start, d-pad, left
// stick, triggers), so this file names buttons by their place, not by a pad's wiring.
#include <array>

#include "platform/keyboard.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// More pads than anyone holds at once; a pad plugged in beyond this is not heard.
constexpr int MaxPads = 8;
std::array<SDL_GameController*, MaxPads> g_pads{};

// A stick or trigger counts as held past half its travel (SDL's full travel is 32767).
constexpr Sint16 HalfTravel = 16384;

bool PastHalf(SDL_GameController* pad, SDL_GameControllerAxis axis, int sign) {
  const int v = SDL_GameControllerGetAxis(pad, axis);
  return sign > 0 ? v > HalfTravel : v < -HalfTravel;
}

bool Pressed(SDL_GameController* pad, SDL_GameControllerButton b) {
  return SDL_GameControllerGetButton(pad, b) != 0;
}

bool PadHolds(SDL_GameController* pad, int vk) {
  switch (vk) {
    case VK_LEFT:
      return Pressed(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT) ||
             PastHalf(pad, SDL_CONTROLLER_AXIS_LEFTX, -1);
    case VK_RIGHT:
      return Pressed(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) ||
             PastHalf(pad, SDL_CONTROLLER_AXIS_LEFTX, +1);
    case VK_UP:  // fire
      return Pressed(pad, SDL_CONTROLLER_BUTTON_A) ||
             PastHalf(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, +1);
    case VK_DOWN:  // sweepcharge
      return Pressed(pad, SDL_CONTROLLER_BUTTON_B) || Pressed(pad, SDL_CONTROLLER_BUTTON_X) ||
             PastHalf(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, +1);
    case VK_RETURN:
      return Pressed(pad, SDL_CONTROLLER_BUTTON_START);
    default:
      return false;
  }
}

void OpenPad(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  for (SDL_GameController* pad : g_pads)
    if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return;
  for (SDL_GameController*& slot : g_pads) {
    if (slot) continue;
    slot = SDL_GameControllerOpen(deviceIndex);  // null when it went away meanwhile
    return;
  }
}

void ClosePad(SDL_JoystickID id) {
  for (SDL_GameController*& slot : g_pads) {
    if (slot && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(slot)) == id) {
      SDL_GameControllerClose(slot);
      slot = nullptr;
    }
  }
}

}  // namespace

namespace sdlplat {

void InitGamepads() {
  // The game's own focus gate decides when pad keys count; SDL must keep tracking the
  // pads meanwhile, or a button released while another window has the focus would still
  // be held when ours gets it back.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // Without the service the game is played with the keyboard, as before.
  (void)SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void HandleGamepadEvent(const SDL_Event& ev) {
  if (ev.type == SDL_CONTROLLERDEVICEADDED) OpenPad(ev.cdevice.which);
  if (ev.type == SDL_CONTROLLERDEVICEREMOVED) ClosePad(ev.cdevice.which);
}

bool GamepadKeyDown(int vk) {
  for (SDL_GameController* pad : g_pads)
    // A pad pulled out reads as nothing held even before its removal is handled.
    if (pad && SDL_GameControllerGetAttached(pad) && PadHolds(pad, vk)) return true;
  return false;
}

}  // namespace sdlplat
