#pragma once
// The command line: what the program was asked to do, worked out before anything starts.
#include <span>
#include <string>
#include <string_view>

enum class TRunMode {
  rmPlay,     // no option: the game as always
  rmHelp,     // --help
  rmVersion,  // --version
  rmRecord,   // --record FILE: play, recording the game into File
  rmReplay,   // --replay FILE: show a recorded game in the window
  rmVerify,   // --verify FILE: run a recorded game without a window, print its line
  rmError,    // anything else: Error says what, the usage line follows it
};

struct TCommandLine {
  TRunMode Mode = TRunMode::rmPlay;
  std::string File;   // the recording, for the three modes that take one
  std::string Error;  // for rmError: the problem, without the usage line
};

// Reads the arguments after the program's name. An option's file follows it as the next
// argument or after '=' (--record=FILE); an empty file name is a missing argument. --help
// and --version end the reading (what follows them is not looked at); the three modes with
// a file exclude each other.
TCommandLine ParseCommandLine(std::span<const std::string_view> args);

// The one line of usage that follows an error on stderr, without its line break.
std::string_view UsageLine();
// The whole help text for --help, ending with a line break.
std::string_view HelpText();
