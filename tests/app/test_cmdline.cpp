// The command line: every form of each option, and what is refused.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "app/cmdline.h"

namespace {

struct ParseCase {
  std::vector<std::string_view> args;
  TRunMode mode;
  const char* file;   // for the modes with a file
  const char* error;  // part of the reason, for rmError
};

TEST(CommandLine, ParsesEachFormAndRefusesTheRest) {
  using enum TRunMode;
  const ParseCase cases[] = {
      {{}, rmPlay, "", ""},
      {{"--help"}, rmHelp, "", ""},
      {{"--version"}, rmVersion, "", ""},
      // What follows --help or --version is not looked at.
      {{"--help", "--bogus"}, rmHelp, "", ""},
      {{"--version", "--record"}, rmVersion, "", ""},
      {{"--record", "game.kvr"}, rmRecord, "game.kvr", ""},
      {{"--replay", "game.kvr"}, rmReplay, "game.kvr", ""},
      {{"--verify", "game.kvr"}, rmVerify, "game.kvr", ""},
      {{"--verify=game.kvr"}, rmVerify, "game.kvr", ""},
      // A file whose name looks like an option is still the option's file.
      {{"--record", "--help"}, rmRecord, "--help", ""},
      {{"--replay=a=b"}, rmReplay, "a=b", ""},
      // The file comes after the option, then --help still ends the reading.
      {{"--record", "a", "--help"}, rmHelp, "", ""},
      {{"--bogus"}, rmError, "", "unknown option '--bogus'"},
      {{"-h"}, rmError, "", "unknown option '-h'"},
      {{"game.kvr"}, rmError, "", "unknown option 'game.kvr'"},
      {{""}, rmError, "", "unknown option ''"},
      {{"--recordx"}, rmError, "", "unknown option '--recordx'"},
      {{"--record"}, rmError, "", "'--record' needs a file"},
      {{"--verify="}, rmError, "", "'--verify' needs a file"},
      {{"--replay", ""}, rmError, "", "'--replay' needs a file"},
      {{"--record", "a", "--verify", "b"}, rmError, "", "only one of"},
      {{"--record", "a", "--record", "b"}, rmError, "", "only one of"},
      {{"--verify", "a", "extra"}, rmError, "", "unknown option 'extra'"},
  };
  for (const ParseCase& c : cases) {
    std::string shown;
    for (std::string_view a : c.args) shown.append("[").append(a).append("] ");
    SCOPED_TRACE(shown);
    const TCommandLine got = ParseCommandLine(c.args);
    EXPECT_EQ(got.Mode, c.mode);
    EXPECT_EQ(got.File, c.file);
    if (c.mode == rmError) {
      EXPECT_NE(got.Error.find(c.error), std::string::npos) << got.Error;
      EXPECT_EQ(got.Error.find('\n'), std::string::npos) << "the reason fits on the usage's line";
    } else {
      EXPECT_EQ(got.Error, "");
    }
  }
}

TEST(CommandLine, TheUsageIsOneLineAndTheHelpListsEveryOption) {
  EXPECT_EQ(UsageLine().find('\n'), std::string_view::npos);
  EXPECT_TRUE(HelpText().starts_with(UsageLine()));
  EXPECT_TRUE(HelpText().ends_with("\n"));
  for (std::string_view option : {"--record FILE", "--replay FILE", "--verify FILE", "--help", "--version"}) {
    EXPECT_NE(UsageLine().find(option), std::string_view::npos) << option;
    EXPECT_NE(HelpText().find("  " + std::string(option)), std::string_view::npos) << option;
  }
}

}  // namespace
