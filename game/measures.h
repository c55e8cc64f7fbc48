#pragma once
// The fixed measures every rule is written in, which the game, its picture and its sound
// share and the window does not: the virtual screen the frame is drawn on, and the rate
// of the sound stream.
inline constexpr int VirtualWidth = 1024;
inline constexpr int VirtualHeight = 768;
// The stream: mono, signed 16-bit, AudioSampleRate samples per second.
inline constexpr int AudioSampleRate = 22050;
