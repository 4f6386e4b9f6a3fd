/*
 * Turns the bytes of a source picture into the bytes of a JPEG in two steps. preparePicture
 * decodes and, when a side is given, resamples; convertPicture then encodes that bitmap, either
 * once with fixed factors or through a search for a size or a score, and adds metadata. The source
 * bytes must stay readable through both, since the second step reads the format, the metadata and
 * perhaps the whole file from them again. Failures come back as a status with a text.
 * convertPicture does not look at the prepared picture's status, so callers check it first.
 */
#include "cli/conversion.h"

#include "cli/jpeg_metadata.h"
#include "cli/settings_search.h"
#include "cli/status_text.h"
#include "imaging/decoders/picture_decoder.h"
#include "imaging/jpeg/sampling_choice.h"
#include "imaging/memory/allocator_tuning.h"
#include "imaging/metrics/ssimulacra2.h"
#include "imaging/resample/resampler.h"
#include "imaging/resample/resize_rules.h"

namespace vorlux::cli {

// The tuned allocator keeps freed blocks on the heap for reuse; the decoder's
// working memory (a progressive JPEG's coefficients, a reader's own image)
// would then stay resident beside both pictures of a resample, so it is
// handed back (returnFreedMemory) before a resample.

PreparedPicture preparePicture(ImagingContext& context, std::span<const uint8_t> source,
                               const ConversionSettings& settings, MappedFile* mapped) {
  PreparedPicture picture;
  Result<DecodedPicture> decoded = decodePicture(source);
  // Done before the status is looked at, so a failed decode lets the pages go too.
  if (mapped) mapped->releaseResidentPages();
  if (!decoded.ok()) {
    picture.status = decoded.status;
    picture.problem = describe(decoded.status, decoded.message);
    return picture;
  }
  picture.bitmap = std::move(decoded.value.bitmap);
  picture.sourceBitsPerPixel = decoded.value.sourceBitsPerPixel;
  picture.colourProfile = std::move(decoded.value.colourProfile);
  // Zero means "not given"; with both sides zero the decoded picture is used at its own size.
  if (settings.width == 0 && settings.height == 0) return picture;

  const int oldW = picture.bitmap.width(), oldH = picture.bitmap.height();
  // The side not given follows the aspect ratio, as in the window's Edit menu.
  const int w =
      settings.width != 0 ? settings.width : partnerSide(settings.height, oldH, oldW).value_or(0);
  // A 4000 x 3000 source with only width 800 given gets height 600. A side that cannot be worked
  // out becomes 0 and goes on to the range check below.
  const int h =
      settings.height != 0 ? settings.height : partnerSide(settings.width, oldW, oldH).value_or(0);
  if (!isResizeSide(w) || !isResizeSide(h)) {
    picture.status = Status::BadArgument;
    picture.problem = QStringLiteral("the new size %1 x %2 is outside %3 to %4 pixels a side")
                          .arg(w)
                          .arg(h)
                          .arg(kMinResizeSide)
                          .arg(kMaxResizeSide);
    return picture;
  }
  returnFreedMemory();
  Bitmap resized;
  // The result goes into a second bitmap because the resampler reads the first one; on failure
  // picture.bitmap still holds the decoded picture at its old size, so only the status tells that
  // the resize did not happen.
  if (Status s = resample(context, picture.bitmap, w, h, resized).status; s != Status::Ok) {
    picture.status = s;
    picture.problem = QStringLiteral("cannot resize: %1").arg(describe(s));
    return picture;
  }
  picture.bitmap = std::move(resized);
  // convertPicture reads this to decide whether the source's bytes may replace the output.
  picture.resized = true;
  return picture;
}

namespace {

// Every sampling when the encoder is to choose, the one named otherwise.
std::vector<Subsampling> samplingsToTry(const ConversionSettings& settings) {
  // Greyscale has no chrominance to sample, so even with the automatic choice only the one named
  // sampling is tried.
  if (settings.autoSubsampling && !settings.jpeg.grayscale)
    return {Subsampling::Both, Subsampling::Full, Subsampling::Horizontal, Subsampling::Vertical};
  return {settings.jpeg.subsampling};
}

}  // namespace

ConvertedPicture convertPicture(ImagingContext& context, std::span<const uint8_t> source,
                                const PreparedPicture& picture,
                                const ConversionSettings& settings) {
  ConvertedPicture result;
  // The format is read from the content. Only a JPEG source can have its metadata carried or its
  // own bytes kept as the output.
  const bool jpegSource = detectFormat(source) == PictureFormat::Jpeg;
  const CarriedMetadata metadata =
      settings.keepMetadata && jpegSource ? readCarriedMetadata(source) : CarriedMetadata{};

  std::span<const uint8_t> profile;
  if (picture.colourProfile) profile = *picture.colourProfile;
  std::vector<uint8_t> jpeg;
  result.used = settings.jpeg;
  if (settings.targetSize || settings.targetQuality) {
    // Trials are encoded with the colour profile, just as the final file is, so their sizes
    // already count it and only the metadata has to be allowed for separately.
    const Encode encode = [&](const JpegSettings& s, std::vector<uint8_t>& out) {
      return encodeJpeg(context, picture.bitmap, s, out, profile).status;
    };
    Bitmap decoded;  // reused by every trial
    // Scores a trial by decoding it and measuring it against the prepared bitmap, which is the
    // resized one after a resample. When decoding fails, `reached` is left unwritten and only the
    // status counts.
    const Score score = [&](const std::vector<uint8_t>& trial, double& reached) {
      if (Status s = decodeJpegInto(trial, decoded).status; s != Status::Ok) return s;
      const Result<double> measured = measureSsimulacra2(context, picture.bitmap, decoded);
      reached = measured.value;
      return measured.status;
    };
    SearchGoal goal;
    int64_t limit = 0;
    // A target size takes precedence when both goals are set; the else branch may dereference
    // targetQuality because the outer condition leaves nothing else.
    if (settings.targetSize) {
      limit = settings.targetSize->limitFor(int64_t(source.size()));
      // The metadata is inserted after the search, so its room is taken off first: with a limit of
      // 100000 bytes and 1200 bytes of segments, the JPEG itself may take 98800.
      goal.mostBytes = limit - int64_t(metadata.fileBytes());
    } else {
      goal.leastScore = *settings.targetQuality;
    }
    SettingsSearch search =
        searchSettings(settings.jpeg, samplingsToTry(settings), goal, encode, score);
    // An encoder or decoder error is told apart from a search that ran properly but met no goal,
    // which is reported below with the closest value reached.
    if (search.status != Status::Ok) {
      result.status = search.status;
      result.problem = describe(search.status);
      return result;
    }
    // The metadata is added back to the smallest size here, so both numbers in the message speak
    // of the whole file.
    if (!search.found && settings.targetSize) {
      result.status = Status::BadArgument;
      result.problem = QStringLiteral("cannot fit in %1 bytes: the coarsest factors give %2")
                           .arg(limit)
                           .arg(search.smallestBytes + metadata.fileBytes());
      return result;
    }
    if (!search.found) {
      result.status = Status::BadArgument;
      result.problem = QStringLiteral("cannot reach SSIMULACRA2 %1: the finest factors give %2")
                           .arg(*settings.targetQuality, 0, 'f', 2)
                           .arg(search.score.value_or(0), 0, 'f', 2);
      return result;
    }
    // The search hands back the winning file along with its settings, so nothing is encoded again.
    result.used = search.settings;
    result.factorsSearched = true;
    result.score = search.score;
    jpeg = std::move(search.jpeg);
  } else {
    // With fixed factors the sampling is picked from the picture's pixels and the chrominance
    // factor before the only encode, not by comparing trial files.
    if (settings.autoSubsampling && !settings.jpeg.grayscale) {
      result.used.subsampling =
          chooseSubsampling(context, picture.bitmap.rows(), result.used.chrominanceFactor);
      result.samplingChosen = true;
    }
    if (Status s = encodeJpeg(context, picture.bitmap, result.used, jpeg, profile).status;
        s != Status::Ok) {
      result.status = s;
      result.problem = describe(s);
      return result;
    }
  }
  // Metadata goes in before the size comparison below, so that compares complete files.
  result.bytes = metadata.empty() ? std::move(jpeg) : withMetadata(jpeg, metadata);

  // A resampled picture is not the source's picture, so its bytes cannot stand in.
  if (settings.neverLarger && jpegSource && !picture.resized &&
      result.bytes.size() > source.size()) {
    // Only a strictly larger result is replaced; at equal sizes the new file stays. `used` and
    // `score` go on describing the encoding that was dropped, so keptSource has to be read with
    // them.
    result.bytes.assign(source.begin(), source.end());
    result.keptSource = true;
  }
  return result;
}

}  // namespace vorlux::cli
