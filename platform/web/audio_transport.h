#pragma once
// The far end of the web wave-out queue: what plays the buffers. In a page it is an
// AudioWorklet on the browser's audio thread; a test puts its own in its place. The queue
// itself (order, headers, callbacks) lives in waveout.cpp and is the same for both.
#include <cstdint>

#include "platform/waveout.h"

namespace webplat {

class TAudioTransport {
 public:
  virtual ~TAudioTransport() = default;
  // Starts an output for the format; false means there is no audio, and nothing else of
  // this transport is called for that device.
  virtual bool Open(HWAVEOUT device, const WAVEFORMATEX& format) = 0;
  // Appends a copy of bytes at data to the device's play queue, tagged with the device's
  // current generation. The data may be rewritten as soon as this returns. Each buffer,
  // once played, is reported back through AudioBufferPlayed, in the order posted.
  virtual void Post(HWAVEOUT device, const void* data, std::uint32_t bytes,
                    std::uint32_t generation) = 0;
  // Drops whatever is queued and not yet played; nothing dropped is reported.
  virtual void Reset(HWAVEOUT device) = 0;
  virtual void Close(HWAVEOUT device) = 0;
};

// Puts a transport in place of the page's worklet for devices opened from now on (null:
// the page's again) and returns the one it replaces. The transport must outlive those
// devices.
TAudioTransport* SetAudioTransport(TAudioTransport* transport);

// The transport's word that the oldest buffer posted to the device has been played.
// A report tagged with an older generation (a buffer queued before a reset), or for a
// device that is not open, changes nothing.
void AudioBufferPlayed(HWAVEOUT device, std::uint32_t generation);

}  // namespace webplat
