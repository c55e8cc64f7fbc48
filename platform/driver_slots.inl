// The driver's slots as a system driver declares them, defined out of line in its own
// files: included inside the class body of each backend's driver, so the list is written
// once beside driver.h (whose declarations carry the contracts) instead of once per
// backend. Slots a backend answers differently (FramesByWait, WaitFrame, PumpInput,
// SleepTicks, ReadTouches) it declares itself, next to this include.
// NOLINTBEGIN: a fragment of a class body, not a header of its own.
bool StartUp(std::string& error) override;
std::int64_t ClockTicks() override;
std::int64_t ClockRate() override;
void SleepMs(std::uint32_t ms) override;
std::string ExecutablePath() override;
bool FindEmbedded(std::string_view name, const unsigned char*& data, std::size_t& size) override;

drv::Window OpenWindow(drv::WindowEvents* events) override;
void CloseWindow(drv::Window w) override;
void ShowWindow(drv::Window w, bool shown) override;
bool WindowVisible(drv::Window w) override;
bool ClientSize(drv::Window w, int& width, int& height) override;
void SetClientSize(drv::Window w, int width, int height) override;
void Centre(drv::Window w) override;
void SetCaption(drv::Window w, std::string_view utf8) override;
void SetStyle(drv::Window w, bool borderless, bool topmost) override;
void SetIcon(drv::Window w, const std::uint32_t* rgba, int width, int height) override;
void SetFullScreen(drv::Window w, bool on) override;
bool IsFullScreen(drv::Window w) override;
void Invalidate(drv::Window w) override;
std::uint32_t* LendPixels(drv::Window w, int width, int height) override;
bool Present(drv::Window w, const std::uint32_t* src, int srcWidth, int srcHeight,
             const TRect* rects, int count) override;
int RefreshHz(drv::Window w) override;
std::uint32_t ShownPixel(drv::Window w, int x, int y) override;

void SetSystemEvents(drv::SystemEvents* events) override;
bool PumpEvent(int timeoutMs) override;

bool KeyIsDown(int vk) override;
drv::Window FocusWindow() override;
std::uint64_t FocusMoves() override;
void ReadGamepad(int index, TGamepad& state) override;

drv::AudioDevice OpenAudio(const drv::AudioFormat& format, drv::AudioSource* source) override;
void AudioQueued(drv::AudioDevice d) override;
void ResetAudio(drv::AudioDevice d) override;
void CloseAudio(drv::AudioDevice d) override;
int AudioDevicesReleasing() override;

bool RenderText(std::string_view utf8, const drv::TextStyle& style, int& width, int& height,
                std::vector<std::uint8_t>& mask, std::string& faceUsed) override;
// NOLINTEND
