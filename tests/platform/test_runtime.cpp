// The run-time services: formatting (into a string and into fixed storage), upper-casing,
// the random generator's ranges and seeding, and the path helpers.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime.h"

namespace {

struct FormatCase {
  const char* fmt;
  std::vector<TFormatArg> args;
  const char* want;
};

// Calls f with the arguments as the initializer list the functions take.
template <class F>
auto WithArgs(const std::vector<TFormatArg>& args, F f) {
  switch (args.size()) {
    case 0: return f({});
    case 1: return f({args[0]});
    case 2: return f({args[0], args[1]});
    default: return f({args[0], args[1], args[2]});
  }
}

const std::vector<FormatCase>& FormatCases() {
  static const std::vector<FormatCase> cases = {
      {"plain text", {}, "plain text"},
      {"%s", {"abc"}, "abc"},
      {"[%s]", {""}, "[]"},
      {"%d", {0}, "0"},
      {"%d", {42}, "42"},
      {"%d", {-7}, "-7"},
      {"%d", {INT_MAX}, "2147483647"},
      {"%d", {INT_MIN}, "-2147483648"},
      {"%.2d", {5}, "05"},
      {"%.2d", {0}, "00"},
      {"%.2d", {42}, "42"},
      {"%.2d", {123}, "123"},  // a minimum, not a cut
      {"%.2d", {-5}, "-05"},   // the sign before the padding, as printf puts it
      {"%.3d", {7}, "007"},
      {"100%%", {}, "100%"},
      {"%%d", {3}, "%d"},  // an escaped per-cent sign takes no argument
      {"50%", {}, "50%"},  // a lone one at the end is kept
      {"LEVEL %d - %s", {3, "GO"}, "LEVEL 3 - GO"},
      {"%s%s%s", {"a", "b", "c"}, "abc"},
      {"%.2d:%.2d", {1, 5}, "01:05"},
      {"a%db", {}, "ab"},            // a missing argument writes nothing
      {"%d and %d", {1}, "1 and "},  // nor does the second of two with one given
  };
  return cases;
}

TEST(Format, ConvertsEachArgumentInOrder) {
  for (const FormatCase& c : FormatCases()) {
    SCOPED_TRACE(c.fmt);
    EXPECT_EQ(
        WithArgs(c.args, [&](std::initializer_list<TFormatArg> a) { return Format(c.fmt, a); }),
        c.want);
  }
}

TEST(FormatText, WritesWhatFormatWritesIntoFixedStorage) {
  TShortText text;
  for (const FormatCase& c : FormatCases()) {
    SCOPED_TRACE(c.fmt);
    // Reused from the case before: each call starts afresh.
    WithArgs(c.args, [&](std::initializer_list<TFormatArg> a) {
      FormatText(text, c.fmt, a);
      return 0;
    });
    const std::string want = c.want;
    EXPECT_EQ(text.View(), std::u16string(want.begin(), want.end()));
  }
}

TEST(FormatText, CutsAtTheCapacity) {
  const std::string longer(TShortText::Capacity + 10, 'x');
  TShortText text;
  FormatText(text, "%s!", {longer});
  EXPECT_EQ(text.Length, TShortText::Capacity);
  EXPECT_EQ(text.View(), std::u16string(TShortText::Capacity, u'x'));
  FormatText(text, "%.2d", {4});
  EXPECT_EQ(text.View(), u"04");
}

TEST(UpperCase, ChangesOnlyTheLettersAToZ) {
  const struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"kalvern", "KALVERN"},
      {"", ""},
      {"Mixed Case 0.5.5", "MIXED CASE 0.5.5"},
      {"`az{", "`AZ{"},  // the neighbours of a and z stay
      {"@AZ[", "@AZ["},
      {"caf\xc3\xa9", "CAF\xc3\xa9"},  // bytes of other letters are kept as they are
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(UpperCase(c.in), c.want);
  }
}

template <class Draw>
std::vector<double> Draws(std::uint32_t seed, int count, Draw draw) {
  RandSeed(seed);
  std::vector<double> out;
  for (int i = 0; i < count; ++i) out.push_back(draw());
  return out;
}

TEST(Random, RealsLieInZeroToOneAndSpreadOverIt) {
  RandSeed(1);
  int quarters[4] = {};
  for (int i = 0; i < 40000; ++i) {
    const double r = Random();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    ++quarters[static_cast<int>(r * 4)];
  }
  for (int q : quarters) EXPECT_NEAR(q, 10000, 500);
}

TEST(Random, IntegersLieInZeroToNAndReachEveryValue) {
  for (int n : {1, 2, 3, 7, 16, 1000}) {
    SCOPED_TRACE(n);
    RandSeed(static_cast<std::uint32_t>(n));
    std::set<int> seen;
    for (int i = 0; i < 50 * n; ++i) {
      const int v = Random(n);
      ASSERT_GE(v, 0);
      ASSERT_LT(v, n);
      seen.insert(v);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(n));
  }
  RandSeed(2);
  bool upperHalf = false;
  for (int i = 0; i < 64; ++i) {
    const int v = Random(INT_MAX);
    ASSERT_GE(v, 0);
    upperHalf = upperHalf || v > INT_MAX / 2;
  }
  EXPECT_TRUE(upperHalf) << "the whole range is used, not only small values";
}

TEST(Random, EmptyOrNegativeRangeGivesZero) {
  RandSeed(3);
  for (int n : {0, -1, INT_MIN}) EXPECT_EQ(Random(n), 0) << n;
}

TEST(Random, ASeedRepeatsItsSequenceAndOtherSeedsDiffer) {
  const auto reals = [] { return Random(); };
  const auto ints = [] { return static_cast<double>(Random(1000)); };
  EXPECT_EQ(Draws(7, 20, reals), Draws(7, 20, reals));
  EXPECT_EQ(Draws(7, 20, ints), Draws(7, 20, ints));
  EXPECT_NE(Draws(7, 20, reals), Draws(8, 20, reals));
  // Randomize seeds from the clock: what follows is not a fixed seed's sequence.
  const std::vector<double> seeded = Draws(1, 8, reals);
  Randomize();
  std::vector<double> clocked;
  for (int i = 0; i < 8; ++i) clocked.push_back(Random());
  EXPECT_NE(clocked, seeded);
}

TEST(ExtractFilePath, KeepsTheDirectoryWithItsSeparator) {
  const struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"/usr/games/kalvern", "/usr/games/"},
      {"/kalvern", "/"},
      {"kalvern", ""},
      {"", ""},
      {"dir/", "dir/"},
#ifdef _WIN32
      {"C:\\Games\\kalvern.exe", "C:\\Games\\"},
      {"C:kalvern.exe", "C:"},
      {"C:\\Games/sub\\kalvern.exe", "C:\\Games/sub\\"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ExtractFilePath(c.in), c.want);
  }
}

TEST(FileExists, OnlyForARegularFile) {
  // A name of its own, so builds testing side by side do not share it.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("kalvern-runtime-" +
       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "present.txt";
  std::ofstream(file) << "x";
  EXPECT_TRUE(FileExists(file.string()));
  EXPECT_FALSE(FileExists((dir / "absent.txt").string()));
  EXPECT_FALSE(FileExists(dir.string())) << "a directory is not a file";
  EXPECT_FALSE(FileExists(""));
  std::filesystem::remove_all(dir);
}

}  // namespace
