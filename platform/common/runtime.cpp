// The random generator, formatting and small text and file helpers.
#include "platform/runtime.h"

#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>

namespace {
std::mt19937& Generator() {
  static std::mt19937 gen(0x4B414C56u);
  return gen;
}

// Walks fmt and hands each literal character and each converted argument to put.
template <class Put>
void FormatWith(std::string_view fmt, std::initializer_list<TFormatArg> args, Put&& put) {
  auto next = args.begin();
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    const char c = fmt[i];
    if (c != '%' || i + 1 >= fmt.size()) {
      put(c);
      continue;
    }
    int minDigits = 1;
    std::size_t j = i + 1;
    if (fmt[j] == '%') {
      put('%');
      i = j;
      continue;
    }
    if (fmt[j] == '.' && j + 2 < fmt.size() && fmt[j + 1] >= '0' && fmt[j + 1] <= '9') {
      minDigits = fmt[j + 1] - '0';
      j += 2;
    }
    const char conv = fmt[j];
    i = j;
    if (next == args.end()) continue;
    const TFormatArg& a = *next++;
    if (conv == 's') {
      if (a.IsInt) continue;
      for (char s : a.Str) put(s);
    } else if (conv == 'd') {
      if (!a.IsInt) continue;
      // Widen first so the most negative value has a magnitude.
      long long v = a.Int;
      char digits[24];
      int n = 0;
      const bool neg = v < 0;
      unsigned long long m = neg ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
      do {
        digits[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
      } while (m != 0);
      if (neg) put('-');
      for (int k = n; k < minDigits; ++k) put('0');
      while (n > 0) put(digits[--n]);
    }
  }
}
}  // namespace

void Randomize() {
  Generator().seed(static_cast<std::uint32_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

void RandSeed(std::uint32_t seed) { Generator().seed(seed); }

double Random() {
  // 32 random bits scaled into [0, 1): never reaches 1.
  return static_cast<double>(Generator()()) * (1.0 / 4294967296.0);
}

int Random(int n) {
  if (n <= 0) return 0;
  return static_cast<int>((static_cast<std::uint64_t>(Generator()()) * static_cast<std::uint64_t>(n)) >> 32);
}

std::string Format(std::string_view fmt, std::initializer_list<TFormatArg> args) {
  std::string out;
  FormatWith(fmt, args, [&](char c) { out.push_back(c); });
  return out;
}

void FormatText(TShortText& out, std::string_view fmt, std::initializer_list<TFormatArg> args) {
  out.Length = 0;
  FormatWith(fmt, args, [&](char c) {
    if (out.Length < TShortText::Capacity) out.Data[out.Length++] = static_cast<unsigned char>(c);
  });
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string ExtractFilePath(std::string_view path) {
#ifdef _WIN32
  const auto slash = path.find_last_of("\\/:");  // a drive's "C:" ends a directory too
#else
  const auto slash = path.find_last_of('/');
#endif
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  // The text is UTF-8 on every system (on Windows a plain string would be read in the
  // local code page).
  return std::filesystem::is_regular_file(std::u8string(path.begin(), path.end()), ec);
}
