#include "jpeg_colour_profile.h"

#include "colour_profile.h"

namespace vorlux {

// Holds nothing with a destructor: libjpeg may longjmp out of here.
void writeColourProfile(j_compress_ptr cinfo, std::span<const uint8_t> profile) {
  if (profile.empty() || profile.size() > kMaxColourProfileBytes) return;
  if (!profileSuitsComponents(profile, cinfo->num_components)) return;
  jpeg_write_icc_profile(cinfo, profile.data(), static_cast<unsigned int>(profile.size()));
}

}  // namespace vorlux
