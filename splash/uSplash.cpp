// The splash window: built in code, shown modally, closed by its timer, a click or a key.
#include "splash/uSplash.h"

#include <string>

#include "platform/resources.h"
#include "platform/runtime.h"

namespace {
// The window's size and the label's box are fixed to this design, whatever the screen.
constexpr int SplashWidth = 960;
constexpr int SplashHeight = 540;
constexpr TRect TitleBox = {20, 489, 20 + 920, 489 + 36};  // top = round(540 * 0.905)
constexpr const char* TitleFormat = "%s  -  v%s";
constexpr const char* TitleFont = "Segoe UI";
constexpr int TitleFontSize = 15;
constexpr TColor TitleColor = 0x00FFF55A;  // light cyan
constexpr const char* PictureResource = "SPLASH_IMG";
constexpr const char* PictureFile = "splash.png";
constexpr std::uint16_t KeyEnter = 13, KeyEsc = 27, KeySpace = 32;
}  // namespace

std::unique_ptr<TSplashForm> TSplashForm::CreateSplash(std::string_view AGameTitle,
                                                       std::string_view AVersion,
                                                       std::uint32_t ADurationMs) {
  return std::make_unique<TSplashForm>(TCreateKey{}, AGameTitle, AVersion, ADurationMs);
}

TSplashForm::TSplashForm(TCreateKey, std::string_view AGameTitle, std::string_view AVersion,
                         std::uint32_t ADurationMs) {
  SetBorderStyle(TBorderStyle::bsNone);
  SetPosition(TPosition::poScreenCenter);
  SetColor(clBlack);
  SetFormStyle(TFormStyle::fsStayOnTop);
  LoadFormIcon(*this, "ICON");

  SetKeyPreview(true);
  OnKeyDown = [this](TObject* s, std::uint16_t& key, TShiftState shift) { SplashKeyDown(s, key, shift); };
  OnClick = [this](TObject* s) { SplashClick(s); };
  // The system's close command ends the splash the same way.
  OnClose = [this](TObject* s) { SplashClick(s); };

  SetClientSize(SplashWidth, SplashHeight);

  FImage = std::make_unique<TImage>(this);
  FImage->SetAlign(TAlign::alClient);
  FImage->Stretch = true;
  FImage->Proportional = true;
  FImage->OnClick = [this](TObject* s) { SplashClick(s); };

  {
    // The embedded picture wins; else a file beside the executable; else none (black).
    TPngImage png;
    if (const TResourceEntry* res = FindResourceW(PictureResource)) {
      const TResourceStream stream(*res);
      png.LoadFromStream(stream);
    } else {
      const std::string path = ExtractFilePath(ParamStr0()) + PictureFile;
      if (FileExists(path)) png.LoadFromFile(path);
    }
    FImage->SetPicture(png);
  }

  FLblTitle = std::make_unique<TLabel>(this);
  FLblTitle->AutoSize = false;
  FLblTitle->Transparent = true;
  FLblTitle->Alignment = TAlignment::taCenter;
  FLblTitle->BoundsRect = TitleBox;
  FLblTitle->Caption = Format(TitleFormat, {UpperCase(AGameTitle), AVersion});
  FLblTitle->Font.Name = TitleFont;
  FLblTitle->Font.Size = TitleFontSize;
  FLblTitle->Font.Style = fsBold;
  FLblTitle->Font.Color = TitleColor;
  FLblTitle->OnClick = [this](TObject* s) { SplashClick(s); };

  FTimer = std::make_unique<TTimer>();
  FTimer->SetInterval(ADurationMs);
  FTimer->OnTimer = [this](TObject* s) { SplashTimer(s); };
  FTimer->SetEnabled(true);
}

TSplashForm::~TSplashForm() = default;

// Every way of closing ends here: the timer stops and the modal loop ends; a repeat finds
// both done.
void TSplashForm::CloseSplash() {
  FTimer->SetEnabled(false);
  SetModalResult(mrOk);
}

void TSplashForm::SplashTimer(TObject* /*Sender*/) { CloseSplash(); }

void TSplashForm::SplashClick(TObject* /*Sender*/) { CloseSplash(); }

void TSplashForm::SplashKeyDown(TObject* /*Sender*/, std::uint16_t& Key, TShiftState /*Shift*/) {
  if (Key == KeyEnter || Key == KeyEsc || Key == KeySpace) CloseSplash();
}

void ShowSplash(std::string_view AGameTitle, std::string_view AVersion, std::uint32_t ADurationMs) {
  const std::unique_ptr<TSplashForm> splash =
      TSplashForm::CreateSplash(AGameTitle, AVersion, ADurationMs);
  splash->ShowModal();
}
