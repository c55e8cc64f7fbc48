// Prints the game's geometry for the end-to-end tests, from the game's own code, so a
// probe of a screenshot never re-derives the tube's formulas. Positions are screen pixels
// for a window whose client area is at (X, Y) with the given size (the frame placed in
// it as presentation places it), or at an explicit origin and scale.
//
//   kalvern_geometry caption                     the main window's caption
//   kalvern_geometry frame W H                   scale ox oy left top right bottom
//   kalvern_geometry [placement] WHAT LEVEL ...  "x y", rounded half to even:
//     rim LEVEL INDEX Z        rim point INDEX at depth Z
//     lane LEVEL LANE Z        the middle of LANE at depth Z
//     spike LEVEL LANE [Z]     on LANE's spike, at depth Z (default 0.5)
//     edge LEVEL SEGMENT       the middle of near-rim segment SEGMENT
//     radial LEVEL INDEX [Z1 Z2]  the middle of radial line INDEX between Z1 and Z2 (0, 0.3)
//     marked LEVEL LANE SIDE   on the marked radial line of the ship's lane (SIDE 0: left
//                              edge, 1: right edge), between depths 0.5 and 0.7
//     ship LEVEL LANE          on the ship's first stroke (rim point to nose)
//     text NAME [COUNT] INDEX U V  point (U, V) of the cell of character INDEX of a HUD
//                              text (U 0..1 across, V 0..2 down, in the text's size):
//                              NAME title, help, or lives or zapper with their COUNT
//   placement: --window W H [--at X Y]  or  --origin OX OY [--scale S]
// Several points may follow one placement (e.g. "rim 1 0 0 lane 1 3 0.2"): one line each,
// in order, so a test that samples many points starts the tool once.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/Unit1.h"
#include "app/frame_rect.h"
#include "platform/runtime.h"
#include "render/font.h"
#include "render/tube.h"

namespace {
[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr, "kalvern_geometry: %s (see the comment at the top of tests/e2e/geometry.cpp)\n", why);
  std::exit(2);
}

bool IsNumber(const char* s) {
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  return end != s && *end == '\0' && std::isfinite(v);
}

double Number(const char* s) {
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  if (end == s || *end != '\0' || !std::isfinite(v)) Usage("not a number");
  return v;
}

struct TTube {
  TVec2 Rim[RimPointCount];
  bool Closed;
  explicit TTube(std::int32_t level) : Rim{}, Closed(TubeOutline(level, Rim)) {}
  TVec2 Point(std::int32_t i, double z) const {
    return TubeRimPoint(Rim, Closed, TubeCenterOffset, TubeScale, i, z);
  }
  TVec2 Lane(std::int32_t lane, double z) const {
    return TubeLaneCenter(Rim, Closed, TubeCenterOffset, TubeScale, lane, z);
  }
};

TVec2 Mid(TVec2 a, TVec2 b) { return {(a.X + b.X) / 2, (a.Y + b.Y) / 2}; }
}  // namespace

int main(int argc, char** argv) {
  int at = 1;
  const auto arg = [&](const char* why) -> const char* {
    if (at >= argc) Usage(why);
    return argv[at++];
  };
  double ox = 0, oy = 0, scale = 1;
  for (;;) {
    if (at >= argc) Usage("nothing to print");
    const std::string_view a = argv[at];
    if (a == "--window") {
      ++at;
      const double w = Number(arg("window width")), h = Number(arg("window height"));
      const TFramePlace place = FramePlace(static_cast<int>(w), static_cast<int>(h));
      ox += place.X;
      oy += place.Y;
      scale = place.Scale;
    } else if (a == "--at" || a == "--origin") {
      ++at;
      ox += Number(arg("x"));
      oy += Number(arg("y"));
    } else if (a == "--scale") {
      ++at;
      scale = Number(arg("scale"));
    } else {
      break;
    }
  }

  const std::string_view first = arg("what to print");
  if (first == "caption") {
    std::printf("%s\n", Format(CaptionFormat, {GameTitle, GameVersion}).c_str());
    return 0;
  }
  if (first == "frame") {
    const double w = Number(arg("width")), h = Number(arg("height"));
    const TFramePlace p = FramePlace(static_cast<int>(w), static_cast<int>(h));
    std::printf("%.10f %.10f %.10f %d %d %d %d\n", p.Scale, p.X, p.Y, p.Rect.Left, p.Rect.Top,
                p.Rect.Right, p.Rect.Bottom);
    return 0;
  }

  for (std::string_view what = first;; what = arg("what to print")) {
    const auto integer = [&](const char* why) { return static_cast<std::int32_t>(Number(arg(why))); };
    // An optional number is there when the next word is one; otherwise the next point begins.
    const auto optional = [&](double fallback) {
      return at < argc && IsNumber(argv[at]) ? Number(argv[at++]) : fallback;
    };
    TVec2 p{};
    if (what == "text") {
      const std::string_view name = arg("text name");
      TShortText text;
      THudTextPlace place{};
      if (name == "title" || name == "help") {
        const std::u16string_view s = name == "title" ? TitleText : HelpLine;
        place = name == "title" ? TitlePlace : HelpPlace;
        text.Length = std::min(s.size(), TShortText::Capacity);
        std::copy_n(s.data(), text.Length, text.Data);
      } else if (name == "lives" || name == "zapper") {
        place = name == "lives" ? LivesPlace : ZapperPlace;
        FormatText(text, name == "lives" ? LivesFormat : ZapperFormat, {integer("count")});
      } else {
        Usage("unknown text");
      }
      const std::int32_t index = integer("character index");
      if (index < 0 || static_cast<std::size_t>(index) >= text.Length) Usage("no such character");
      const double u = Number(arg("u")), v = Number(arg("v"));
      const double left = place.Centred ? (VirtualWidth - FontTextWidth(text.View(), place.Size)) / 2 : place.X;
      p = {left + FontCharOffset(text.View(), static_cast<std::size_t>(index), place.Size) + u * place.Size,
           place.Y + v * place.Size};
    } else {
      const TTube tube(static_cast<std::int32_t>(Number(arg("level"))));
      if (what == "rim") {
        const std::int32_t i = integer("index");
        p = tube.Point(i, Number(arg("depth")));
      } else if (what == "lane") {
        const std::int32_t lane = integer("lane");
        p = tube.Lane(lane, Number(arg("depth")));
      } else if (what == "spike") {
        const std::int32_t lane = integer("lane");
        p = tube.Lane(lane, optional(0.5));
      } else if (what == "edge") {
        const std::int32_t j = integer("segment");
        p = Mid(tube.Point(j, 0), tube.Point(j + 1, 0));
      } else if (what == "radial") {
        const std::int32_t i = integer("index");
        const double z1 = optional(0), z2 = optional(0.3);
        p = Mid(tube.Point(i, z1), tube.Point(i, z2));
      } else if (what == "marked") {
        const std::int32_t lane = integer("lane");
        const std::int32_t side = integer("side");
        // Rim point lane + 1 of a closed tube wraps, as the scene's marked right edge does.
        const std::int32_t i = lane + (side != 0);
        p = Mid(tube.Point(i, 0.5), tube.Point(i, 0.7));
      } else if (what == "ship") {
        const std::int32_t lane = integer("lane");
        p = Mid(tube.Point(lane, 0), tube.Lane(lane, 0.08));
      } else {
        Usage("unknown thing to print");
      }
    }
    std::printf("%d %d\n", static_cast<int>(std::nearbyint(ox + p.X * scale)),
                static_cast<int>(std::nearbyint(oy + p.Y * scale)));
    if (at == argc) break;
  }
  return 0;
}
