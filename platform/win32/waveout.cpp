// The wave-out service: the platform's declarations over winmm, through win_audio.cpp.
#include "platform/waveout.h"

#include <cstddef>

#include "platform/win32/win_api.h"

// The headers and the format pass to winmm as they are.
static_assert(sizeof(WAVEHDR) == w32::WaveHeaderBytes);
// These offsets hold with 8-byte pointers: lpData takes 8 bytes, two 32-bit lengths 8 and dwUser
// 8, which puts dwFlags at 24. dwFlags and dwLoops then fill 8 more, up to lpNext at 32.
static_assert(offsetof(WAVEHDR, dwFlags) == 24 && offsetof(WAVEHDR, lpNext) == 32);
static_assert(offsetof(WAVEFORMATEX, cbSize) == 16);

namespace {
// A cbwh larger than the structure passes; a smaller one or a null header is refused before winmm
// is reached.
bool SizeOk(const WAVEHDR* pwh, std::uint32_t cbwh) { return pwh != nullptr && cbwh >= sizeof(WAVEHDR); }
}  // namespace

MMRESULT waveOutOpen(HWAVEOUT* phwo, std::uint32_t uDeviceID, const WAVEFORMATEX* pwfx,
                     TWaveOutProc callback, std::uintptr_t instance, std::uint32_t fdwOpen) {
  // Cleared before the checks, so a refused open leaves the caller with 0 and not an old handle.
  if (phwo) *phwo = 0;
  // Only function callbacks are taken, and a null callback is refused, so completion always has
  // somewhere to be reported.
  if (!phwo || !pwfx || !callback || fdwOpen != CALLBACK_FUNCTION) return MMSYSERR_INVALPARAM;
  if (uDeviceID != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
  return w32::WaveOpen(*phwo, pwfx, callback, instance);
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  if (!SizeOk(pwh, cbwh)) return MMSYSERR_INVALPARAM;
  return w32::WavePrepare(hwo, pwh);
}

MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  if (!SizeOk(pwh, cbwh)) return MMSYSERR_INVALPARAM;
  return w32::WaveWrite(hwo, pwh);
}

MMRESULT waveOutReset(HWAVEOUT hwo) { return w32::WaveReset(hwo); }

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  if (!SizeOk(pwh, cbwh)) return MMSYSERR_INVALPARAM;
  return w32::WaveUnprepare(hwo, pwh);
}

MMRESULT waveOutClose(HWAVEOUT hwo) { return w32::WaveClose(hwo); }

namespace platform_testing {
int OpenWaveOutDevices() { return w32::WaveDevicesOpen(); }
int QueuedWaveOutBuffers(HWAVEOUT hwo) { return w32::WaveBuffersOut(hwo); }
}  // namespace platform_testing
