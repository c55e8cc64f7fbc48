// STUB: replaced by the scene drawing.
#include "app/Unit1.h"
void TForm1::DrawGlowLine(TCanvas&, double, double, double, double, TColor, TColor, int) {}
void TForm1::RenderFrame() {}
