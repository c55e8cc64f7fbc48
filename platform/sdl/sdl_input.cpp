// The SDL driver's input: keys by virtual-key code over the scancodes SDL tracks (letters
// and digits through the active layout), the focus, and game controllers. SDL's mapping
// database turns the common pads into one layout, so buttons are named by their place,
// not by a pad's wiring.
#include <algorithm>
#include <array>

#include "platform/sdl/sdl_driver.h"

namespace {

// The keys whose place does not depend on the layout, the one table both ways: the
// physical keys (SDL scancodes) to look at for a virtual-key code, and the code a pressed
// key reports. Each row is a run of consecutive codes on consecutive scancodes; a code
// may have two rows (both Shifts, Return and keypad Enter).
struct FixedKeys {
  int vk;
  SDL_Scancode first;
  int count = 1;
};
constexpr FixedKeys FixedKeyTable[] = {
    {0x08, SDL_SCANCODE_BACKSPACE}, {0x09, SDL_SCANCODE_TAB},
    {0x0D, SDL_SCANCODE_RETURN},    {0x0D, SDL_SCANCODE_KP_ENTER},
    {0x10, SDL_SCANCODE_LSHIFT},    {0x10, SDL_SCANCODE_RSHIFT},
    {0x11, SDL_SCANCODE_LCTRL},     {0x11, SDL_SCANCODE_RCTRL},
    {0x12, SDL_SCANCODE_LALT},      {0x12, SDL_SCANCODE_RALT},
    {0x1B, SDL_SCANCODE_ESCAPE},    {0x20, SDL_SCANCODE_SPACE},
    {0x21, SDL_SCANCODE_PAGEUP},    {0x22, SDL_SCANCODE_PAGEDOWN},
    {0x23, SDL_SCANCODE_END},       {0x24, SDL_SCANCODE_HOME},
    {0x25, SDL_SCANCODE_LEFT},      {0x26, SDL_SCANCODE_UP},
    {0x27, SDL_SCANCODE_RIGHT},     {0x28, SDL_SCANCODE_DOWN},
    {0x2D, SDL_SCANCODE_INSERT},    {0x2E, SDL_SCANCODE_DELETE},
    {0x60, SDL_SCANCODE_KP_0},      {0x61, SDL_SCANCODE_KP_1, 9},  // keypad digits
    {0x70, SDL_SCANCODE_F1, 12},
};

bool IsLetterKey(SDL_Keycode k) { return k >= SDLK_a && k <= SDLK_z; }

// The key for letter i (0 for A): the one that types it on the active layout. A layout
// without Latin letters (Cyrillic, Greek, Hebrew) has none, and the key at the letter's
// place on a US keyboard stands in, so the same physical keys play; a key that types a
// letter of its own keeps to that letter.
SDL_Scancode LetterKey(int i) {
  const SDL_Scancode typed = SDL_GetScancodeFromKey(SDLK_a + i);
  if (typed != SDL_SCANCODE_UNKNOWN) return typed;
  const auto place = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
  return IsLetterKey(SDL_GetKeyFromScancode(place)) ? SDL_SCANCODE_UNKNOWN : place;
}

bool ScancodeDown(const Uint8* state, int count, SDL_Scancode sc) {
  return sc != SDL_SCANCODE_UNKNOWN && sc < count && state[sc] != 0;
}

// Slots of the pads plugged in, in the order they came; one beyond these is not heard.
std::array<SDL_GameController*, MaxGamepads> g_pads{};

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

// SDL's axes over 32768, so that half their travel (16384) is exactly 0.5.
float Axis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
  return std::clamp(SDL_GameControllerGetAxis(pad, axis) / 32768.0f, -1.0f, 1.0f);
}

// SDL moves its keyboard focus and queues the window's focus event in the same step, so
// counting the events as they are queued keeps the count with SDL_GetKeyboardFocus, also
// when a switch away and back comes in one pump. A key's event queued before such a switch
// is handed out after it: each key event queued is noted with the count then, so that
// FocusMoves gives that count while the key is reported. Main thread only: SDL queues
// the window system's events there, and the events of other threads are not ours to look
// at.
SDL_threadID g_watchThread = 0;
std::uint64_t g_focusMoves = 0;

struct KeyNote {
  Uint32 timestamp, windowID;
  SDL_Scancode scancode;
  Uint8 repeat;
  std::uint64_t focusMoves;
  bool Is(const SDL_KeyboardEvent& key) const {
    return timestamp == key.timestamp && windowID == key.windowID && scancode == key.keysym.scancode &&
           repeat == key.repeat;
  }
};
// The key events queued and not yet handed out, oldest first. More than fit (a queue
// nobody reads) push the oldest out: those report the count as it is now.
constexpr std::size_t KeyNotes = 256;
std::array<KeyNote, KeyNotes> g_keyNotes{};
std::size_t g_keyNoteHead = 0, g_keyNoteCount = 0;
// The noted count of the key being reported, while it is.
bool g_reporting = false;
std::uint64_t g_reportedMoves = 0;

int WatchFocusAndKeys(void*, SDL_Event* ev) {
  if (SDL_ThreadID() != g_watchThread) return 0;
  if (ev->type == SDL_WINDOWEVENT &&
      (ev->window.event == SDL_WINDOWEVENT_FOCUS_GAINED || ev->window.event == SDL_WINDOWEVENT_FOCUS_LOST))
    ++g_focusMoves;
  if (ev->type == SDL_KEYDOWN) {
    if (g_keyNoteCount == KeyNotes) {
      g_keyNoteHead = (g_keyNoteHead + 1) % KeyNotes;
      --g_keyNoteCount;
    }
    const SDL_KeyboardEvent& key = ev->key;
    g_keyNotes[(g_keyNoteHead + g_keyNoteCount++) % KeyNotes] = {key.timestamp, key.windowID,
                                                                 key.keysym.scancode, key.repeat, g_focusMoves};
  }
  return 0;
}

// The note of a key event being handed out, and the older ones before it (events SDL
// dropped) off the list; null when it has none.
const KeyNote* TakeKeyNote(const SDL_KeyboardEvent& key) {
  for (std::size_t i = 0; i < g_keyNoteCount; ++i) {
    const KeyNote& note = g_keyNotes[(g_keyNoteHead + i) % KeyNotes];
    if (!note.Is(key)) continue;
    g_keyNoteHead = (g_keyNoteHead + i + 1) % KeyNotes;
    g_keyNoteCount -= i + 1;
    return &note;
  }
  return nullptr;
}

}  // namespace

namespace sdldrv {

bool SdlDriver::KeyIsDown(int vk) {
  SDL_Scancode a = SDL_SCANCODE_UNKNOWN, b = SDL_SCANCODE_UNKNOWN;
  if (vk >= 'A' && vk <= 'Z') {
    a = LetterKey(vk - 'A');
  } else if (vk >= '0' && vk <= '9') {
    // The digit row types digits on every layout, as SDL keeps it.
    a = SDL_GetScancodeFromKey(SDLK_0 + (vk - '0'));
  } else {
    for (const FixedKeys& k : FixedKeyTable) {
      if (vk < k.vk || vk >= k.vk + k.count) continue;
      (a == SDL_SCANCODE_UNKNOWN ? a : b) = static_cast<SDL_Scancode>(k.first + (vk - k.vk));
    }
  }
  if (a == SDL_SCANCODE_UNKNOWN) return false;
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  return state && (ScancodeDown(state, count, a) || ScancodeDown(state, count, b));
}

int VirtualKeyFromKeysym(const SDL_Keysym& key) {
  if (IsLetterKey(key.sym)) return 'A' + (key.sym - SDLK_a);
  if (key.sym >= SDLK_0 && key.sym <= SDLK_9) return '0' + (key.sym - SDLK_0);
  // A letter key of a layout without Latin letters reports the letter it stands in for.
  if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z) {
    const int i = key.scancode - SDL_SCANCODE_A;
    return LetterKey(i) == key.scancode ? 'A' + i : 0;
  }
  for (const FixedKeys& k : FixedKeyTable)
    if (key.scancode >= k.first && key.scancode < k.first + k.count) return k.vk + (key.scancode - k.first);
  return 0;
}

drv::Window SdlDriver::FocusWindow() {
  SDL_Window* w = SDL_GetKeyboardFocus();
  return w ? SDL_GetWindowID(w) : 0;
}

std::uint64_t SdlDriver::FocusMoves() { return g_reporting ? g_reportedMoves : g_focusMoves; }

void WatchFocus() {
  g_watchThread = SDL_ThreadID();
  SDL_AddEventWatch(WatchFocusAndKeys, nullptr);
}

ReportingKey::ReportingKey(const SDL_KeyboardEvent& key) {
  const KeyNote* note = TakeKeyNote(key);
  g_reporting = note != nullptr;
  if (note) g_reportedMoves = note->focusMoves;
}

ReportingKey::~ReportingKey() { g_reporting = false; }

void StartPads() {
  // The game's own focus gate decides when pad input counts; SDL must keep tracking the
  // pads meanwhile, or a button released while another window has the focus would still
  // be held when ours gets it back.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // Without the service the game is played with the keyboard. Pads plugged in already
  // arrive as device-added events.
  (void)SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void HandlePadEvent(const SDL_Event& ev) {
  if (ev.type == SDL_CONTROLLERDEVICEADDED) OpenPad(ev.cdevice.which);
  if (ev.type == SDL_CONTROLLERDEVICEREMOVED) ClosePad(ev.cdevice.which);
}

void SdlDriver::ReadGamepad(int index, TGamepad& state) {
  SDL_GameController* pad = g_pads[static_cast<std::size_t>(index)];
  // A pad pulled out reads as not there even before its removal is handled.
  if (!pad || !SDL_GameControllerGetAttached(pad)) return;
  auto held = [pad](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
  state.Connected = true;
  state.DpadLeft = held(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  state.DpadRight = held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  state.DpadUp = held(SDL_CONTROLLER_BUTTON_DPAD_UP);
  state.DpadDown = held(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  state.A = held(SDL_CONTROLLER_BUTTON_A);
  state.B = held(SDL_CONTROLLER_BUTTON_B);
  state.X = held(SDL_CONTROLLER_BUTTON_X);
  state.Y = held(SDL_CONTROLLER_BUTTON_Y);
  state.Start = held(SDL_CONTROLLER_BUTTON_START);
  state.Back = held(SDL_CONTROLLER_BUTTON_BACK);
  state.LeftX = Axis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  state.LeftY = Axis(pad, SDL_CONTROLLER_AXIS_LEFTY);
  state.LeftTrigger = Axis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  state.RightTrigger = Axis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
}

}  // namespace sdldrv
