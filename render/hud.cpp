// The text half of a frame: score, high score, level, lives and charges, then the captions
// of the title or game-over screen with their timed animations.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/Unit1.h"
#include "game/trig.h"
#include "platform/runtime.h"
#include "render/font.h"
#include "render/pixel.h"
#include "render/tube.h"

namespace {
constexpr std::u16string_view StartPrompt = u"PRESS ENTER OR SPACE";
constexpr std::u16string_view CreditLine = u"\u00A9 2026 KALVERN TEAM";
constexpr std::u16string_view GameOverText = u"GAME OVER";
constexpr std::u16string_view AgainPrompt = u"PRESS ENTER TO PLAY AGAIN";

// Colours are laid out 0x00BBGGRR, as MakeColor packs them: ScoreCore 0xFFE66E is red 110, green
// 230, blue 255.
constexpr TColor ScoreGlow = 0x8C5A14, ScoreCore = 0xFFE66E;
constexpr TColor HighColor = 0xFAD2A0;
constexpr TColor LevelColor = 0x5AE6FF;
constexpr TColor ZapperColor = 0x6E6EFF;
constexpr TColor TitleGlow = 0x0A82A0, TitleCore = 0x50F0FF;
constexpr TColor PromptColor = 0xFFFFFF;
constexpr TColor HelpColor = 0xF0BE82;
constexpr TColor CreditGlow = 0x734B19;
constexpr TColor GameOverGlow = 0x141496, GameOverCore = 0x5A5AFF;

constexpr double IntroDuration = 1.5;
// The credit line flies from the vanishing point down to its resting place.
constexpr double CreditStartY = VirtualHeight / 2.0 + TubeCenterOffset.Y;
constexpr double CreditStartSize = 11.5;

// Prompts blink with a period of 0.625 s, hidden for the first 30 % of it.
bool PromptShown(double t) { return Frac(1.6 * t) > 0.3; }
}  // namespace

// Clears nothing, so it has to run after the scene is painted. One buffer serves all the formatted
// lines: each is drawn before the next FormatText replaces its text.
void TForm1::DrawHud(TCanvas& canvas) {
  TShortText text;
  // Pads to at least two digits: a score of 5 reads 05, while 120 stays 120.
  FormatText(text, "%.2d", {FScore});
  DrawGlowText(canvas, text.View(), ScorePlace.X, ScorePlace.Y, ScorePlace.Size, ScoreGlow,
               ScoreCore);
  FormatText(text, "HIGH %.2d", {FHighScore});
  DrawTextCentered(canvas, text.View(), HighPlace.Y, HighPlace.Size, HighColor);
  FormatText(text, "LEVEL %d", {FLevel});
  DrawText(canvas, text.View(), LevelPlace.X, LevelPlace.Y, LevelPlace.Size, LevelColor);
  if (!FAttractMode) {
    // A negative count is shown as 0.
    FormatText(text, LivesFormat, {std::max(FLives, 0)});
    DrawText(canvas, text.View(), LivesPlace.X, LivesPlace.Y, LivesPlace.Size, LevelColor);
    FormatText(text, ZapperFormat, {FSweepchargeUses});
    DrawText(canvas, text.View(), ZapperPlace.X, ZapperPlace.Y, ZapperPlace.Size, ZapperColor);
  }

  const double t = FGameTime;
  // Attract mode is tested before game over, so with both flags set the title screen wins. During
  // play none of these branches runs.
  if (FAttractMode && t < IntroDuration) {
    // u falls from 1 at t = 0 to 0 at 1.5 s, while s grows from 1/6 to 1, slowly at first, like
    // something approaching. Halfway, u = 0.5 gives s = 1/3.5, about 0.29, and a text size near
    // 3.3.
    const double u = 1 - t / IntroDuration;
    const double s = 1 / (5 * u + 1);
    const double y = (1 - u) * CreditPlace.Y + u * CreditStartY;
    const TColor core = MakeColor((1 - 0.4 * u) * 255, (1 - 0.2 * u) * 245, 255);
    DrawGlowTextCentered(canvas, CreditLine, y, CreditStartSize * s, CreditGlow, core);
  } else if (FAttractMode) {
    DrawGlowTextCentered(canvas, TitleText, TitlePlace.Y, TitlePlace.Size, TitleGlow, TitleCore);
    if (PromptShown(t)) {
      DrawTextCentered(canvas, StartPrompt, StartPromptPlace.Y, StartPromptPlace.Size,
                       PromptColor);
    }
    DrawTextCentered(canvas, HelpLine, HelpPlace.Y, HelpPlace.Size, HelpColor);
    // SinTurns takes whole turns, hence the division. p swings between 0.5 and 1, which keeps each
    // channel within 0 to 255; ColorChannel would wrap a larger value, not cap it.
    const double p = 0.75 + 0.25 * trig::SinTurns(3 * t / trig::TwoPi);  // sin(3 t)
    DrawGlowTextCentered(canvas, CreditLine, CreditPlace.Y, CreditPlace.Size, CreditGlow,
                         MakeColor(190 * p, 230 * p, 255 * p));
  } else if (FGameOver) {
    DrawGlowTextCentered(canvas, GameOverText, GameOverPlace.Y, GameOverPlace.Size, GameOverGlow,
                         GameOverCore);
    if (PromptShown(t)) {
      DrawTextCentered(canvas, AgainPrompt, AgainPromptPlace.Y, AgainPromptPlace.Size,
                       PromptColor);
    }
  }
}
