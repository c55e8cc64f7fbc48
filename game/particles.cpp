// STUB: replaced by the particle rules.
#include "app/Unit1.h"
void TForm1::UpdateParticles(double) {}
void TForm1::SpawnExplosion(std::int32_t, TColor, double, double) {}
