#pragma once
#include <span>

namespace vorlux::jpeg {

// The libjpeg-turbo release that `image`, the bytes of a library, names in
// its "libjpeg-turbo version X.Y.Z" text, in LIBJPEG_TURBO_VERSION_NUMBER's
// form (2.1.5 -> 2001005); 0 when it names none.
int libjpegTurboReleaseIn(std::span<const char> image);

// The same for the libjpeg this process runs on, read from its loaded image
// once. Another release may be installed under the same libjpeg.so.62 name
// as the headers the program was built with.
int loadedLibjpegTurboRelease();

}  // namespace vorlux::jpeg
