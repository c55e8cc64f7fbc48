// STUB: replaced by the ship's rules.
#include "app/Unit1.h"
void TForm1::UpdateCountdowns(double) {}
bool TForm1::UpdateShipLife(double) { return true; }
void TForm1::UpdateLaneStep() {}
void TForm1::UpdateWeapons() {}
void TForm1::FirePlayerShot() {}
void TForm1::FireSweepcharge() {}
void TForm1::KillPlayer() {}
