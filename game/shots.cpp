// STUB: replaced by the shot rules.
#include "app/Unit1.h"
void TForm1::UpdateShots(double) {}
void TForm1::AddScore(std::int32_t) {}
