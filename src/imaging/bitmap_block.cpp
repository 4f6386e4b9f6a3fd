#include "bitmap_block.h"
namespace vorlux {
BitmapBlock::~BitmapBlock() { reset(); }
BitmapBlock::BitmapBlock(BitmapBlock&& o) noexcept : handle_(o.handle_), width_(o.width_), height_(o.height_) { o.handle_ = 0; }
BitmapBlock& BitmapBlock::operator=(BitmapBlock&& o) noexcept { if (this != &o) { reset(); handle_ = o.handle_; width_ = o.width_; height_ = o.height_; o.handle_ = 0; } return *this; }
Status BitmapBlock::create(int, int, BitmapBlock&) { return Status::OutOfMemory; }
int64_t BitmapBlock::strideFor(int width) { return (int64_t(width) * 3 + 3) / 4 * 4; }
int64_t BitmapBlock::blockBytesFor(int width, int height) { return kHeaderBytes + strideFor(width) * height; }
uint8_t* BitmapBlock::pixels() { return nullptr; }
const uint8_t* BitmapBlock::pixels() const { return nullptr; }
Status BitmapBlock::reshape(int, int) { return Status::OutOfMemory; }
void BitmapBlock::reset() { handle_ = 0; width_ = height_ = 0; }
void BitmapBlock::writeHeader() {}
}  // namespace vorlux
