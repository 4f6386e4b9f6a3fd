#pragma once
#include <functional>

#include "cli/conversion.h"
#include "imaging/imaging_context.h"
#include "imaging/recompression.h"
#include "imaging/status.h"

namespace vorlux::cli {

// A conversion whose new file may be decoded again (what the window's preview
// shows of it) and measured against the picture it was made of.
struct CheckedConversion {
  enum class Step { None, Convert, Decode, Measure };
  Step failed = Step::None;
  Status status = Status::Ok;
  ConvertedPicture converted;  // its bytes are in `made.jpeg`
  Recompressed made;

  // Why the conversion itself failed, in words.
  QString conversionProblem() const;
};

// Runs `convert`; with `decode`, through the core's recompress step, which
// decodes the new file and, with `measure`, measures it against `picture`.
CheckedConversion convertAndCheck(ImagingContext& context, const Bitmap& picture,
                                  const std::function<ConvertedPicture()>& convert, bool decode,
                                  bool measure);

}  // namespace vorlux::cli
