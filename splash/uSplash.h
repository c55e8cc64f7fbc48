#pragma once
// The splash window shown before the main window exists: the artwork with one line of
// title and version over its lower edge. It closes after a given time, on a click, or on
// Enter, Esc or Space.
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/forms.h"
#include "platform/image.h"
#include "platform/label.h"

class TSplashForm : public TForm {
  struct TCreateKey {
    explicit TCreateKey() = default;
  };

 public:
  // The way to make one: sets up the window, its picture, its label and a timer of
  // ADurationMs milliseconds (0: no timer), which starts counting here.
  static std::unique_ptr<TSplashForm> CreateSplash(std::string_view AGameTitle,
                                                   std::string_view AVersion,
                                                   std::uint32_t ADurationMs);
  // Only CreateSplash can supply the key.
  TSplashForm(TCreateKey, std::string_view AGameTitle, std::string_view AVersion,
              std::uint32_t ADurationMs);
  ~TSplashForm() override;

 private:
  friend struct TSplashFormAccess;  // the tests look at the controls and call the handlers

  void CloseSplash();
  void SplashTimer(TObject* Sender);
  void SplashClick(TObject* Sender);
  void SplashKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);

  std::unique_ptr<TImage> FImage;
  std::unique_ptr<TLabel> FLblTitle;
  std::unique_ptr<TTimer> FTimer;
};

// Shows the splash modally and returns once it has closed; the window is freed on every
// path out.
void ShowSplash(std::string_view AGameTitle, std::string_view AVersion, std::uint32_t ADurationMs);
