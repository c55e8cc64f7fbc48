// STUB: replaced by the warp rules.
#include "app/Unit1.h"
void TForm1::UpdateWarp(double) {}
void TForm1::UpdateWarpStart(std::int32_t) {}
