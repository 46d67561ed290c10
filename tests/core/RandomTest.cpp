/*
 * Checks the seedable generator behind seedRandom and nextRandom: a fixed sequence from seed 1,
 * the same run again after reseeding with the same value, and every value staying within 0 to
 * kRandMax.
 */
#include <gtest/gtest.h>

#include "core/Random.h"

using namespace Thornwick;

TEST(Random, ReproducesThePlatformSequenceFromSeedOne) {
  seedRandom(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int value : expected) EXPECT_EQ(nextRandom(), value);
}

TEST(Random, ReseedingRestartsAndStaysInRange) {
  seedRandom(12345);
  int first[32];
  for (int& v : first) v = nextRandom();
  // Reseeding with the same value must restart the same 32-value run.
  seedRandom(12345);
  for (int v : first) EXPECT_EQ(nextRandom(), v);
  seedRandom(0);
  EXPECT_EQ(nextRandom(), 38);  // 2531011 >> 16
  // 100000 draws must all land in 0 to kRandMax.
  for (int i = 0; i < 100000; ++i) {
    int v = nextRandom();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, kRandMax);
  }
}
