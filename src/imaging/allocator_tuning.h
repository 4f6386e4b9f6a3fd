#pragma once

namespace vorlux {

// Keeps freed big buffers inside the process (no mmap per allocation, no trim),
// so a refresh reuses warm pages instead of paying for fresh ones. Call once
// at start-up, before any picture work.
void tuneAllocator();

}  // namespace vorlux
