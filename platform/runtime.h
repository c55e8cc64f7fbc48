#pragma once
// Run-time services: the one random generator, formatting and text helpers.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Seeds the generator from the clock.
void Randomize();
// Seeds the generator with a fixed value (tests), making every later draw repeatable.
void RandSeed(std::uint32_t seed);
// Uniform double in [0, 1).
double Random();
// Uniform integer in [0, n); 0 when n <= 0.
int Random(int n);

// One argument of a formatted text: an integer or a text.
struct TFormatArg {
  TFormatArg(int v) : IsInt(true), Int(v) {}
  TFormatArg(std::string_view v) : IsInt(false), Str(v) {}
  TFormatArg(const char* v) : IsInt(false), Str(v) {}
  TFormatArg(const std::string& v) : IsInt(false), Str(v) {}
  bool IsInt;
  int Int = 0;
  std::string_view Str;
};

// Formats with "%s" (text), "%d" (decimal) and "%.2d" (at least two digits, zero-padded),
// taking the arguments in order; "%%" is a per-cent sign. A missing argument writes nothing.
std::string Format(std::string_view fmt, std::initializer_list<TFormatArg> args);

// A short text of 16-bit characters in fixed storage, for texts built during a frame
// (formatting into it never allocates). Longer results are cut at the capacity.
struct TShortText {
  static constexpr std::size_t Capacity = 64;
  char16_t Data[Capacity];
  std::size_t Length = 0;
  std::u16string_view View() const { return {Data, Length}; }
};
void FormatText(TShortText& out, std::string_view fmt, std::initializer_list<TFormatArg> args);

// Upper-cases the letters a to z only; every other character is kept as it is.
std::string UpperCase(std::string_view s);

// Full path of the running executable, and the directory part of a path (with its
// trailing separator).
std::string ParamStr0();
std::string ExtractFilePath(std::string_view path);
// True when a regular file exists at the path.
bool FileExists(const std::string& path);
