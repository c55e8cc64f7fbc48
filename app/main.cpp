// The entry sequence: application, splash, main window, message loop.
#include "app/Unit1.h"
#include "platform/runtime.h"

int main() {
  Application.Initialize();
  Application.MainFormOnTaskBar = true;
  Application.CreateForm(Form1);
  Form1->SetCaption(Format(CaptionFormat, {GameTitle, GameVersion}));
  Application.Run();
  return 0;
}
