// The drivers' handle registry: a stale handle must find nothing, never a newer object.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/common/registry.h"

namespace {

struct Thing {
  std::uintptr_t handle = 0;
  int tag = 0;
};

std::unique_ptr<Thing> Make(int tag) {
  auto t = std::make_unique<Thing>();
  t->tag = tag;
  return t;
}

TEST(HandleRegistry, HandlesAreNeverZeroNorGivenOutAgain) {
  platcommon::HandleRegistry<Thing> things;
  const std::uintptr_t a = things.Add(Make(1)).handle;
  const std::uintptr_t b = things.Add(Make(2)).handle;
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(things.Find(0), nullptr);
  things.Remove(b);
  EXPECT_EQ(things.Find(b), nullptr) << "a removed object is gone";
  const std::uintptr_t c = things.Add(Make(3)).handle;
  EXPECT_NE(c, b) << "the newest object does not take a stale handle";
  EXPECT_EQ(things.Find(b), nullptr);
  ASSERT_NE(things.Find(a), nullptr);
  EXPECT_EQ(things.Find(a)->tag, 1);
  EXPECT_EQ(things.Find(c)->tag, 3);
  things.Remove(b);  // twice: nothing there
  int count = 0;
  for (const auto& t : things) count += t->tag;
  EXPECT_EQ(count, 4) << "the live ones, and only they, remain";
}

// The sound devices' lists start far from small numbers and give a device up to be
// stopped outside their lock.
TEST(HandleRegistry, StartsAboveItsBaseAndTakesAnObjectOut) {
  platcommon::HandleRegistry<Thing> things{0x4B000};
  const std::uintptr_t a = things.Add(Make(1)).handle;
  EXPECT_GT(a, 0x4B000u);
  for (std::uintptr_t stray : {std::uintptr_t{0}, std::uintptr_t{1}, std::uintptr_t{0x4B000}})
    EXPECT_EQ(things.Find(stray), nullptr) << stray;
  std::unique_ptr<Thing> taken = things.Take(a);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->tag, 1) << "the caller owns it now";
  EXPECT_EQ(things.Find(a), nullptr);
  EXPECT_TRUE(things.empty());
  EXPECT_EQ(things.Take(a), nullptr) << "taken once only";
  EXPECT_EQ(things.Take(0), nullptr);
  EXPECT_NE(things.Add(Make(2)).handle, a);
  EXPECT_EQ(things.size(), 1u);
}

}  // namespace
