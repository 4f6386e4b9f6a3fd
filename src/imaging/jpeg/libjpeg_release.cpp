#include "libjpeg_release.h"

#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace vorlux::jpeg {
namespace {

constexpr std::string_view kMark = "libjpeg-turbo version ";

// The release "X.Y.Z" at the start of `text`, ended by a blank or a NUL; 0
// when the text holds none there.
int releaseAt(std::string_view text) {
  int parts[3] = {};
  size_t i = 0;
  for (int p = 0; p < 3; ++p) {
    const size_t start = i;
    while (i < text.size() && i - start < 3 && text[i] >= '0' && text[i] <= '9')
      parts[p] = parts[p] * 10 + (text[i++] - '0');
    if (i == start) return 0;
    if (p < 2 && (i >= text.size() || text[i++] != '.')) return 0;
  }
  if (i < text.size() && text[i] != ' ' && text[i] != '\0') return 0;
  return parts[0] * 1000000 + parts[1] * 1000 + parts[2];
}

struct Search {
  uintptr_t symbol;  // an address inside the library
  int release = 0;
};

// Looks through the readable segments of the loaded object that holds
// `symbol`.
int visitObject(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<Search*>(data);
  bool holds = false;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD && search->symbol >= start &&
        search->symbol < start + segment.p_memsz)
      holds = true;
  }
  if (!holds) return 0;
  for (int i = 0; i < info->dlpi_phnum && search->release == 0; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_R) == 0) continue;
    const auto* start = reinterpret_cast<const char*>(info->dlpi_addr + segment.p_vaddr);
    search->release = libjpegTurboReleaseIn({start, size_t(segment.p_filesz)});
  }
  return 1;
}

}  // namespace

int libjpegTurboReleaseIn(std::span<const char> image) {
  const std::string_view text(image.data(), image.size());
  for (size_t at = text.find(kMark); at != std::string_view::npos; at = text.find(kMark, at + 1)) {
    if (const int release = releaseAt(text.substr(at + kMark.size(), 16)); release != 0)
      return release;
  }
  return 0;
}

int loadedLibjpegTurboRelease() {
  // What the process has loaded does not change while it runs.
  static const int release = [] {
    Search search{reinterpret_cast<uintptr_t>(&jpeg_std_error)};
    dl_iterate_phdr(visitObject, &search);
    return search.release;
  }();
  return release;
}

}  // namespace vorlux::jpeg
