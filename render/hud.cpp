// STUB: replaced by the HUD and captions.
#include "app/Unit1.h"
void TForm1::DrawHud(TCanvas&) {}
