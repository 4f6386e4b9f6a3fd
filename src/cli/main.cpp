// vorlux-cli: the imaging core without the windows, for scripts and checks.
//   vorlux-cli --info FILE
//   vorlux-cli FILE -o OUT.jpg [--chroma N] [--luma N] [--subsampling 0..3] [--gray]
//                              [--width N] [--height N] [--bmp OUT.bmp]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cmath>
#include <optional>

#include "imaging/allocator_tuning.h"
#include "imaging/bmp_file.h"
#include "imaging/imaging_core.h"
#include "imaging/jpeg_encoder.h"
#include "imaging/resize_rules.h"

namespace {

using vorlux::ImagingCore;
using vorlux::Status;

QString describe(Status status) {
  switch (status) {
    case Status::Ok:
      return "no error";
    case Status::NoPicture:
      return "there is no picture";
    case Status::FileNotFound:
      return "the file cannot be read";
    case Status::UnknownFormat:
      return "the file is not a picture in a format we read";
    case Status::Damaged:
      return "the picture is damaged or truncated";
    case Status::TooLarge:
      return "the picture is too large";
    case Status::OutOfMemory:
      return "not enough memory";
    case Status::BadArgument:
      return "an argument is out of range";
    case Status::WriteFailed:
      return "the output file cannot be written";
    case Status::BadHandle:
      return "unknown memory block";
    case Status::Unsupported:
      return "this kind of picture is not supported";
    case Status::NotAFile:
      return "the path names no regular file (a folder, pipe or device)";
    case Status::ReadOnly:
      return "the output file or its folder is read-only";
    case Status::FolderNotFound:
      return "the output folder does not exist";
  }
  return "unknown error";
}

int fail(const QString& message) {
  QTextStream(stderr) << "vorlux-cli: " << message << Qt::endl;
  return 1;
}

// An integer option within [low, high]; nullopt (with a message) otherwise.
std::optional<int> intOption(const QCommandLineParser& parser, const QString& name, int fallback,
                             int low, int high) {
  if (!parser.isSet(name)) return fallback;
  bool ok = false;
  const int value = parser.value(name).trimmed().toInt(&ok);
  if (!ok || value < low || value > high) {
    fail(QString("--%1 must be a whole number from %2 to %3, not \"%4\"")
             .arg(name)
             .arg(low)
             .arg(high)
             .arg(parser.value(name)));
    return std::nullopt;
  }
  return value;
}

int run(const QCommandLineParser& parser) {
  const QStringList inputs = parser.positionalArguments();
  if (inputs.size() != 1) return fail("name exactly one input picture (see --help)");
  const QString input = inputs.first();

  ImagingCore core;
  core.SetSourceFile(input);
  if (core.LastError() != 0)
    return fail(QString("cannot open \"%1\": %2").arg(input, describe(Status(core.LastError()))));

  if (parser.isSet("info")) {
    QTextStream(stdout) << core.ImageWidth() << ' ' << core.ImageHeight() << ' '
                        << core.BitsPerPixel() << ' ' << core.bitmap().byteSize() << Qt::endl;
    return 0;
  }
  if (!parser.isSet("output") && !parser.isSet("bmp"))
    return fail("nothing to do: give -o OUT.jpg, --bmp OUT.bmp or --info");

  const auto chroma = intOption(parser, "chroma", 35, 1, 255);
  const auto luma = intOption(parser, "luma", 25, 1, 255);
  const auto subsampling = intOption(parser, "subsampling", 2, 0, 3);
  using vorlux::kMaxResizeSide, vorlux::kMinResizeSide;
  const auto width = intOption(parser, "width", 0, kMinResizeSide, kMaxResizeSide);
  const auto height = intOption(parser, "height", 0, kMinResizeSide, kMaxResizeSide);
  if (!chroma || !luma || !subsampling || !width || !height) return 1;

  core.ConvertColorDepth(24, 0, 0);
  if (*width != 0 || *height != 0) {
    const int oldW = core.ImageWidth(), oldH = core.ImageHeight();
    // The side not given follows the aspect ratio, as in the window's Edit menu.
    const int w = *width != 0 ? *width : vorlux::partnerSide(*height, oldH, oldW).value_or(0);
    const int h = *height != 0 ? *height : vorlux::partnerSide(*width, oldW, oldH).value_or(0);
    if (!vorlux::isResizeSide(w) || !vorlux::isResizeSide(h))
      return fail(QString("the new size %1 x %2 is outside 3 to 8000 pixels a side").arg(w).arg(h));
    core.ResizeImage(int16_t(w), int16_t(h));
    if (core.LastError() != 0)
      return fail(QString("cannot resize: %1").arg(describe(Status(core.LastError()))));
  }

  if (parser.isSet("bmp")) {
    if (vorlux::writeBmpFile(core.bitmap(), parser.value("bmp")) != Status::Ok)
      return fail(QString("cannot write \"%1\"").arg(parser.value("bmp")));
  }
  if (parser.isSet("output")) {
    core.SetSaveFileName(parser.value("output"));
    core.SetSaveFileType(0);
    core.SetSaveGrayscale(parser.isSet("gray"));
    core.SetChrominanceFactor(int16_t(*chroma));
    core.SetLuminanceFactor(int16_t(*luma));
    core.SetSubsampling(*subsampling);
    core.SetSaveToBuffer(false);
    core.SaveImage();
    if (core.LastError() != 0)
      return fail(QString("cannot save \"%1\": %2")
                      .arg(parser.value("output"), describe(Status(core.LastError()))));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  vorlux::tuneAllocator();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("vorlux-cli");
  QCommandLineParser parser;
  parser.setApplicationDescription("Recompresses a picture as JPEG the way Vorlux saves it.");
  parser.addHelpOption();
  parser.addPositionalArgument("FILE", "Input picture (JPG, BMP, PIC, TIF, PCX, TGA or PNG).");
  parser.addOptions({
      {"info", "Print: width height source-bits-per-pixel bitmap-bytes."},
      {{"o", "output"}, "Write the JPEG to <file>.", "file"},
      {"bmp", "Write the 24-bit bitmap to <file>.", "file"},
      {"chroma", "Chrominance factor 1..255 (default 35).", "N"},
      {"luma", "Luminance factor 1..255 (default 25).", "N"},
      {"subsampling", "0 = 4:4:4, 1 = 4:2:2, 2 = 4:2:0 (default), 3 = 4:4:0.", "N"},
      {"gray", "Encode in grey."},
      {"width", "New width 3..8000; alone, the height follows the aspect ratio.", "N"},
      {"height", "New height 3..8000; alone, the width follows the aspect ratio.", "N"},
  });
  if (!parser.parse(app.arguments())) return fail(parser.errorText());
  if (parser.isSet("help")) parser.showHelp(0);
  return run(parser);
}
