// Recording a game as it is played, and playing a recording back in the window.
#include <algorithm>
#include <cmath>

#include "app/Unit1.h"
#include "platform/runtime.h"

namespace {
// A frame's share of the replay's pace: its measured step, but a stall while recording
// shows as a second at most, and a step back or not a number as none.
double PaceOf(double step) { return step > 0 ? std::min(step, 1.0) : 0.0; }
}  // namespace

void TForm1::StartRecording(std::unique_ptr<TReplayWriter> writer) {
  RandSeed(writer->Seed());
  FRecorder = std::move(writer);
}

void TForm1::StartReplay(std::unique_ptr<TReplay> replay) {
  RandSeed(replay->Seed);
  FReplay = std::move(replay);
  FReplayNext = 0;
  FReplayLive = true;
  FReplayStart = FLastTick;
  FReplayDue = FReplay->Frames.empty() ? 0.0 : PaceOf(FReplay->Frames[0].Step);
}

bool TForm1::ReplayFrameDue(std::int64_t now) const {
  return FReplayNext < FReplay->Frames.size() &&
         (!FReplayLive ||
          static_cast<double>(now - FReplayStart) / static_cast<double>(FFreq) >= FReplayDue);
}

bool TForm1::TakeReplayFrame(std::int64_t now) {
  if (FReplayNext >= FReplay->Frames.size()) {
    Close();
    return false;
  }
  if (!ReplayFrameDue(now)) return false;
  const TReplayFrame& frame = FReplay->Frames[FReplayNext++];
  FFrameStep = frame.Step;
  FReplayKeys = frame.Keys;
  if (FReplayNext < FReplay->Frames.size()) FReplayDue += PaceOf(FReplay->Frames[FReplayNext].Step);
  return true;
}
