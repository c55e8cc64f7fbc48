// STUB: replaced by the vector font.
#include "app/Unit1.h"
double TForm1::TextWidth(std::u16string_view, double) const { return 0; }
void TForm1::DrawText(TCanvas&, std::u16string_view, double, double, double, TColor) {}
void TForm1::DrawGlowText(TCanvas&, std::u16string_view, double, double, double, TColor, TColor) {}
void TForm1::DrawTextCentered(TCanvas&, std::u16string_view, double, double, TColor) {}
void TForm1::DrawGlowTextCentered(TCanvas&, std::u16string_view, double, double, TColor, TColor) {}
void TForm1::DrawSegment(TCanvas&, int, double, double, double) {}
