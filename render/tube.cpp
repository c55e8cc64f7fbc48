// STUB: replaced by the tube geometry.
#include "app/Unit1.h"
void TForm1::BuildTube(std::int32_t) {}
TVec2 TForm1::RimPoint(std::int32_t, double) const { return {}; }
TVec2 TForm1::LaneCenter(std::int32_t, double) const { return {}; }
