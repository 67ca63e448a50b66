// Tests of SpscQueue: capacity rounding, full and empty behaviour, order across wrap-around,
// and an ordered hand-over between a producer and a consumer thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "engine/audio/SpscQueue.h"

namespace engine {
namespace {

TEST(SpscQueueTest, CapacityRoundsUpToAPowerOfTwo) {
  EXPECT_EQ(SpscQueue<int>(0).capacity(), 2u);
  EXPECT_EQ(SpscQueue<int>(5).capacity(), 8u);
  EXPECT_EQ(SpscQueue<int>(8).capacity(), 8u);
}

TEST(SpscQueueTest, RefusesWhenFullAndReportsEmpty) {
  SpscQueue<int> queue(4);
  int out = -1;
  EXPECT_FALSE(queue.TryPop(out));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(queue.TryPush(i));
  EXPECT_FALSE(queue.TryPush(99));  // full: nothing is overwritten
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(queue.TryPop(out));
    EXPECT_EQ(out, i);
  }
  EXPECT_FALSE(queue.TryPop(out));
  EXPECT_EQ(out, 3);  // a failed pop leaves the output alone
}

TEST(SpscQueueTest, KeepsOrderAcrossManyWrapArounds) {
  SpscQueue<int> queue(4);
  int next = 0;
  int expected = 0;
  for (int round = 0; round < 100; ++round) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(queue.TryPush(next++));
    int out = 0;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(queue.TryPop(out));
      ASSERT_EQ(out, expected++);
    }
  }
}

TEST(SpscQueueTest, HandsEveryItemOverInOrderBetweenTwoThreads) {
  constexpr std::uint32_t kItems = 200000;
  SpscQueue<std::uint32_t> queue(64);
  std::thread producer([&] {
    for (std::uint32_t i = 0; i < kItems;)
      if (queue.TryPush(i)) ++i;
      else std::this_thread::yield();
  });
  std::uint32_t expected = 0;
  bool inOrder = true;
  while (expected < kItems) {
    std::uint32_t item = 0;
    if (!queue.TryPop(item)) {
      std::this_thread::yield();
      continue;
    }
    inOrder = inOrder && item == expected;
    ++expected;
  }
  producer.join();
  EXPECT_TRUE(inOrder);
}

}  // namespace
}  // namespace engine
