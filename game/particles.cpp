// Explosion bursts: throwing particles and letting them fly out and go out.
#include "app/Unit1.h"
#include "game/trig.h"
#include "platform/runtime.h"

void TForm1::SpawnExplosion(std::int32_t Count, TColor Color, double X, double Y) {
  // The sound goes with every burst, even one that finds no free slot.
  CueExplosion();
  std::int32_t placed = 0;
  for (TParticle& p : FParticles) {
    if (placed >= Count) break;
    if (p.Active) continue;
    p.Active = true;
    p.X = X;
    p.Y = Y;
    const double turns = Random();  // the direction, in turns
    const double speed = 40 + 220 * Random();
    p.Life = 0.35 + 0.45 * Random();
    p.VX = speed * trig::CosTurns(turns);
    p.VY = speed * trig::SinTurns(turns);
    p.Color = Color;
    ++placed;
  }
}

void TForm1::UpdateParticles(double dt) {
  for (TParticle& p : FParticles) {
    if (!p.Active) continue;
    p.X += p.VX * dt;
    p.Y += p.VY * dt;
    p.Life -= dt;
    if (p.Life <= 0) p.Active = false;
  }
}
