// STUB: replaced by the enemy rules.
#include "app/Unit1.h"
void TForm1::UpdateSpawn(double) {}
std::int32_t TForm1::UpdateEnemies(double) { return 1; }
void TForm1::SpawnEnemy(TEnemyKind, std::int32_t, double) {}
void TForm1::FireEnemyShot(std::int32_t, double) {}
