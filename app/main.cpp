// The entry sequence: the command line, then application, splash, main window, message
// loop. A recording to replay or verify is read before anything starts.
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "app/Unit1.h"
#include "app/cmdline.h"
#include "app/verify.h"
#include "platform/driver.h"
#include "platform/files.h"
#include "platform/page.h"
#include "platform/runtime.h"
#include "platform/timing.h"
#include "splash/uSplash.h"

namespace {
std::unique_ptr<TReplay> LoadOrSay(const std::string& path) {
  auto replay = std::make_unique<TReplay>();
  std::string error;
  if (LoadReplay(path, *replay, error)) return replay;
  std::fprintf(stderr, "kalvern: %s\n", error.c_str());
  return nullptr;
}

// A seed for a recorded game, from the counter (as the generator's own is from the clock).
std::uint32_t ClockSeed() {
  std::int64_t now = 0;
  QueryPerformanceCounter(&now);
  const auto u = static_cast<std::uint64_t>(now);
  return static_cast<std::uint32_t>(u ^ (u >> 32));
}

// The answer was written: it reached standard output, or one line on stderr says it did
// not (a full disk, a closed pipe) and the status is 1, never a silent success.
int Answered() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fputs("kalvern: cannot write to standard output\n", stderr);
  return 1;
}

void CreateMainForm() {
  Application.CreateForm(Form1);
  Form1->SetCaption(Format(CaptionFormat, {GameTitle, GameVersion}));
}

// The frames a page keeps of the games played: two and a half hours at 60 frames a second.
constexpr std::uint32_t PageRecordingFrames = 1u << 19;

// In a page: the games are recorded, and the page offers to save them, as a game is lost
// and when the window closes; a recording the page is handed ends what runs and plays as
// --replay plays one. It never returns: when nothing runs it waits for the next recording
// (the page starts a new game by loading itself again).
[[noreturn]] void PlayInPage() {
  // Outside the window, which goes at the end of each run: the page saves from it later.
  static TReplayStorage storage(PageRecordingFrames);
  static std::unique_ptr<TReplay> next;
  static bool running = false;
  PageOnRecording([](std::span<const std::uint8_t> bytes, std::string& error) {
    auto replay = std::make_unique<TReplay>();
    if (!ParseReplay(bytes, *replay, error)) return false;
    next = std::move(replay);
    if (running) Application.Terminate();
    return true;
  });
  Application.Initialize();
  Application.MainFormOnTaskBar = true;
  if (!next) ShowSplash(GameTitle, GameVersion, SplashDurationMs);
  bool record = !next;  // a recording handed over during the splash is played instead
  for (;;) {
    CreateMainForm();
    if (record) {
      auto recorder = std::make_unique<TReplayWriter>();
      recorder->Open(storage, ClockSeed());
      Form1->OnGameOver = [](TObject*) { PageOfferRecording(storage.Bytes()); };
      Form1->StartRecording(std::move(recorder));
    } else {
      Form1->StartReplay(std::move(next));
    }
    running = true;
    Application.Run();
    running = false;
    if (record) PageOfferRecording(storage.Bytes());
    record = false;
    while (!next) PageWaitRecording();
  }
}
}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> given = ProgramArguments(argc, argv);
  const std::vector<std::string_view> args(given.begin(), given.end());
  const TCommandLine command = ParseCommandLine(args);
  switch (command.Mode) {
    case TRunMode::rmHelp:
      std::fputs(HelpText().data(), stdout);
      return Answered();
    case TRunMode::rmVersion:
      std::printf("kalvern %s\n", GameVersion);
      return Answered();
    case TRunMode::rmError:
      std::fprintf(stderr, "kalvern: %s; %s\n", command.Error.c_str(), UsageLine().data());
      return 2;
    case TRunMode::rmVerify: {
      std::unique_ptr<TReplay> replay = LoadOrSay(command.File);
      if (!replay) return 2;
      drv::Use(drv::NullDriver());
      Application.Initialize();
      CreateMainForm();
      const TVerifyResult result = VerifyReplay(*Form1, std::move(replay));
      std::printf("%s\n", VerifyLine(result).c_str());
      const int status = Answered();
      // While the driver is still there: the message loop that would do it never ran.
      Application.DestroyForms();
      return status;
    }
    case TRunMode::rmReplay: {
      std::unique_ptr<TReplay> replay = LoadOrSay(command.File);
      if (!replay) return 2;
      Application.Initialize();
      Application.MainFormOnTaskBar = true;
      CreateMainForm();
      Form1->StartReplay(std::move(replay));
      Application.Run();
      return 0;
    }
    case TRunMode::rmPlay:
      if (PageHostsRecordings()) PlayInPage();
      break;
    case TRunMode::rmRecord:
      break;
  }
  // A recording that cannot be made is said at once; the game is played all the same.
  std::unique_ptr<TReplayWriter> recorder;
  if (command.Mode == TRunMode::rmRecord) {
    recorder = std::make_unique<TReplayWriter>();
    std::string error;
    if (!recorder->Open(command.File, ClockSeed(), error)) {
      std::fprintf(stderr, "kalvern: %s\n", error.c_str());
      recorder.reset();
    }
  }
  Application.Initialize();
  Application.MainFormOnTaskBar = true;
  ShowSplash(GameTitle, GameVersion, SplashDurationMs);
  CreateMainForm();
  if (recorder) Form1->StartRecording(std::move(recorder));
  Application.Run();
  return 0;
}
