/*
 * Runs a conversion and, when asked, decodes and measures its JPEG, recording which step failed.
 * The conversion is wrapped as an encode step, so the plain path and recompress can both use it.
 */
#include "cli/checked_conversion.h"

#include <utility>

#include "cli/status_text.h"

namespace vorlux::cli {

QString CheckedConversion::conversionProblem() const {
  return converted.problem.isEmpty() ? describe(status) : converted.problem;
}

CheckedConversion convertAndCheck(ImagingContext& context, const Bitmap& picture,
                                  const std::function<ConvertedPicture()>& convert, bool decode,
                                  bool measure) {
  CheckedConversion checked;
  checked.converted.status = Status::Failed;  // until the conversion returns
  const JpegEncodeStep encode = [&](std::vector<uint8_t>& out, Bitmap*) {
    checked.converted = convert();
    // The bytes move on to the caller's buffer, so the finished JPEG is to be read from made.jpeg,
    // not from converted.bytes.
    out = std::move(checked.converted.bytes);
    return checked.converted.status;
  };
  if (!decode) {
    checked.status = encode(checked.made.jpeg, nullptr).status;
    if (checked.status != Status::Ok) checked.failed = CheckedConversion::Step::Convert;
    return checked;
  }
  Result<Recompressed> result = recompress(context, picture, encode, measure);
  checked.status = result.status;
  checked.made = std::move(result.value);
  if (result.ok()) return checked;
  // Told apart by how far the work got: the conversion's status first, then whether a decoded
  // bitmap exists; what remains is the measuring.
  if (checked.converted.status != Status::Ok)
    checked.failed = CheckedConversion::Step::Convert;
  else if (checked.made.decoded.isNull())
    checked.failed = CheckedConversion::Step::Decode;
  else
    checked.failed = CheckedConversion::Step::Measure;
  return checked;
}

}  // namespace vorlux::cli
