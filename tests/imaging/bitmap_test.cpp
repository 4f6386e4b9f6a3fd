// Bitmaps: sizes the window shows, the BMP header, limits, memory reuse.
#include "imaging/bitmap.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "imaging/io/bmp_file.h"
#include "imaging/memory/address_sanitizer.h"

using namespace vorlux;

namespace {
// Allocations of at least this many bytes fail on this thread.
thread_local size_t failingFrom = std::numeric_limits<size_t>::max();
}  // namespace

void* operator new(size_t bytes) {
  if (bytes >= failingFrom) throw std::bad_alloc();
  if (void* p = std::malloc(bytes ? bytes : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// Rows are padded to a multiple of 4 bytes and 54 header bytes are added: 3 x 2 has rows of 9
// bytes padded to 12, which gives 54 + 2 x 12 = 78.
TEST(Bitmap, ByteSizeIsHeaderPlusPaddedRows) {
  struct Case {
    int width, height;
    int64_t bytes;
  } cases[] = {{640, 480, 921654}, {1, 1, 58}, {3, 2, 78}, {5, 3, 54 + 16 * 3}, {4000, 1, 12054}};
  for (const Case& c : cases) {
    Bitmap bitmap;
    ASSERT_EQ(Bitmap::create(c.width, c.height, bitmap), Status::Ok);
    EXPECT_EQ(bitmap.byteSize(), c.bytes) << c.width << "x" << c.height;
    EXPECT_EQ(Bitmap::byteSizeFor(c.width, c.height), c.bytes);
    // The first pixel lies on a 16-byte boundary even for the 1 x 1 bitmap.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bitmap.pixels()) % 16, 0u);
  }
  EXPECT_EQ(Bitmap().byteSize(), 0);
}

TEST(Bitmap, HeaderDescribesATopDownTwentyFourBitBitmap) {
  Bitmap bitmap;
  ASSERT_EQ(Bitmap::create(5, 3, bitmap), Status::Ok);
  const auto header = bmpFileHeader(bitmap);
  const uint8_t* h = header.data();
  // Offsets such as 2 and 10 are not aligned for a uint32_t, so the value is copied out instead of
  // read through a cast pointer. BMP numbers are little-endian, so this reads them correctly on a
  // little-endian host.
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
  EXPECT_EQ(bitmap.row(2) - bitmap.row(0), 32);
}

// Row padding holds whatever the memory held before; the file must not.
// 1001 x 400 needs several of the writer's batches of rows.
TEST(Bitmap, BmpFileHasThePixelsAndZeroPadding) {
  QTemporaryDir dir;
  for (const auto& [width, height] : {std::pair{5, 3}, {1001, 400}, {4, 2}}) {
    Bitmap bitmap;
    ASSERT_EQ(Bitmap::create(width, height, bitmap), Status::Ok);
    const size_t stride = size_t(bitmap.stride());
    std::memset(bitmap.pixels(), 0xAB, stride * size_t(height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width * 3; ++x) bitmap.row(y)[x] = uint8_t(x + 7 * y);
    const QString path = dir.filePath("obraz.bmp");
    ASSERT_EQ(writeBmpFile(bitmap, path).status, Status::Ok);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), bitmap.byteSize()) << width;
    const auto header = bmpFileHeader(bitmap);
    EXPECT_EQ(std::memcmp(bytes.constData(), header.data(), header.size()), 0);
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uint8_t*>(bytes.constData()) +
                        Bitmap::kFileHeaderBytes + size_t(y) * stride;
      ASSERT_EQ(std::memcmp(row, bitmap.row(y), size_t(width) * 3), 0) << width << " row " << y;
      for (size_t x = size_t(width) * 3; x < stride; ++x)
        ASSERT_EQ(row[x], 0) << width << " row " << y;
    }
  }
}

// Without the memory for a batch of padded rows the file is not written,
// and no temporary file is left beside where it would have gone.
TEST(Bitmap, BmpFileWithoutMemoryForItsRowsLeavesNothingBehind) {
  QTemporaryDir dir;
  Bitmap bitmap;
  ASSERT_EQ(Bitmap::create(1001, 400, bitmap), Status::Ok);
  std::memset(bitmap.pixels(), 0x40, size_t(bitmap.stride()) * 400);
  failingFrom = 64 * 1024;
  const Status status = writeBmpFile(bitmap, dir.filePath("obraz.bmp")).status;
  failingFrom = std::numeric_limits<size_t>::max();
  EXPECT_EQ(status, Status::OutOfMemory);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
}

// 20000 x 20000 is refused for its total, since 60000 bytes a row make 1.2 billion bytes. At 32767
// x 32767 the total is about 3.2 billion, more than a signed 32-bit integer holds. Zero and
// negative sides give the same TooLarge status.
TEST(Bitmap, LimitsAreCheckedBeforeAllocating) {
  struct Case {
    int width, height;
  } cases[] = {{0, 10}, {10, -1}, {32768, 1}, {1, 32768}, {20000, 20000}, {32767, 32767}};
  for (const Case& c : cases) {
    Bitmap bitmap;
    EXPECT_EQ(Bitmap::create(c.width, c.height, bitmap), Status::TooLarge)
        << c.width << "x" << c.height;
    EXPECT_TRUE(bitmap.isNull());
  }
}

TEST(Bitmap, ReshapeKeepsTheMemoryWhenTheByteCountIsUnchanged) {
  Bitmap bitmap;
  ASSERT_EQ(Bitmap::create(640, 480, bitmap), Status::Ok);
  const uint8_t* first = bitmap.pixels();
  ASSERT_EQ(bitmap.reshape(480, 640), Status::Ok);  // 1440 x 640 = 1920 x 480 bytes
  EXPECT_EQ(bitmap.pixels(), first);
  EXPECT_EQ(bitmap.width(), 480);
  // The pointer is not compared here: 30000 bytes differ from 921600, so the memory may move.
  ASSERT_EQ(bitmap.reshape(100, 100), Status::Ok);
  EXPECT_EQ(bitmap.byteSize(), 54 + 300 * 100);
  std::memset(bitmap.pixels(), 7, size_t(300 * 100));  // the new size is really there
}

// The file-header bytes the window counts are not memory: an address just past
// the rows belongs to someone else (a neighbouring buffer).
TEST(Bitmap, HoldsOnlyItsOwnRows) {
  Bitmap bitmap;
  // An empty bitmap holds no address, null included.
  EXPECT_FALSE(bitmap.holds(nullptr));
  ASSERT_EQ(Bitmap::create(64, 48, bitmap), Status::Ok);
  const uint8_t* rows = bitmap.pixels();
  EXPECT_EQ(bitmap.pixelBytes(), size_t(192 * 48));
  EXPECT_TRUE(bitmap.holds(rows));
  EXPECT_TRUE(bitmap.holds(rows + bitmap.pixelBytes() - 1));
  EXPECT_FALSE(bitmap.holds(rows + bitmap.pixelBytes()));
  EXPECT_FALSE(bitmap.holds(rows + bitmap.pixelBytes() + Bitmap::kFileHeaderBytes - 1));
  EXPECT_FALSE(bitmap.holds(rows - 1));
}

// The moved-from bitmap is inspected on purpose: it must be null with a size of 0, leaving b as
// the sole owner. The equal pointers show that the pixels were handed over and not copied, in
// construction and in assignment.
TEST(Bitmap, MovingHandsOverThePixels) {
  Bitmap a;
  ASSERT_EQ(Bitmap::create(8, 8, a), Status::Ok);
  const uint8_t* pixels = a.pixels();
  Bitmap b = std::move(a);
  EXPECT_TRUE(a.isNull());
  EXPECT_EQ(a.byteSize(), 0);
  EXPECT_EQ(b.pixels(), pixels);
  EXPECT_EQ(b.width(), 8);
  a = std::move(b);
  EXPECT_EQ(a.pixels(), pixels);
  a.reset();
  EXPECT_TRUE(a.isNull());
}

// Rows of 2 MiB and more have memory of their own; the sanitizer build must
// still see a write just past the last row.
TEST(BitmapDeathTest, WritePastABigBitmapIsSeenByAddressSanitizer) {
  if (!kAddressSanitizer) GTEST_SKIP() << "only AddressSanitizer checks it";
  Bitmap bitmap;
  ASSERT_EQ(Bitmap::create(1001, 1000, bitmap), Status::Ok);  // 3,004,000 bytes
  EXPECT_DEATH(
      {
        volatile uint8_t* rows = bitmap.pixels();
        rows[bitmap.pixelBytes()] = 1;
      },
      "heap-buffer-overflow");
}

}  // namespace
