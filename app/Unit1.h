#pragma once
// The main window: it owns every piece of game state, and its methods are defined in the
// folder of their subsystem (app/, game/, render/, audio/).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "app/replay_file.h"
#include "app/version.h"
#include "game/measures.h"
#include "game/records.h"
#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/lock.h"
#include "platform/touch.h"
#include "platform/waveout.h"

inline constexpr const char* GameTitle = "KALVERN";
inline constexpr const char* CaptionFormat = "%s (v%s)";
inline constexpr std::uint32_t SplashDurationMs = 3000;
inline constexpr double MaxFrameStep = 0.05;
// The step a frame advances the game by, for a measured one: at most MaxFrameStep (also
// for a measurement that is not a number), and never below 0.
double ClampFrameStep(double measured);

// The game's queue of sound: four buffers of 512 samples (AudioSampleRate, game/measures.h).
inline constexpr int AudioBufferCount = 4;
inline constexpr int AudioBufferSamples = 512;
inline constexpr int AudioBufferBytes = AudioBufferSamples * 2;
// The noise source's state when the window is created.
inline constexpr std::uint32_t NoiseSeedStart = 0x98765432u;

// The device callback; the instance value is the main window.
void WaveOutProc(HWAVEOUT hwo, std::uint32_t uMsg, std::uintptr_t dwInstance,
                 std::uintptr_t dwParam1, std::uintptr_t dwParam2);

// True while the key with that virtual-key code is down.
bool KeyDown(int vk);

class TForm1 : public TForm {
 public:
  TForm1();
  ~TForm1() override;

  // Window events, bound in the constructor.
  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void FormPaint(TObject* Sender);
  void FormResize(TObject* Sender);
  void WMEraseBkgnd(TMessage& Message);
  void AppIdle(TObject* Sender, bool& Done);

  // Records the game from the next frame on into the open writer: the generator is seeded
  // with the writer's seed here. A write that fails later gives one line on stderr and
  // recording stops; the game goes on.
  void StartRecording(std::unique_ptr<TReplayWriter> writer);
  // Plays the recording from the next frame on, at the recorded pace; the live keys
  // count for Esc alone. When its frames are done the window closes.
  void StartReplay(std::unique_ptr<TReplay> replay);
  // Called after the frame step in which a game is lost (its last ship gone), before the
  // frame is drawn.
  TNotifyEvent OnGameOver;

  // Protected rather than private so the tests can drive the game from a derived fixture.
 protected:
  friend void WaveOutProc(HWAVEOUT, std::uint32_t, std::uintptr_t, std::uintptr_t,
                          std::uintptr_t);
  // Runs a recording's frames without presenting them (app/verify.cpp).
  friend class TReplayVerifier;

  // ---- frame loop -------------------------------------------------------------------
  std::int64_t FLastTick = 0;  // counter reading at the previous frame's measurement
  std::int64_t FFreq = 0;      // counter ticks per second
  double FGameTime = 0;        // sum of all clamped frame steps; never reset

  // ---- presentation -------------------------------------------------------------------
  std::unique_ptr<TBitmap> FBackBuffer;    // the 1024 x 768 virtual canvas
  std::unique_ptr<TBitmap> FScreenBuffer;  // the whole client area, rebuilt each call
  void PresentFrame();

  // ---- keyboard -----------------------------------------------------------------------
  // Reads the keys (ReadKeys, or the recording's and a live Esc while replaying), records
  // them while recording, and acts on them (ApplyKeys).
  void PollInput();
  // The keys down now as Poll* bits; none while the window does not have the focus.
  std::uint8_t ReadKeys() const;
  // The fingers on the window as Poll* bits (touch play, app/touch.h): the oldest steers
  // toward its lane and fires, a new one starts a game where Enter would, and each new
  // finger beside it is one sweepcharge. None while the window does not have the focus.
  std::uint8_t ReadTouch();
  std::uint32_t FTouchSeen[MaxTouchPoints] = {};  // the fingers the last touch poll saw
  std::int32_t FTouchSeenCount = 0;
  void ApplyKeys(std::uint8_t keys);

  // ---- recording and replay -------------------------------------------------------------
  double FFrameStep = 0;  // this frame's measured step, before the clamp
  std::unique_ptr<TReplayWriter> FRecorder;
  std::unique_ptr<TReplay> FReplay;
  std::size_t FReplayNext = 0;     // the next frame of FReplay to play
  std::uint8_t FReplayKeys = 0;    // the keys of the frame being played
  bool FReplayLive = false;        // in the window, paced, Esc live
  std::int64_t FReplayStart = 0;   // counter reading when the replay began
  double FReplayDue = 0;           // seconds after FReplayStart at which the next frame is due
  // Takes the next frame of the replay for a frame starting at counter reading now: false
  // while it is not yet due (in the window), and once the replay is over, when it closes
  // the window. Sets FFrameStep and FReplayKeys.
  bool TakeReplayFrame(std::int64_t now);
  // True when the replay has a next frame and, in the window, its time has come by now.
  bool ReplayFrameDue(std::int64_t now) const;
  // One frame of the game without presenting it: the clamped step onto the clock, the
  // poll, the frame step, the picture.
  void RunFrame(double measured);
  // RunFrame without the picture: a replayed frame the display has no refresh for.
  void StepFrame(double measured);

  // ---- game state and pools -----------------------------------------------------------
  std::int32_t FScore = 0;
  std::int32_t FHighScore = 0;
  std::int32_t FNextExtraLife = 0;
  std::int32_t FLives = 0;
  std::int32_t FLevel = 0;
  bool FGameOver = false;
  bool FAttractMode = false;
  std::int32_t FPlayerLane = 0;
  bool FPlayerAlive = false;
  double FRespawnTimer = 0;
  double FInvulnTimer = 0;
  double FMoveCooldown = 0;
  double FFireCooldown = 0;
  std::int32_t FSweepchargeUses = 0;
  double FSweepchargeFlash = 0;
  bool FWarping = false;
  // Read by the synthesiser on the audio thread, so every write is atomic.
  std::atomic<double> FWarpZ{0.0};
  TEnemy FEnemies[MaxEnemies] = {};
  TBullet FBullets[MaxBullets] = {};
  double FSpikes[LaneCount] = {};
  TParticle FParticles[MaxParticles] = {};
  std::int32_t FEnemiesToSpawn = 0;
  double FSpawnTimer = 0;
  // "Zap" in a name means the sweepcharge: FKeyZap is its key, FZapLock its once-per-press
  // latch, FZapEnv and FZapPhase its voice.
  bool FKeyLeft = false, FKeyRight = false, FKeyFire = false, FKeyZap = false;
  bool FZapLock = false;

  void StartNewGame();
  void StartLevel(std::int32_t Level);
  void UpdateGame(double dt);

  // Steps of UpdateGame, each defined with the rules it belongs to. Step 2 (the title and
  // game-over screens stop after step 1) is a line of UpdateGame itself.
  void UpdateCountdowns(double dt);       // step 1
  bool UpdateShipLife(double dt);         // step 3; false when the frame step ends here
  void UpdateLaneStep();                  // step 4
  void UpdateWeapons();                   // step 5
  void UpdateWarp(double dt);             // step 6
  void UpdateSpawn(double dt);            // step 7
  std::int32_t UpdateEnemies(double dt);  // step 8; returns the enemies counted
  void UpdateShots(double dt);            // step 9
  void UpdateParticles(double dt);        // step 10
  void UpdateWarpStart(std::int32_t counted);  // step 11

  // ---- player and weapons ---------------------------------------------------------------
  void FirePlayerShot();
  void FireSweepcharge();
  void KillPlayer();

  // ---- enemies ------------------------------------------------------------------------
  void SpawnEnemy(TEnemyKind Kind, std::int32_t Lane, double Z);
  void FireEnemyShot(std::int32_t Lane, double Z);

  // ---- shots and scoring ---------------------------------------------------------------
  void AddScore(std::int32_t Points);

  // ---- explosions ---------------------------------------------------------------------
  void SpawnExplosion(std::int32_t Count, TColor Color, double X, double Y);

  // ---- tube geometry --------------------------------------------------------------------
  TVec2 FRimPts[RimPointCount] = {};
  bool FTubeClosed = false;
  TVec2 FTubeCenterOffset = {};
  double FTubeScale = 0;
  TColor FWebColorGlow = 0;
  TColor FWebColorCore = 0;

  void BuildTube(std::int32_t level);
  TVec2 RimPoint(std::int32_t index, double z) const;
  TVec2 LaneCenter(std::int32_t lane, double z) const;

  // ---- scene --------------------------------------------------------------------------
  void DrawGlowLine(TCanvas& canvas, double x1, double y1, double x2, double y2, TColor glow,
                    TColor core, int width);
  void RenderFrame();

  // ---- vector font ----------------------------------------------------------------------
  double TextWidth(std::u16string_view text, double size) const;
  void DrawText(TCanvas& canvas, std::u16string_view text, double x, double y, double size,
                TColor color);
  void DrawGlowText(TCanvas& canvas, std::u16string_view text, double x, double y, double size,
                    TColor glow, TColor core);
  void DrawTextCentered(TCanvas& canvas, std::u16string_view text, double y, double size,
                        TColor color);
  void DrawGlowTextCentered(TCanvas& canvas, std::u16string_view text, double y, double size,
                            TColor glow, TColor core);
  void DrawSegment(TCanvas& canvas, int segment, double cursor, double y, double size);

  // ---- HUD and captions (the text half of RenderFrame) --------------------------------------
  void DrawHud(TCanvas& canvas);

  // ---- audio output ---------------------------------------------------------------------
  HWAVEOUT FWaveOut = 0;
  WAVEHDR FWaveHeaders[AudioBufferCount] = {};
  alignas(16) std::int16_t FWaveBuffers[AudioBufferCount][AudioBufferSamples] = {};
  TRTLCriticalSection FAudioLock;
  // Held by WaveOutProc from its test of FWaveOut to its requeue, and by DoneAudio while
  // it clears FWaveOut, so that no buffer is requeued once DoneAudio has gone past it.
  std::mutex FWaveOutGate;

  void InitAudio();
  void DoneAudio();

  // ---- synthesiser and sound cues ---------------------------------------------------------
  double FLaserEnv = 0, FLaserFreq = 0, FLaserPhase = 0;
  double FEnemyLaserEnv = 0, FEnemyLaserFreq = 0, FEnemyLaserPhase = 0;
  double FExplosionEnv = 0;
  double FZapEnv = 0, FZapPhase = 0;
  double FStepEnv = 0, FStepFreq = 0, FStepPhase = 0;
  double FWarpEnv = 0, FWarpPhase = 0;
  std::uint32_t FNoiseSeed = 0;

  void FillAudio(std::int16_t* buffer, std::int32_t count);
  // The sound cues: each writes its voice values as one block under FAudioLock.
  void CuePlayerShot();
  void CueEnemyShot();
  void CueStepLeft();
  void CueStepRight();
  void CueSweepcharge();
  void CueExplosion();
  void CueWarp();
};

extern TForm1* Form1;
