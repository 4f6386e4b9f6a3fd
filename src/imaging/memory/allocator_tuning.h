#pragma once

namespace vorlux {

// Keeps freed big buffers inside the process (no mmap per allocation, no trim),
// so a refresh reuses warm pages instead of paying for fresh ones. Call once
// at start-up, before any picture work.
void tuneAllocator();

// Hands the freed memory kept by tuneAllocator back to the system, for a
// caller about to need more than it will reuse (the command line before a
// big decode or resample; the window never).
void returnFreedMemory();

}  // namespace vorlux
