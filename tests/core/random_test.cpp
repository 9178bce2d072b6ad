#include "core/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Known outputs of the 1998-seeded MT19937, from an independent implementation.
struct Known {
  uint32_t seed;
  uint32_t first[5];
  uint32_t at623, at624, at999;
};
const Known kKnown[] = {
    {4357, {2867219139u, 1585203162u, 3113124129u, 2953900839u, 2463794868u}, 589403970u, 1044672925u, 1030650439u},
    {33557799, {1185317490u, 2067098938u, 1846147354u, 2575525287u, 42471638u}, 735473134u, 2023268474u, 3405032380u},
    {1, {3556162021u, 4012392791u, 221657543u, 586320575u, 3355844478u}, 2524562135u, 2383753642u, 1033021715u},
};

class RandomTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { SetRandomMmxOverride(GetParam()); }
  void TearDown() override { SetRandomMmxOverride(-1); }
};

TEST_P(RandomTest, KnownOutputsOfThe1998Seeding) {
  for (const Known& k : kKnown) {
    SeedRandom(static_cast<int>(k.seed));
    std::vector<uint32_t> v(1000);
    for (auto& x : v) x = NextRandom32();
    for (int i = 0; i < 5; i++) EXPECT_EQ(v[i], k.first[i]) << "seed " << k.seed << " #" << i;
    EXPECT_EQ(v[623], k.at623);
    EXPECT_EQ(v[624], k.at624);  // first output of a freshly generated block
    EXPECT_EQ(v[999], k.at999);
  }
}

TEST_P(RandomTest, RandomUpToIsTheHighWordOfTheProduct) {
  SeedRandom(33557799);
  const int expected[] = {3, 5, 4, 6, 0, 10, 0, 0, 0, 9};  // RandomUpTo(10), independent computation
  for (int e : expected) EXPECT_EQ(RandomUpTo(10), e);

  const int maxes[] = {0, 1, 2, 99, 640, 0x7FFFFFFE, -1};
  for (int max : maxes) {
    SeedRandom(7);
    std::vector<uint32_t> raw(50);
    for (auto& r : raw) r = NextRandom32();
    SeedRandom(7);
    for (uint32_t r : raw) {
      int64_t want = static_cast<int64_t>((static_cast<uint64_t>(r) * (static_cast<uint64_t>(static_cast<int64_t>(max) + 1))) >> 32);
      int got = RandomUpTo(max);
      EXPECT_EQ(got, want) << "max " << max;
      if (max >= 0) {
        EXPECT_GE(got, 0);
        EXPECT_LE(got, max);
      }
    }
  }
}

TEST_P(RandomTest, SameSeedSameSequence) {
  SeedRandom(33557799);
  std::vector<int> a(2000);
  for (auto& x : a) x = RandomUpTo(359);
  SetRandomMmxOverride(1 - GetParam());
  SeedRandom(33557799);
  for (int x : a) ASSERT_EQ(RandomUpTo(359), x);
}

INSTANTIATE_TEST_SUITE_P(Mmx, RandomTest, ::testing::Values(0, 1));

TEST(RandomUnseeded, SelfSeedsWith4357AndSkipsTheFirstBlock) {
  // Fresh process: never seeded.
  uint32_t first = NextRandom32();
  SeedRandom(4357);
  for (int i = 0; i < 624; i++) NextRandom32();
  EXPECT_EQ(first, NextRandom32());
}

TEST(RandomUpToOne, HalvesAtTwoToThe31) {
  SeedRandom(12345);
  for (int i = 0; i < 200; i++) {
    SeedRandom(12345 + i);
    uint32_t r = NextRandom32();
    SeedRandom(12345 + i);
    EXPECT_EQ(RandomUpTo(1), r < 0x80000000u ? 0 : 1);
  }
}

}  // namespace
