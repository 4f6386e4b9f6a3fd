#pragma once
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/result.h"

namespace vorlux {

// The whole content of one regular file, mapped into memory (read into it
// where the file system cannot map). Move-free: it unmaps on destruction.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // NotAFile for anything but a regular file (a folder, pipe, device or
  // socket), checked before it is opened, so a pipe cannot block the caller;
  // FileNotFound when it cannot be read, TooLarge over the input limit,
  // Damaged when empty, OutOfMemory when a file that cannot be mapped does
  // not fit in memory.
  Result<void> open(const QString& path);
  std::span<const uint8_t> bytes() const { return bytes_; }
  // Takes the pages read so far out of the process's memory; the bytes stay
  // valid and come back from the page cache when read again. For a caller
  // that has decoded the file and keeps it for a glance at its header.
  void releaseResidentPages();

 private:
  void close();
  Status map(const QString& path);
  void* mapping_ = nullptr;
  size_t mappedSize_ = 0;
  std::vector<uint8_t> copy_;
  std::span<const uint8_t> bytes_;
};

}  // namespace vorlux
