// The engine's kept working blocks: reused by the next request that fits, bounded, released.
#include "Recycling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace xls;

TEST(Recycling, LargeBlocksAreKeptAndReused) {
    recycling::release();
    const size_t big = 1u << 20;
    void* a = recycling::take(big);
    std::memset(a, 0x5A, big); // the whole block is usable
    recycling::give(a, big);
    EXPECT_EQ(recycling::keptBytes(), big);
    // A smaller request that still fits takes the kept block; one far smaller does not.
    void* b = recycling::take(big / 2);
    EXPECT_EQ(b, a);
    EXPECT_EQ(recycling::keptBytes(), 0u);
    recycling::give(b, big / 2); // handed back with the size asked for: the block keeps its own
    EXPECT_EQ(recycling::keptBytes(), big);
    void* c = recycling::take(recycling::kMinBlock);
    EXPECT_NE(c, a);
    recycling::give(c, recycling::kMinBlock);
    // Small blocks are never kept.
    void* s = recycling::take(100);
    recycling::give(s, 100);
    EXPECT_EQ(recycling::keptBytes(), big + recycling::kMinBlock);
    recycling::release();
    EXPECT_EQ(recycling::keptBytes(), 0u);
}

TEST(Recycling, WhatIsKeptIsBounded) {
    recycling::release();
    std::vector<void*> blocks;
    const size_t size = 8u << 20;
    for (int i = 0; i < 12; ++i)
        blocks.push_back(recycling::take(size));
    for (void* p : blocks)
        recycling::give(p, size);
    EXPECT_LE(recycling::keptBytes(), 64u << 20);
    EXPECT_GT(recycling::keptBytes(), 0u);
    // Containers on the kept blocks work as any other.
    std::vector<int, Recycling<int>> v(1 << 18, 7);
    v.resize(1 << 19, 9);
    EXPECT_EQ(v[(1 << 18) - 1], 7);
    EXPECT_EQ(v.back(), 9);
    recycling::release();
}
