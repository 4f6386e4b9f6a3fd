// Memory blocks and the bitmap blocks built on them.
#include "imaging/memory_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "imaging/bitmap_block.h"

using namespace vorlux;

namespace {

TEST(MemoryBlocks, HandleNamesItsBlockUntilReleased) {
  const BlockHandle h = allocateBlock(1000);
  ASSERT_NE(h, 0);
  EXPECT_EQ(GlobalSize(h), 1000u);
  ASSERT_NE(blockData(h), nullptr);
  // The alignment is asked of the byte after the 54-byte bitmap header, where pixels start. The
  // block itself therefore lies 10 bytes past a multiple of 16, since 10 + 54 = 64.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(blockData(h) + 54) % 16, 0u);
  EXPECT_TRUE(releaseBlock(h));

  // A stale handle must be refused by every function called here, with size 0, a null pointer or
  // false.
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(blockData(h), nullptr);
  EXPECT_FALSE(releaseBlock(h));
  EXPECT_FALSE(resizeBlock(h, 10));
}

TEST(MemoryBlocks, UnknownHandlesAreRefused) {
  for (BlockHandle h : {0, -1, 123456789}) {
    EXPECT_EQ(GlobalSize(h), 0u) << h;
    EXPECT_EQ(blockData(h), nullptr) << h;
    EXPECT_FALSE(releaseBlock(h)) << h;
  }
}

TEST(MemoryBlocks, ReleasedHandlesAreNotHandedOutAgainSoon) {
  std::set<BlockHandle> seen;
  for (int i = 0; i < 200; ++i) {
    const BlockHandle h = allocateBlock(64);
    ASSERT_NE(h, 0);
    // insert() reports false for a handle seen before. Releasing in each round gives the allocator
    // the chance to reuse one, which it must not do within 200 rounds.
    EXPECT_TRUE(seen.insert(h).second) << "handle " << h << " reused";
    releaseBlock(h);
  }
}

TEST(MemoryBlocks, ResizeKeepsHandleAndLeadingBytes) {
  const BlockHandle h = allocateBlock(100);
  ASSERT_NE(h, 0);
  for (int i = 0; i < 100; ++i) blockData(h)[i] = uint8_t(i);
  // Grows first, then shrinks. Only 60 bytes are compared because that is all the smaller size
  // keeps, and blockData is asked again each time since resizing may move the block.
  for (size_t size : {size_t(5000000), size_t(60)}) {
    ASSERT_TRUE(resizeBlock(h, size));
    EXPECT_EQ(GlobalSize(h), size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blockData(h) + 54) % 16, 0u);
    for (int i = 0; i < 60; ++i) ASSERT_EQ(blockData(h)[i], uint8_t(i));
  }
  releaseBlock(h);
}

TEST(BitmapBlock, BlockSizeIsHeaderPlusPaddedRows) {
  struct Case {
    int width, height;
    // Rows are padded to a multiple of 4 bytes: a width of 3 takes 9 bytes, stored as 12, so two
    // rows and the header make 54 + 24 = 78.
    size_t bytes;
  } cases[] = {{640, 480, 921654}, {1, 1, 58}, {3, 2, 78}, {5, 3, 54 + 16 * 3}, {4000, 1, 12054}};
  for (const Case& c : cases) {
    BitmapBlock bitmap;
    ASSERT_EQ(BitmapBlock::create(c.width, c.height, bitmap), Status::Ok);
    EXPECT_EQ(GlobalSize(bitmap.handle()), c.bytes) << c.width << "x" << c.height;
    EXPECT_EQ(size_t(BitmapBlock::blockBytesFor(c.width, c.height)), c.bytes);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bitmap.pixels()) % 4, 0u);
  }
}

TEST(BitmapBlock, HeaderDescribesATopDownTwentyFourBitBitmap) {
  BitmapBlock bitmap;
  ASSERT_EQ(BitmapBlock::create(5, 3, bitmap), Status::Ok);
  const uint8_t* h = blockData(bitmap.handle());
  // Copies the bytes because fields such as the one at offset 2 are not aligned for a 32-bit read.
  auto u32 = [&](int at) {
    uint32_t v;
    std::memcpy(&v, h + at, 4);
    return v;
  };
  EXPECT_EQ(h[0], 'B');
  EXPECT_EQ(h[1], 'M');
  EXPECT_EQ(u32(2), 54u + 48u);  // file size
  EXPECT_EQ(u32(10), 54u);       // pixel offset
  EXPECT_EQ(u32(14), 40u);       // info header size
  EXPECT_EQ(int32_t(u32(18)), 5);
  EXPECT_EQ(int32_t(u32(22)), -3);  // negative: top-down
  EXPECT_EQ(h[28], 24);
  EXPECT_EQ(bitmap.pixels(), h + 54);
  // Rows of 5 pixels take 15 bytes, padded to 16. The difference is positive because row 0 comes
  // first in memory.
  EXPECT_EQ(bitmap.row(2) - bitmap.row(0), 32);
}

TEST(BitmapBlock, LimitsAreCheckedBeforeAllocating) {
  struct Case {
    // Empty and negative sizes also report TooLarge. The last two cases keep both sides within
    // 32767, so they test a limit on the total: 20000 x 20000 would need 1.2 billion bytes.
    int width, height;
  } cases[] = {{0, 10}, {10, -1}, {32768, 1}, {1, 32768}, {20000, 20000}, {32767, 32767}};
  for (const Case& c : cases) {
    BitmapBlock bitmap;
    EXPECT_EQ(BitmapBlock::create(c.width, c.height, bitmap), Status::TooLarge)
        << c.width << "x" << c.height;
    EXPECT_TRUE(bitmap.isNull());
  }
}

TEST(BitmapBlock, ReshapeReusesTheBlockWhenTheByteCountIsUnchanged) {
  BitmapBlock bitmap;
  ASSERT_EQ(BitmapBlock::create(640, 480, bitmap), Status::Ok);
  const BlockHandle first = bitmap.handle();
  ASSERT_EQ(bitmap.reshape(480, 640), Status::Ok);  // 1440 x 640 = 1920 x 480 bytes
  EXPECT_EQ(bitmap.handle(), first);
  EXPECT_EQ(bitmap.width(), 480);
  // 30000 pixel bytes instead of 921600, so a new block replaces the old one, whose handle must
  // stop working.
  ASSERT_EQ(bitmap.reshape(100, 100), Status::Ok);
  EXPECT_NE(bitmap.handle(), first);
  EXPECT_EQ(GlobalSize(first), 0u);
  EXPECT_EQ(GlobalSize(bitmap.handle()), size_t(54 + 300 * 100));
}

TEST(BitmapBlock, MovingHandsOverTheBlockAndResetReleasesIt) {
  BitmapBlock a;
  ASSERT_EQ(BitmapBlock::create(8, 8, a), Status::Ok);
  const BlockHandle h = a.handle();
  BitmapBlock b = std::move(a);
  // The source must give up its handle, or both objects would release the same block.
  EXPECT_TRUE(a.isNull());
  EXPECT_EQ(b.handle(), h);
  b.reset();
  EXPECT_EQ(GlobalSize(h), 0u);
}

}  // namespace
