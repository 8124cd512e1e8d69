// The single-producer single-consumer ring: capacity, wrap-around, chunks, release and
// destruction of queued items, and a two-thread stress run with sequence numbers.
#include "tarlumen/audio/rt/ring.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace tarlumen::audio {
namespace {

// Counts live instances so tests can see every item destroyed exactly once.
struct Tracked {
  static inline int live = 0;
  static inline int destroyed = 0;
  int value = 0;
  explicit Tracked(int v) : value(v) { ++live; }
  Tracked(Tracked&& o) noexcept : value(o.value) { ++live; }
  Tracked& operator=(Tracked&&) = default;
  ~Tracked() {
    --live;
    ++destroyed;
  }
  static void reset() { live = destroyed = 0; }
};

TEST(Ring, CapacityOneHoldsOneItem) {
  auto [p, c] = ring_buffer<int>(1);
  EXPECT_TRUE(p.try_push(1));
  auto refused = p.try_push(2);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), 2);  // the item comes back
  EXPECT_EQ(c.try_pop(), 1);
  EXPECT_TRUE(p.try_push(3));
  EXPECT_EQ(c.try_pop(), 3);
  EXPECT_EQ(c.try_pop(), std::nullopt);
}

TEST(Ring, PositionsWrapAfterTwiceTheCapacity) {
  for (std::size_t cap : {1u, 2u, 3u, 7u, 64u}) {
    SCOPED_TRACE(cap);
    auto [p, c] = ring_buffer<std::size_t>(cap);
    std::size_t next_in = 0;
    std::size_t next_out = 0;
    // Fill and drain in steps of cap until 2 * cap items have passed through.
    while (next_in < 2 * cap) {
      while (p.free_slots() > 0 && next_in < 2 * cap) ASSERT_TRUE(p.try_push(next_in++));
      while (auto v = c.try_pop()) ASSERT_EQ(*v, next_out++);
    }
    EXPECT_EQ(next_out, 2 * cap);
    EXPECT_EQ(c.queued(), 0u);
    EXPECT_EQ(p.free_slots(), cap);
    // Both positions are back at 0, so the next chunk starts at slot 0 as one run.
    auto runs = p.write_chunk(cap);
    ASSERT_TRUE(runs);
    EXPECT_EQ(runs->first.size(), cap);
    EXPECT_TRUE(runs->second.empty());
    EXPECT_NE(p.debug_string().find("cached_tail: 0"), std::string::npos);
    EXPECT_NE(c.debug_string().find("cached_head: 0"), std::string::npos);
  }
}

TEST(Ring, StaleCachedHeadIsReReadWhenFull) {
  auto [p, c] = ring_buffer<int>(2);
  ASSERT_TRUE(p.try_push(1));
  ASSERT_TRUE(p.try_push(2));
  ASSERT_FALSE(p.try_push(3));  // full; cached head now 0
  ASSERT_EQ(c.try_pop(), 1);    // the producer has not looked since
  EXPECT_TRUE(p.try_push(4));   // the re-read finds the space
  EXPECT_EQ(c.try_pop(), 2);
  EXPECT_EQ(c.try_pop(), 4);
}

TEST(Ring, ChunkRuns) {
  struct Case {
    std::size_t capacity, advance_first, n, first, second;
    const char* why;
  };
  const Case cases[] = {
      {8, 0, 8, 8, 0, "whole ring from slot 0"},
      {8, 5, 6, 3, 3, "wraps the end of the array"},
      {8, 5, 3, 3, 0, "ends exactly at the end: one run and an empty second"},
      {8, 13, 4, 3, 1, "position in the second lap"},
      {5, 4, 5, 1, 4, "odd capacity, full chunk wrapping"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    auto [p, c] = ring_buffer<int>(k.capacity);
    for (std::size_t i = 0; i < k.advance_first; ++i) {
      ASSERT_TRUE(p.try_push(0));
      ASSERT_TRUE(c.try_pop());
    }
    auto w = p.write_chunk(k.n);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->first.size(), k.first);
    EXPECT_EQ(w->second.size(), k.second);
    int v = 0;
    for (int& s : w->first) s = v++;
    for (int& s : w->second) s = v++;
    p.commit_written(k.n);
    auto r = c.read_chunk(k.n);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), k.n);
    std::vector<int> got(r->first.begin(), r->first.end());
    got.insert(got.end(), r->second.begin(), r->second.end());
    for (std::size_t i = 0; i < k.n; ++i) EXPECT_EQ(got[i], static_cast<int>(i));  // in order
    c.commit_read(k.n);
    EXPECT_EQ(c.queued(), 0u);
  }
}

TEST(Ring, RefusedChunksLeaveTheRingUnchanged) {
  auto [p, c] = ring_buffer<float>(4);
  const float in[3] = {1, 2, 3};
  ASSERT_EQ(p.push_slice(in), 3u);
  EXPECT_FALSE(c.read_chunk(4));
  EXPECT_FALSE(p.write_chunk(2));
  EXPECT_EQ(c.queued(), 3u);
  EXPECT_EQ(p.free_slots(), 1u);
  float out[4] = {};
  EXPECT_EQ(c.pop_slice(out), 3u);
  EXPECT_EQ(out[2], 3.0f);
}

TEST(Ring, PushSliceWritesWhatFitsAndSkipDropsABacklog) {
  auto [p, c] = ring_buffer<float>(4);
  const float in[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(p.push_slice(in), 4u);
  c.skip(3);
  EXPECT_EQ(c.queued(), 1u);
  EXPECT_EQ(p.push_slice(std::span<const float>(in).subspan(4)), 2u);  // wraps
  float out[4] = {};
  EXPECT_EQ(c.pop_slice(out), 3u);
  EXPECT_EQ(out[0], 4.0f);
  EXPECT_EQ(out[1], 5.0f);
  EXPECT_EQ(out[2], 6.0f);
  c.skip(10);  // more than queued is cut to the queued count
  EXPECT_EQ(c.queued(), 0u);
}

TEST(Ring, ReleaseDestroysQueuedItemsExactlyOnce) {
  struct Case {
    bool producer_first;
    int pushed, popped;
  };
  for (const Case& k : {Case{true, 5, 2}, Case{false, 5, 2}, Case{true, 0, 0}, Case{false, 3, 3}}) {
    SCOPED_TRACE(::testing::Message() << "producer_first=" << k.producer_first << " pushed=" << k.pushed);
    Tracked::reset();
    {
      auto rings = ring_buffer<Tracked>(8);
      auto p = std::move(rings.first);
      auto c = std::move(rings.second);
      for (int i = 0; i < k.pushed; ++i) ASSERT_TRUE(p.try_push(Tracked(i)));
      for (int i = 0; i < k.popped; ++i) EXPECT_EQ(c.try_pop()->value, i);
      if (k.producer_first) {
        { auto gone = std::move(p); }
        EXPECT_TRUE(c.producer_released());
        // queued items stay readable after the producer went
        if (k.pushed > k.popped) {
          EXPECT_EQ(c.try_pop()->value, k.popped);
        }
      } else {
        { auto gone = std::move(c); }
        EXPECT_TRUE(p.consumer_released());
      }
      EXPECT_EQ(Tracked::live, k.pushed - k.popped - (k.producer_first && k.pushed > k.popped ? 1 : 0));
    }
    EXPECT_EQ(Tracked::live, 0);
  }
}

TEST(Ring, UntakenHandOffStateIsDestroyedWithTheRing) {
  Tracked::reset();
  {
    auto [p, c] = ring_buffer<std::unique_ptr<Tracked>>(1);
    ASSERT_TRUE(p.try_push(std::make_unique<Tracked>(7)));
    EXPECT_FALSE(p.try_push(std::make_unique<Tracked>(8)));  // occupied: handed back and freed
    EXPECT_EQ(Tracked::live, 1);
    EXPECT_FALSE(c.producer_released());
  }
  EXPECT_EQ(Tracked::live, 0);
  EXPECT_EQ(Tracked::destroyed, 2);
}

TEST(Ring, ConsumerReleasedIsFalseWhileBothLive) {
  auto [p, c] = ring_buffer<int>(4);
  EXPECT_FALSE(p.consumer_released());
  EXPECT_FALSE(c.producer_released());
  Consumer<int> moved = std::move(c);  // a move is not a release
  EXPECT_FALSE(p.consumer_released());
}

TEST(Ring, HandleRingAndLineLayout) {
  EXPECT_GE(offsetof(RingBuffer<int>, tail) - offsetof(RingBuffer<int>, head), ring_line_size);
  EXPECT_GE(offsetof(RingBuffer<int>, data) - offsetof(RingBuffer<int>, tail), ring_line_size);
  EXPECT_EQ(alignof(RingBuffer<int>), ring_line_size);
}

// Two threads pass sequence numbers through a small ring, one item at a time and in chunks;
// the consumer checks that every number arrives once and in order.
TEST(RingThreads, StressWithSequenceNumbers) {
  constexpr std::uint64_t total = 200'000;
  auto [p, c] = ring_buffer<std::uint64_t>(61);
  std::thread producer([&p = p] {
    std::uint64_t next = 0;
    std::uint64_t buf[17];
    while (next < total) {
      if (next % 3 == 0) {
        if (p.try_push(next)) ++next;
      } else {
        const std::size_t n = std::min<std::uint64_t>(17, total - next);
        for (std::size_t i = 0; i < n; ++i) buf[i] = next + i;
        next += p.push_slice(std::span<const std::uint64_t>(buf, n));
      }
    }
  });
  std::uint64_t expected = 0;
  bool in_order = true;
  std::uint64_t buf[23];
  while (expected < total) {
    if (expected % 2 == 0) {
      if (auto v = c.try_pop()) {
        in_order &= *v == expected;
        ++expected;
      }
    } else {
      const std::size_t got = c.pop_slice(buf);
      for (std::size_t i = 0; i < got; ++i) in_order &= buf[i] == expected + i;
      expected += got;
    }
  }
  producer.join();
  EXPECT_TRUE(in_order);
  EXPECT_EQ(expected, total);
  EXPECT_EQ(c.queued(), 0u);
}

// Handles dropped on two threads at once free the ring exactly once.
TEST(RingThreads, ConcurrentDropFreesOnce) {
  for (int round = 0; round < 200; ++round) {
    Tracked::reset();
    auto rings = ring_buffer<std::unique_ptr<int>>(4);
    ASSERT_TRUE(rings.first.try_push(std::make_unique<int>(round)));
    std::thread t([p = std::move(rings.first)]() mutable { auto gone = std::move(p); });
    { auto gone = std::move(rings.second); }
    t.join();
  }
}

}  // namespace
}  // namespace tarlumen::audio
