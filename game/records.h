#pragma once
// The records of the game's fixed pools and the values shared across subsystems.
#include <cstdint>

#include "platform/types.h"

inline constexpr int LaneCount = 16;
inline constexpr int RimPointCount = 17;
inline constexpr int MaxEnemies = 32;
inline constexpr int MaxBullets = 40;
inline constexpr int MaxParticles = 120;

// FWarpZ gained per second of warp; spike tips approach the rim at the same rate, so the
// scene draws a tip at max(tip - WarpRate * FWarpZ, 0) and the warp step kills the ship
// when its lane's tip has reached the rim.
inline constexpr double WarpRate = 0.85;
// How long the sweepcharge's flash lasts: FSweepchargeFlash starts here and the scene's
// background fades with FSweepchargeFlash / SweepchargeFlashTime.
inline constexpr double SweepchargeFlashTime = 0.35;

// The ships a new game starts with, and the score between awarded ships: the first comes
// at ExtraLifeStep, each next one ExtraLifeStep later.
inline constexpr std::int32_t StartLives = 3;
inline constexpr std::int32_t ExtraLifeStep = 20000;
// The sweepcharge's charges at the start of every level; the use made with all of them
// left is the first, which clears the whole tube.
inline constexpr std::int32_t SweepchargesPerLevel = 2;

// A position on the 1024 x 768 virtual canvas, in pixels.
struct TVec2 {
  double X = 0;
  double Y = 0;
};

enum TEnemyKind : std::uint8_t { ekHopper = 0, ekSplitter = 1, ekSpikeLayer = 2, ekDarter = 3 };

struct TEnemy {
  bool Active;
  TEnemyKind Kind;
  std::int32_t Lane;     // during a hop still the lane being left
  double Z;              // depth: 0 at the rim, 1 at the far end
  double Speed;          // depth units per second toward the rim; negative once turned back
  double HopTimer;       // seconds until the next hop starts
  std::int32_t HopDir;   // +1 or -1: the lane step of the hop under way
  double HopProgress;    // 0 when a hop starts; the hop completes at 1
  bool Hopping;
  double FireTimer;      // seconds until the next shot
};

struct TBullet {
  bool Active;
  std::int32_t Lane;
  double Z;
  bool Hostile;  // false: the ship's, flying outward; true: an enemy's, flying to the rim
};

struct TParticle {
  bool Active;
  double X, Y;    // canvas pixels
  double VX, VY;  // pixels per second
  double Life;    // seconds left
  TColor Color;
};
