// The command line's options and their texts.
#include "app/cmdline.h"

namespace {
struct TFileOption {
  std::string_view Name;
  TRunMode Mode;
};
// A further option that takes a file needs just a row here, as long as its mode may not be
// combined with the others.
constexpr TFileOption FileOptions[] = {
    {"--record", TRunMode::rmRecord},
    {"--replay", TRunMode::rmReplay},
    {"--verify", TRunMode::rmVerify},
};

TCommandLine Fail(std::string error) { return {TRunMode::rmError, {}, std::move(error)}; }
}  // namespace

// Stops at the first problem or at --help or --version, so "--bogus --help" is an error while
// "--record a --help" gives help and drops the recording. No arguments leave the defaults, rmPlay
// with an empty File.
TCommandLine ParseCommandLine(std::span<const std::string_view> args) {
  TCommandLine result;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help") return {TRunMode::rmHelp, {}, {}};
    if (arg == "--version") return {TRunMode::rmVersion, {}, {}};
    const TFileOption* option = nullptr;
    std::string_view file;
    bool attached = false;
    for (const TFileOption& o : FileOptions) {
      if (arg == o.Name) {
        // The character after the name must be '=', so "--recordx" stays unknown. Only that first
        // '=' splits: "--record=a=b" names the file "a=b".
        option = &o;
      } else if (arg.size() > o.Name.size() && arg.substr(0, o.Name.size()) == o.Name &&
                 arg[o.Name.size()] == '=') {
        option = &o;
        file = arg.substr(o.Name.size() + 1);
        attached = true;
      }
    }
    if (option == nullptr) return Fail("unknown option '" + std::string(arg) + "'");
    if (!attached) {
      if (i + 1 >= args.size()) return Fail("option '" + std::string(arg) + "' needs a file");
      // Steps past the file so the loop does not read it as an option. It is taken whatever it
      // looks like: "--record --help" names a file "--help".
      file = args[++i];
    }
    if (file.empty()) return Fail("option '" + std::string(option->Name) + "' needs a file");
    // Mode leaves rmPlay once an option is accepted, so a second one fails here, even the same one
    // repeated.
    if (result.Mode != TRunMode::rmPlay) {
      return Fail("only one of --record, --replay and --verify may be given");
    }
    result.Mode = option->Mode;
    result.File = std::string(file);
  }
  return result;
}

// The view covers a whole string literal, so its data() ends in a null, which main relies on when
// printing it with %s.
std::string_view UsageLine() {
  return "usage: kalvern [--record FILE | --replay FILE | --verify FILE | --help | --version]";
}

std::string_view HelpText() {
  return "usage: kalvern [--record FILE | --replay FILE | --verify FILE | --help | --version]\n"
         "\n"
         "KALVERN, a vector arcade shooter. With no option the game starts.\n"
         "\n"
         "  --record FILE  play, and record the game into FILE as it goes\n"
         "  --replay FILE  show a recorded game in the window with its sound, at the\n"
         "                 pace it was played; Esc ends it\n"
         "  --verify FILE  run a recorded game without a window or sound device, as fast\n"
         "                 as possible, and print: frames F score S level L lives N\n"
         "                 video H1 audio H2 (hashes of every picture and of the sound)\n"
         "  --help         show this help and exit\n"
         "  --version      show the version and exit\n"
         "\n"
         "Exit status: 0 when the game or the replay ends; 1 when no display can be\n"
         "opened, the display goes away or the answer cannot be written; 2 for a bad\n"
         "command line or a recording that cannot be read.\n";
}
