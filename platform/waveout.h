#pragma once
// The wave-out service: a queue of sample buffers played back to back on the default
// audio output device.
#include <cstdint>

using HWAVEOUT = std::uintptr_t;  // 0 means no device
using MMRESULT = std::uint32_t;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;
constexpr std::uint32_t WAVE_MAPPER = 0xFFFFFFFFu;
constexpr std::uint32_t CALLBACK_FUNCTION = 0x00030000u;
constexpr std::uint32_t MM_WOM_OPEN = 0x3BB;
constexpr std::uint32_t MM_WOM_CLOSE = 0x3BC;
constexpr std::uint32_t MM_WOM_DONE = 0x3BD;  // 957
constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
constexpr std::uint32_t WHDR_DONE = 0x1;
constexpr std::uint32_t WHDR_PREPARED = 0x2;
constexpr std::uint32_t WHDR_INQUEUE = 0x10;

struct WAVEFORMATEX {
  std::uint16_t wFormatTag;
  std::uint16_t nChannels;
  std::uint32_t nSamplesPerSec;
  std::uint32_t nAvgBytesPerSec;
  std::uint16_t nBlockAlign;
  std::uint16_t wBitsPerSample;
  std::uint16_t cbSize;
};

struct WAVEHDR {
  char* lpData;
  std::uint32_t dwBufferLength;
  std::uint32_t dwBytesRecorded;
  std::uintptr_t dwUser;
  std::uint32_t dwFlags;
  std::uint32_t dwLoops;
  WAVEHDR* lpNext;
  std::uintptr_t reserved;
};

// The device callback: device, message, instance value, first and second parameter.
using TWaveOutProc = void (*)(HWAVEOUT, std::uint32_t, std::uintptr_t, std::uintptr_t,
                              std::uintptr_t);

// Opens the default output device (WAVE_MAPPER) for the given PCM format (mono or stereo,
// 8 or 16 bits) and stores its handle in *phwo. Only CALLBACK_FUNCTION is offered: every
// notification goes to callback with instance as its third argument. MM_WOM_OPEN is sent
// on the calling thread before the call returns. The device starts at once, playing
// silence until a buffer is written. Returns 0 on success; otherwise *phwo is 0 and no
// callback is ever made.
MMRESULT waveOutOpen(HWAVEOUT* phwo, std::uint32_t uDeviceID, const WAVEFORMATEX* pwfx,
                     TWaveOutProc callback, std::uintptr_t instance, std::uint32_t fdwOpen);

// Marks a header (lpData and dwBufferLength set) as usable for writing.
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh);

// Appends a prepared header to the device's queue. Queued buffers play back to back in
// queue order; once a buffer has been played completely the callback receives
// MM_WOM_DONE with the header as dwParam1, on the device's thread. The service holds no
// lock of its own during a callback, so the callback may write the buffer again.
MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh);

// Stops playback and hands every queued buffer back, in queue order, each through the
// callback with MM_WOM_DONE, before it returns (on the calling thread, or on the device's
// thread while the caller waits). A buffer that the device thread had already finished
// may still be in its own MM_WOM_DONE callback.
MMRESULT waveOutReset(HWAVEOUT hwo);

// Undoes waveOutPrepareHeader; fails with WAVERR_STILLPLAYING while the header is queued.
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh);

// Closes the device: fails with WAVERR_STILLPLAYING while any buffer is queued; otherwise
// it returns only when no callback is running, sends MM_WOM_CLOSE on the calling thread,
// and no callback follows. It never waits on the device without bound: a device whose
// output has stopped taking data is let go of in the background after a short wait, and
// the handle is closed all the same.
MMRESULT waveOutClose(HWAVEOUT hwo);

namespace platform_testing {
// Test seam: how many wave-out devices are open, and how many buffers one has queued
// (-1 for a handle that is not open).
int OpenWaveOutDevices();
int QueuedWaveOutBuffers(HWAVEOUT hwo);
// How many closed devices the system has not yet let go of.
int ReleasingWaveOutDevices();
}  // namespace platform_testing
