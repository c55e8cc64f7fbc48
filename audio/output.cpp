// Audio output: four buffers circulate between the wave-out device and the synthesiser
// for the whole life of the window.
//
// Shutdown. A callback that has tested FWaveOut just before DoneAudio clears it would
// otherwise go on to refill and requeue its buffer during or after the reset, leaving a
// buffer queued at close and a device that still calls back into a destroyed window.
// FWaveOutGate closes that gap: WaveOutProc holds it from its test to its requeue, and
// DoneAudio takes it to clear FWaveOut, so once DoneAudio is past the gate every callback
// either finished its requeue before (and the reset hands that buffer back) or finds 0.
// This cannot deadlock: the wave-out service never calls back while holding a lock of its
// own, DoneAudio holds the gate only for the clear (not across the reset, whose hand-backs
// come to WaveOutProc on this thread, nor across the close, which waits for the device
// thread), and the lock order gate -> FAudioLock -> service is the same everywhere.
// A mutex rather than an in-callback counter: the waiting is then the lock's, with no
// spinning, and the exclusion is plain to see and to ThreadSanitizer.
#include <cstring>

#include "app/Unit1.h"

void TForm1::InitAudio() {
  WAVEFORMATEX format;
  std::memset(&format, 0, sizeof(format));
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = AudioSampleRate;
  format.nAvgBytesPerSec = AudioSampleRate * 2;
  format.nBlockAlign = 2;
  format.wBitsPerSample = 16;
  format.cbSize = 0;

  if (waveOutOpen(&FWaveOut, WAVE_MAPPER, &format, WaveOutProc,
                  reinterpret_cast<std::uintptr_t>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    FWaveOut = 0;  // silent: the cues still write their values, and nothing reads them
    return;
  }
  // Each buffer is queued before the next is primed, so the device may already be
  // returning buffer 0; FAudioLock keeps the fills apart, and the gate keeps a returned
  // buffer from being refilled and queued between a fill here and its write, which would
  // put later samples ahead of earlier ones in the stream.
  for (int i = 0; i < AudioBufferCount; ++i) {
    std::lock_guard<std::mutex> gate(FWaveOutGate);
    WAVEHDR& header = FWaveHeaders[i];
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<char*>(FWaveBuffers[i]);
    header.dwBufferLength = AudioBufferBytes;
    waveOutPrepareHeader(FWaveOut, &header, sizeof(WAVEHDR));
    FillAudio(FWaveBuffers[i], AudioBufferSamples);
    waveOutWrite(FWaveOut, &header, sizeof(WAVEHDR));
  }
}

void WaveOutProc(HWAVEOUT hwo, std::uint32_t uMsg, std::uintptr_t dwInstance,
                 std::uintptr_t dwParam1, std::uintptr_t /*dwParam2*/) {
  if (uMsg != MM_WOM_DONE) return;  // open and close notifications
  TForm1* form = reinterpret_cast<TForm1*>(dwInstance);
  if (form == nullptr) return;
  std::lock_guard<std::mutex> gate(form->FWaveOutGate);
  if (form->FWaveOut == 0) return;  // shutting down: neither refilled nor requeued
  // Only our own headers are refilled: any other could describe a shorter buffer.
  WAVEHDR* header = nullptr;
  for (WAVEHDR& own : form->FWaveHeaders)
    if (reinterpret_cast<std::uintptr_t>(&own) == dwParam1) header = &own;
  if (header == nullptr) return;
  form->FillAudio(reinterpret_cast<std::int16_t*>(header->lpData), AudioBufferSamples);
  waveOutWrite(hwo, header, sizeof(WAVEHDR));
}

void TForm1::DoneAudio() {
  HWAVEOUT handle = 0;
  {
    std::lock_guard<std::mutex> gate(FWaveOutGate);
    if (FWaveOut == 0) return;
    handle = FWaveOut;
    FWaveOut = 0;
  }
  // Every buffer is now either queued, and comes back through the reset to a callback
  // that finds 0, or on its way back from the device thread to such a callback.
  waveOutReset(handle);
  for (WAVEHDR& header : FWaveHeaders) waveOutUnprepareHeader(handle, &header, sizeof(WAVEHDR));
  waveOutClose(handle);
}
