#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "imaging/core_boundary.h"
#include "imaging/limits.h"
#include "native_path.h"

namespace vorlux {
namespace {

// Owns a descriptor for the length of a scope.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool readAll(int fd, std::vector<uint8_t>& out) {
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

MappedFile::~MappedFile() { close(); }

void MappedFile::close() {
  if (mapping_) ::munmap(mapping_, mappedSize_);
  mapping_ = nullptr;
  mappedSize_ = 0;
  copy_.clear();
  bytes_ = {};
}

Result<void> MappedFile::open(const QString& path) {
  close();
  Result<void> opened = atCoreBoundary([&]() -> Result<void> { return map(path); });
  if (!opened.ok()) close();
  return opened;
}

Status MappedFile::map(const QString& path) {
  if (path.isEmpty()) return Status::FileNotFound;
  const QByteArray name = nativePath(path);
  struct stat st {};
  if (::stat(name.constData(), &st) != 0) return Status::FileNotFound;
  if (!S_ISREG(st.st_mode)) return Status::NotAFile;
  // Non-blocking, and checked again once open: the name may have been
  // swapped for a pipe since the look above.
  const Descriptor file{::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) return Status::FileNotFound;
  if (::fstat(file.fd, &st) != 0) return Status::FileNotFound;
  if (!S_ISREG(st.st_mode)) return Status::NotAFile;
  if (st.st_size > kMaxFileBytes) return Status::TooLarge;
  if (st.st_size <= 0) return Status::Damaged;
  const size_t size = size_t(st.st_size);

  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd, 0);
  if (mapped != MAP_FAILED) {
    mapping_ = mapped;
    mappedSize_ = size;
    bytes_ = {static_cast<const uint8_t*>(mapped), size};
    return Status::Ok;
  }
  const int flags = ::fcntl(file.fd, F_GETFL);
  if (flags >= 0) ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
  copy_.resize(size);
  if (!readAll(file.fd, copy_)) {
    copy_.clear();
    return Status::FileNotFound;
  }
  bytes_ = copy_;
  return Status::Ok;
}

void MappedFile::releaseResidentPages() {
  // A private, never written file mapping: dropped pages are read back from
  // the file. (A copy read into memory has nothing to give back.)
  if (mapping_ != nullptr) ::madvise(mapping_, mappedSize_, MADV_DONTNEED);
}

}  // namespace vorlux
