#pragma once
#include <cstddef>
#include <cstdint>

namespace vorlux {

// Process-wide table of memory blocks named by non-zero 32-bit handles, the
// way the views hand out their bitmap and their compressed buffer. A released
// or unknown handle is refused (nullptr / 0 / false), never dereferenced.
using BlockHandle = int32_t;

// A new block of `bytes` bytes (contents undefined); 0 when it cannot be had.
// The memory is placed so that offset 54 (where a bitmap's rows start) is
// 16-byte aligned.
BlockHandle allocateBlock(size_t bytes);
// The block's memory, or nullptr for an unknown handle.
uint8_t* blockData(BlockHandle handle);
// Shrinks or grows a block, keeping its handle and leading contents. False
// (block unchanged) for an unknown handle or when memory cannot be had.
bool resizeBlock(BlockHandle handle, size_t bytes);
// Frees the block; false for an unknown handle.
bool releaseBlock(BlockHandle handle);

}  // namespace vorlux

// Size in bytes of the block named by `handle`; 0 for an unknown handle.
size_t GlobalSize(vorlux::BlockHandle handle);
