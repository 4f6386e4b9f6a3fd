#include "memory_blocks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace vorlux {
namespace {

// Rows of a bitmap start 54 bytes into its block; placing the block at 10
// modulo 16 puts them on a 16-byte boundary for the SIMD code in libjpeg.
constexpr uintptr_t kRowOffset = 54;
constexpr uintptr_t kAlign = 16;
constexpr uintptr_t kLead = (kAlign - kRowOffset % kAlign) % kAlign;  // 10
constexpr size_t kSlack = kAlign + kLead;

struct Block {
  void* base = nullptr;  // what malloc returned
  uint8_t* data = nullptr;
  size_t size = 0;
};

uint8_t* placeData(void* base) {
  const auto p = reinterpret_cast<uintptr_t>(base);
  return reinterpret_cast<uint8_t*>((p + kAlign - 1) / kAlign * kAlign + kLead);
}

class BlockTable {
 public:
  BlockHandle add(Block block) {
    std::lock_guard lock(mutex_);
    // Handles count upwards and wrap only after two thousand million blocks,
    // so a stale handle does not name a new block.
    for (;;) {
      next_ = next_ >= INT32_MAX ? 1 : next_ + 1;
      if (!blocks_.contains(next_)) break;
    }
    blocks_.emplace(next_, block);
    return next_;
  }
  template <typename F>
  auto withBlock(BlockHandle handle, F f) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(handle);
    return f(it == blocks_.end() ? nullptr : &it->second);
  }
  bool remove(BlockHandle handle, Block& out) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(handle);
    if (it == blocks_.end()) return false;
    out = it->second;
    blocks_.erase(it);
    return true;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<BlockHandle, Block> blocks_;
  BlockHandle next_ = 0;
};

BlockTable& table() {
  static BlockTable* t = new BlockTable;  // never destroyed: blocks may outlive statics
  return *t;
}

}  // namespace

BlockHandle allocateBlock(size_t bytes) {
  if (bytes > SIZE_MAX - kSlack) return 0;
  void* base = std::malloc(bytes + kSlack);
  if (!base) return 0;
  try {
    return table().add(Block{base, placeData(base), bytes});
  } catch (...) {
    std::free(base);
    return 0;
  }
}

uint8_t* blockData(BlockHandle handle) {
  if (handle == 0) return nullptr;
  return table().withBlock(handle, [](Block* b) { return b ? b->data : nullptr; });
}

bool resizeBlock(BlockHandle handle, size_t bytes) {
  if (handle == 0 || bytes > SIZE_MAX - kSlack) return false;
  return table().withBlock(handle, [bytes](Block* b) {
    if (!b) return false;
    const size_t oldOffset = b->data - static_cast<uint8_t*>(b->base);
    void* base = std::realloc(b->base, bytes + kSlack);
    if (!base) return false;
    uint8_t* data = placeData(base);
    const size_t newOffset = data - static_cast<uint8_t*>(base);
    // realloc keeps the bytes at the old offset; move them when the placement moved.
    if (newOffset != oldOffset)
      std::memmove(data, static_cast<uint8_t*>(base) + oldOffset, std::min(bytes, b->size));
    *b = Block{base, data, bytes};
    return true;
  });
}

bool releaseBlock(BlockHandle handle) {
  Block block;
  if (handle == 0 || !table().remove(handle, block)) return false;
  std::free(block.base);
  return true;
}

}  // namespace vorlux

size_t GlobalSize(vorlux::BlockHandle handle) {
  if (handle == 0) return 0;
  return vorlux::table().withBlock(handle,
                                   [](vorlux::Block* b) { return b ? b->size : size_t{0}; });
}
