#pragma once
// Golden frames: a rendered bitmap compared pixel for pixel with a committed PNG in
// tests/data/golden. On a mismatch the actual frame and a diff image (differing pixels in
// red over a dimmed copy of the golden) are written to golden-failures/ beside the test
// binary. With KALVERN_UPDATE_GOLDEN=1 in the environment the PNG is
// rewritten from the bitmap instead, and the check passes. The tests' writer stores its
// data uncompressed, so a rewritten golden is recompressed before it is committed, e.g.
//   convert f.png -define png:compression-level=9 PNG24:f.png
// (the same pixels; the committed golden is read through the platform's PNG decoder).
#include <gtest/gtest.h>

#include <string>

class TBitmap;

::testing::AssertionResult MatchesGolden(const TBitmap& frame, const std::string& name);
