// For tests that show a decoder refuses a picture before it allocates it:
// under a data limit the memory budget is lowered too, so a decoder that
// allocated first would answer OutOfMemory rather than its refusal.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
inline constexpr bool kSanitized =
    __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
inline constexpr bool kSanitized = false;
#endif

// The data segment the process holds now, from /proc/self/status.
inline int64_t dataSegmentBytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  int64_t kb = 0;
  while (status >> key)
    if (key == "VmData:" && status >> kb) return kb * 1024;
  return 0;
}
