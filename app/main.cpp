// The entry sequence: application, splash, main window, message loop.
#include "app/Unit1.h"
#include "platform/runtime.h"
#include "splash/uSplash.h"

int main() {
  Application.Initialize();
  Application.MainFormOnTaskBar = true;
  ShowSplash(GameTitle, GameVersion, SplashDurationMs);
  Application.CreateForm(Form1);
  Form1->SetCaption(Format(CaptionFormat, {GameTitle, GameVersion}));
  Application.Run();
  return 0;
}
