#pragma once
// The Win32 driver, whose methods the win_*.cpp files define, each beside the system calls
// of its part (kernel, windows, audio, pads, pictures, text). Contracts: platform/driver.h.
#include <string>
#include <string_view>

#include "platform/driver.h"

namespace w32 {

class Win32Driver final : public drv::Driver {
 public:
  // system (win_kernel.cpp, win_window.cpp for StartUp)
  bool StartUp(std::string& error) override;
  std::int64_t ClockTicks() override;
  std::int64_t ClockRate() override;
  void SleepMs(std::uint32_t ms) override;
  std::string ExecutablePath() override;
  bool FindEmbedded(std::string_view name, const unsigned char*& data, std::size_t& size) override;

  // video (win_window.cpp)
  drv::Window OpenWindow(drv::WindowEvents* events) override;
  void CloseWindow(drv::Window w) override;
  void ShowWindow(drv::Window w, bool shown) override;
  bool WindowVisible(drv::Window w) override;
  bool ClientSize(drv::Window w, int& width, int& height) override;
  void SetClientSize(drv::Window w, int width, int height) override;
  void Centre(drv::Window w) override;
  void SetCaption(drv::Window w, std::string_view utf8) override;
  void SetStyle(drv::Window w, bool borderless, bool topmost) override;
  void SetIcon(drv::Window w, const std::uint32_t* rgba, int width, int height) override;
  void SetFullScreen(drv::Window w, bool on) override;
  bool IsFullScreen(drv::Window w) override;
  void Invalidate(drv::Window w) override;
  std::uint32_t* LendPixels(drv::Window w, int width, int height) override;
  bool Present(drv::Window w, const std::uint32_t* src, int srcWidth, int srcHeight,
               const drv::Rect* rects, int count) override;
  int RefreshHz(drv::Window w) override;
  std::uint32_t ShownPixel(drv::Window w, int x, int y) override;

  // event pump (win_window.cpp)
  void SetSystemEvents(drv::SystemEvents* events) override;
  bool PumpEvent(int timeoutMs) override;
  bool FramesByWait() override { return false; }
  void WaitFrame() override {}

  // input (win_window.cpp; pads in win_pad.cpp)
  bool KeyIsDown(int vk) override;
  drv::Window FocusWindow() override;
  void ReadPad(int index, drv::PadState& state) override;

  // sound (win_audio.cpp)
  drv::AudioDevice OpenAudio(const drv::AudioFormat& format, drv::AudioEvents* events) override;
  void PostAudio(drv::AudioDevice d, const void* data, std::uint32_t bytes) override;
  void ResetAudio(drv::AudioDevice d) override;
  void CloseAudio(drv::AudioDevice d) override;
  int AudioDevicesReleasing() override;

  // text and pictures (win_text.cpp, win_picture.cpp)
  bool RenderText(std::string_view utf8, const drv::TextStyle& style, int& width, int& height,
                  std::vector<std::uint8_t>& mask, std::string& faceUsed) override;
  bool DecodePng(const unsigned char* data, std::size_t size, int& width, int& height,
                 std::vector<std::uint32_t>& pixels) override;
};

// UTF-8 to UTF-16 and back (invalid sequences become U+FFFD).
std::wstring Widen(std::string_view utf8);
std::string Narrow(const wchar_t* utf16, int length);

}  // namespace w32
