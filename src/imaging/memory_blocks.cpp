#include "memory_blocks.h"
namespace vorlux {
BlockHandle allocateBlock(size_t) { return 0; }
uint8_t* blockData(BlockHandle) { return nullptr; }
bool resizeBlock(BlockHandle, size_t) { return false; }
bool releaseBlock(BlockHandle) { return false; }
}  // namespace vorlux
size_t GlobalSize(vorlux::BlockHandle) { return 0; }
