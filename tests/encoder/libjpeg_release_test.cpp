// Which libjpeg-turbo release a library names, and the one this process runs on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "imaging/jpeg/jpeg_file_writer.h"
#include "imaging/jpeg/libjpeg_release.h"

using namespace vorlux::jpeg;

namespace {

int releaseIn(const std::string& image) { return libjpegTurboReleaseIn(image); }

TEST(LibjpegRelease, IsReadFromTheLibrarysOwnText) {
  using namespace std::string_literals;
  const struct {
    std::string image;
    int release;
  } cases[] = {
      {"\x7f"
       "ELF...libjpeg-turbo version 2.1.5 (build 20230203)\0..."s,
       2001005},
      {"libjpeg-turbo version 2.1.4\0"s, 2001004},
      {"libjpeg-turbo version 3.0.10 (build 20240101)"s, 3000010},
      {"libjpeg-turbo version 2.1.5"s, 2001005},  // at the very end
      // Only a full X.Y.Z counts; a later mention may still name one.
      {"libjpeg-turbo version \0 libjpeg-turbo version 2.1.5 "s, 2001005},
      {"libjpeg-turbo version 2.1\0"s, 0},
      {"libjpeg-turbo version 2.1.5x"s, 0},
      {"libjpeg-turbo version 2..5 "s, 0},
      {"libjpeg version 2.1.5 "s, 0},
      {""s, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(releaseIn(c.image), c.release) << c.image;
}

// The Debian package pins the library to the headers' release, so the hooks
// are in use wherever the build checked them.
TEST(LibjpegRelease, TheLoadedLibraryIsTheHeadersRelease) {
  EXPECT_EQ(loadedLibjpegTurboRelease(), LIBJPEG_TURBO_VERSION_NUMBER);
#ifdef VORLUX_LIBJPEG_INTERNALS_EXPECTED
  EXPECT_TRUE(libjpegInternalsVerified());
#else
  EXPECT_FALSE(libjpegInternalsVerified());
#endif
}

}  // namespace
