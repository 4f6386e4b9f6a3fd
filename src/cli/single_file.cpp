/*
 * Runs one input picture from start to finish and turns each outcome into an exit code, a message
 * or a result line. The path guards come before the input is opened, so a refused command line
 * leaves the disk untouched. After that a lossless run takes its own short route, while the normal
 * one prepares a bitmap, may write it out, then encodes, decodes and measures as asked. Outputs
 * are written one after another and a failure stops the run there, leaving earlier files in place.
 * Notes and metrics are printed last, once every requested write has succeeded.
 */
#include "cli/single_file.h"

#include "cli/checked_conversion.h"
#include "cli/console.h"
#include "cli/conversion.h"
#include "cli/exit_codes.h"
#include "cli/file_identity.h"
#include "cli/lossless_conversion.h"
#include "cli/outcome_text.h"
#include "cli/status_text.h"
#include "cli/termination.h"
#include "imaging/decoders/picture_decoder.h"
#include "imaging/imaging_context.h"
#include "imaging/io/bmp_file.h"
#include "imaging/io/mapped_file.h"
#include "imaging/io/picture_file.h"
#include "imaging/io/safe_file_write.h"

namespace vorlux::cli {
namespace {

// On false the message is already printed, so the caller just returns its exit code.
bool openOrReport(const QString& path, MappedFile& file) {
  const Status status = file.open(path).status;
  if (status != Status::Ok)
    printError(QStringLiteral("cannot open \"%1\": %2").arg(path, describe(status)));
  return status == Status::Ok;
}

// An output that has no identity, such as one not created yet, is not the input. The test of `out`
// is needed because two empty optionals compare equal, which would make a missing output match a
// missing input.
bool isInput(const QString& output, const QString& input) {
  const auto out = identityOf(output);
  return out && out == identityOf(input);
}

// --lossless: no decode, the coefficients straight into the new file.
int runLossless(const ImagingContext& context, const Options& options, const MappedFile& source) {
  const QString& input = options.inputs.first();
  // Decided from the bytes, not the file name, and answered with the usage exit code, as the
  // option does not suit this input; later failures give kExitFailed.
  if (detectFormat(source.bytes()) != PictureFormat::Jpeg) {
    printError(notJpegError(input));
    return kExitUsageError;
  }
  const ConvertedPicture converted = convertLosslessly(context, source.bytes(), options.conversion);
  if (converted.status != Status::Ok) {
    printError(QStringLiteral("cannot convert \"%1\": %2").arg(input, converted.problem));
    return kExitFailed;
  }
  // Passing outputTemporaries() ties the write to the set that the termination thread clears when
  // a signal arrives.
  if (Status s = writeFileAtomically(converted.bytes, options.output, &outputTemporaries()).status;
      s != Status::Ok) {
    printError(QStringLiteral("cannot save \"%1\": %2").arg(options.output, describe(s)));
    return kExitFailed;
  }
  if (const QString note = conversionNote(converted); !note.isEmpty()) printLine(note);
  return kExitOk;
}

}  // namespace

int runInfo(const Options& options) {
  const QString& input = options.inputs.first();
  // Both status and message go to describe(), so an unsupported kind of picture can be named in
  // the error.
  const Result<PictureInfo> read = readPictureFileInfo(input);
  if (!read.ok()) {
    printError(
        QStringLiteral("cannot open \"%1\": %2").arg(input, describe(read.status, read.message)));
    return kExitFailed;
  }
  const PictureInfo& info = read.value;
  // Chained arg() calls are fine here since numbers hold no percent sign. Messages with paths pass
  // both texts in one call, so a "%2" inside a file name is not taken for a placeholder.
  printLine(QStringLiteral("%1 %2 %3 %4")
                .arg(info.width)
                .arg(info.height)
                .arg(info.sourceBitsPerPixel)
                .arg(Bitmap::byteSizeFor(info.width, info.height)));
  return kExitOk;
}

int runSingleFile(const Options& options) {
  const QString& input = options.inputs.first();
  // Unused outputs are empty strings, which both checks below skip.
  const QString outputs[] = {options.output, options.bmpOutput, options.previewBmpOutput};
  for (const QString& output : outputs) {
    if (!output.isEmpty() && isInput(output, input)) {
      printError(QStringLiteral("\"%1\" is the input; it is never overwritten").arg(output));
      return kExitFailed;
    }
  }
  // One file cannot take two outputs: the later would silently replace the first.
  for (size_t i = 0; i < std::size(outputs); ++i)
    for (size_t j = i + 1; j < std::size(outputs); ++j)
      if (!outputs[i].isEmpty() && !outputs[j].isEmpty() && nameSameFile(outputs[i], outputs[j])) {
        printError(QStringLiteral("\"%1\" and \"%2\" name the same file; give each output its own")
                       .arg(outputs[i], outputs[j]));
        return kExitFailed;
      }
  // Must outlive the conversion: the lambda further down reads these bytes again after the bitmap
  // has been prepared.
  MappedFile source;
  if (!openOrReport(input, source)) return kExitFailed;
  ImagingContext context;
  if (options.conversion.lossless) return runLossless(context, options, source);
  const PreparedPicture picture =
      preparePicture(context, source.bytes(), options.conversion, &source);
  if (picture.status != Status::Ok) {
    printError(QStringLiteral("cannot convert \"%1\": %2").arg(input, picture.problem));
    return kExitFailed;
  }

  // Written before any encoding, so this bitmap remains even when the conversion later fails.
  if (!options.bmpOutput.isEmpty()) {
    if (Status s = writeBmpFile(picture.bitmap, options.bmpOutput, &outputTemporaries()).status;
        s != Status::Ok) {
      printError(QStringLiteral("cannot write \"%1\": %2").arg(options.bmpOutput, describe(s)));
      return kExitFailed;
    }
  }
  const bool metrics = options.conversion.metrics;
  // Measuring needs the decoded picture too, so --metrics alone still encodes and decodes, though
  // no file is written.
  const bool wantsPreview = metrics || !options.previewBmpOutput.isEmpty();
  // With --bmp as the sole request the work is done, and the encoder never runs.
  if (options.output.isEmpty() && !wantsPreview) return kExitOk;

  // The new file decoded again, as the window's preview shows it, and measured
  // against the picture it was made of.
  const CheckedConversion checked = convertAndCheck(
      context, picture.bitmap,
      [&] { return convertPicture(context, source.bytes(), picture, options.conversion); },
      wantsPreview, metrics);
  // A failure in any step returns before the JPEG or the preview is written.
  switch (checked.failed) {
    case CheckedConversion::Step::None:
      break;
    case CheckedConversion::Step::Convert:
      printError(
          QStringLiteral("cannot convert \"%1\": %2").arg(input, checked.conversionProblem()));
      return kExitFailed;
    case CheckedConversion::Step::Decode:
      printError(QStringLiteral("cannot decode the new JPEG of \"%1\": %2")
                     .arg(input, describe(checked.status)));
      return kExitFailed;
    case CheckedConversion::Step::Measure:
      printError(QStringLiteral("cannot measure the new JPEG of \"%1\": %2")
                     .arg(input, describe(checked.status)));
      return kExitFailed;
  }
  const ConvertedPicture& converted = checked.converted;
  const Recompressed& made = checked.made;
  // Saves the same bytes that were decoded and measured, so the printed metrics describe the file
  // on disk.
  if (!options.output.isEmpty()) {
    if (Status s = writeFileAtomically(made.jpeg, options.output, &outputTemporaries()).status;
        s != Status::Ok) {
      printError(QStringLiteral("cannot save \"%1\": %2").arg(options.output, describe(s)));
      return kExitFailed;
    }
  }
  if (!options.previewBmpOutput.isEmpty()) {
    if (Status s =
            writeBmpFile(made.decoded, options.previewBmpOutput, &outputTemporaries()).status;
        s != Status::Ok) {
      printError(
          QStringLiteral("cannot write \"%1\": %2").arg(options.previewBmpOutput, describe(s)));
      return kExitFailed;
    }
  }
  if (const QString note = conversionNote(converted); !note.isEmpty()) printLine(note);
  // The size printed is that of the JPEG in memory, so it is given even without -o.
  if (made.quality) printLine(metricsLine(int64_t(made.jpeg.size()), *made.quality));
  return kExitOk;
}

}  // namespace vorlux::cli
