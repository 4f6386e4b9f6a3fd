/*
 * Turns the argument list into Options, or into one message that says why it cannot. The table of
 * options feeds both the parser and the help text; the values are then read in order, targets
 * after the plain factors, and checked against each other before the mode is chosen. The first
 * problem ends the reading, and its message travels back as a plain string, empty when all is
 * well. Nothing here prints or exits, so the caller has to look at the help request and the error
 * before it uses the options.
 */
#include "cli/options.h"

#include <QCommandLineParser>
#include <algorithm>
#include <array>
#include <cmath>

#include "imaging/resample/resize_rules.h"

namespace vorlux::cli {

// A byte count wins over the percentage. The percentage is rounded down so that the limit never
// lies above it: 40% of 12346 bytes is 4938.4, which gives 4938.
int64_t TargetSize::limitFor(int64_t sourceBytes) const {
  if (bytes > 0) return bytes;
  return static_cast<int64_t>(std::floor(double(sourceBytes) * percentOfSource / 100.0));
}

namespace {

// --subsampling N chooses the N-th of these.
constexpr std::array kSubsamplingByNumber = {Subsampling::Full, Subsampling::Horizontal,
                                             Subsampling::Both, Subsampling::Vertical};
// Entry n is the name of kSubsamplingByNumber[n], so the two arrays must change together, and with
// them the range 0 to 3 that readOptions accepts.
constexpr const char* kSubsamplingNames[] = {"4:4:4", "4:2:2", "4:2:0", "4:4:0"};

// The inverse of the table: Both gives 2. A value that is not in the table gives the table's size,
// 4, which samplingName tests for.
int numberOf(Subsampling mode) {
  const auto* found = std::find(kSubsamplingByNumber.begin(), kSubsamplingByNumber.end(), mode);
  return static_cast<int>(found - kSubsamplingByNumber.begin());
}

// "0 = 4:4:4, 1 = 4:2:2, 2 = 4:2:0 (default), 3 = 4:4:0; auto: ..."
QString subsamplingHelp() {
  QStringList choices;
  for (int n = 0; n < int(kSubsamplingByNumber.size()); ++n) {
    QString choice = QStringLiteral("%1 = %2").arg(n).arg(QLatin1String(kSubsamplingNames[n]));
    // The default is taken from a fresh JpegSettings, so the help text follows when that default
    // changes.
    if (n == numberOf(JpegSettings{}.subsampling)) choice += QStringLiteral(" (default)");
    choices << choice;
  }
  return choices.join(QStringLiteral(", ")) +
         QStringLiteral(
             "; auto: chosen for each picture (4:2:0, 4:4:0 or 4:4:4 from its chroma detail "
             "and the chroma factor; searched among all four with a target), the default with "
             "--target-size and --target-quality.");
}

// Every option the tool knows; a new flag is one entry here and one line in
// readOptions below.
QList<QCommandLineOption> optionTable() {
  // An entry with a value name at its end takes a value; the others are plain switches. No default
  // values are registered here, so value() gives an empty string for an absent option, and
  // readOptions relies on that for the output names and folders.
  return {
      {"info", "Print: width height source-bits-per-pixel bitmap-bytes."},
      {{"o", "output"}, "Write the JPEG of one picture to <file>.", "file"},
      {"bmp", "Write the 24-bit bitmap of one picture to <file>.", "file"},
      {"preview-bmp",
       "Write the JPEG of one picture decoded again, as the window's preview shows it, as a "
       "24-bit bitmap to <file>.",
       "file"},
      {"metrics",
       "Print the JPEG's bytes, SSIMULACRA2 (perceptual, 100 = identical, 90 visually "
       "lossless), SSIM (luma) and PSNR (dB) against the picture it was made from: "
       "\"BYTES SSIMULACRA2 SSIM PSNR\" for one picture (PSNR inf when equal), appended to "
       "each picture's line with --out-dir."},
      {"out-dir",
       "Write one JPEG per input picture into <dir>, named after it; an input folder gives "
       "the pictures in it. A picture found where this run writes another's JPEG is taken for "
       "an earlier output and skipped, named in the summary.",
       "dir"},
      {{"r", "recursive"},
       "Also take the pictures in the subfolders of input folders, mirrored under --out-dir."},
      {"overwrite", "Replace outputs that already exist (never an input)."},
      {"update",
       "Skip a picture whose output exists and was modified later than the picture; an output "
       "as old or older (equal times: a coarse file system clock) is converted again. Outputs "
       "appear only when complete, so the same command run again finishes a stopped batch."},
      {"files-from",
       "Also take the pictures and folders named in <file> (- for standard input), one a line; "
       "each output mirrors the name's folders under --out-dir, as -r does. A name may be "
       "absolute (mirrored without its leading /), never climb out of the current folder "
       "with ..: no output lands outside --out-dir.",
       "file"},
      {"0", "The names of --files-from end with a NUL byte (find -print0), not a line break."},
      {"report",
       "Append one JSON object a line to <file> for each picture, then one for the run (see "
       "the README); each line in one write, so processes on one machine may share the file.",
       "file"},
      {{"j", "jobs"}, "Pictures converted at once (default: one per core).", "N"},
      {{"q", "quiet"}, "No progress and no summary; failures are still reported."},
      {"chroma",
       QStringLiteral("Chrominance factor 1..255 (default %1); quarter steps such as 7.25 or "
                      "0.5, as the target searches print them, are taken too.")
           .arg(JpegSettings{}.chrominanceFactor),
       "N"},
      {"luma",
       QStringLiteral("Luminance factor 1..255 (default %1); quarter steps as for --chroma.")
           .arg(JpegSettings{}.luminanceFactor),
       "N"},
      {"subsampling", subsamplingHelp(), "N|auto"},
      {"gray", "Encode in grey."},
      {"width", "New width 3..8000; alone, the height follows the aspect ratio.", "N"},
      {"height", "New height 3..8000; alone, the width follows the aspect ratio.", "N"},
      {"target-size",
       "Largest output file, in bytes or as NN% of the source: the factors that fit with the "
       "best SSIMULACRA2 score. Prints the factors, sampling and score.",
       "size"},
      {"target-quality",
       "Least SSIMULACRA2 score (up to 100; 90 visually lossless, 70 high, 50 medium) of the "
       "output against the picture: the smallest file that reaches it. Prints the factors, "
       "sampling and score reached.",
       "score"},
      {"never-larger", "Keep a JPEG source's own bytes when the new file would be larger."},
      {"keep-metadata",
       "Carry EXIF (orientation reset, thumbnail dropped) and XMP. With --lossless the "
       "orientation stays as it is."},
      {"lossless",
       "JPEG sources only: write the source's own coefficients again with optimised Huffman "
       "codes, baseline or progressive, whichever is smaller; the pixels stay exactly the same. "
       "The colour profile and the EXIF orientation are kept; the source's bytes are kept when "
       "the result is not smaller."},
  };
}

// Reads an integer option within [low, high] into `value`; false with a
// message in `error` otherwise. Untouched when the option is absent.
// A factor as the searches print it: 0.25 to 255 in quarter steps.
bool readFactor(const QCommandLineParser& parser, const QString& name, int& factor, int& quarters,
                QString& error) {
  // An absent option is a success and leaves factor and quarters at the defaults they came with.
  if (!parser.isSet(name)) return true;
  bool ok = false;
  const double read = parser.value(name).trimmed().toDouble(&ok);
  const double inQuarters = read * 4;
  if (!ok || !(inQuarters >= 1 && inQuarters <= 4 * 255) || inQuarters != std::floor(inQuarters)) {
    error = QStringLiteral(
                "--%1 must be a factor from 1 to 255, in quarter steps down to 0.25, "
                "not \"%2\"")
                .arg(name, parser.value(name));
    return false;
  }
  // 29 quarters split into factor 7 and 1 quarter. For 0.5 the factor is 0 with 2 quarters, so a
  // factor of 0 is valid as long as the quarters are not 0 too.
  factor = int(inQuarters) / 4;
  quarters = int(inQuarters) % 4;
  return true;
}

// Both bounds are inclusive. The value is written only after every check has passed, so a refused
// option leaves the default in place.
bool readInt(const QCommandLineParser& parser, const QString& name, int low, int high, int& value,
             QString& error) {
  if (!parser.isSet(name)) return true;
  bool ok = false;
  const int read = parser.value(name).trimmed().toInt(&ok);
  if (!ok || read < low || read > high) {
    // The typed text is filled in last: if it came earlier, a "%1" inside it would be taken for a
    // placeholder by the next arg.
    error = QStringLiteral("--%1 must be a whole number from %2 to %3, not \"%4\"")
                .arg(name)
                .arg(low)
                .arg(high)
                .arg(parser.value(name));
    return false;
  }
  value = read;
  return true;
}

// Sets just one of the two fields: "40%" gives percentOfSource 40 with bytes left at 0, "200000"
// gives bytes 200000. Text that is neither gives nullopt, which the caller turns into the usage
// error.
std::optional<TargetSize> readTargetSize(const QString& text) {
  QString t = text.trimmed();
  TargetSize target;
  bool ok = false;
  if (t.endsWith('%')) {
    t.chop(1);
    target.percentOfSource = t.trimmed().toDouble(&ok);
    // The negated comparison also turns "nan" away. Percentages above 100 are allowed, up to 1000,
    // so the limit may be larger than the source.
    if (!ok || !(target.percentOfSource > 0) || target.percentOfSource > 1000) return std::nullopt;
  } else {
    target.bytes = t.toLongLong(&ok);
    // Zero must be refused here, because bytes at 0 is how limitFor knows to use the percentage.
    if (!ok || target.bytes <= 0) return std::nullopt;
  }
  return target;
}

// Returns "" when the options are usable, else the message for the first problem found. On an
// error `o` is only partly filled and its mode may not be set yet.
QString readOptions(const QCommandLineParser& parser, Options& o) {
  o.inputs = parser.positionalArguments();
  o.output = parser.value("output");
  o.bmpOutput = parser.value("bmp");
  o.previewBmpOutput = parser.value("preview-bmp");
  o.outDir = parser.value("out-dir");
  o.recursive = parser.isSet("recursive");
  o.overwrite = parser.isSet("overwrite");
  o.update = parser.isSet("update");
  o.filesFrom = parser.value("files-from");
  // Without the switch the separator stays the line break that Options starts with.
  if (parser.isSet("0")) o.listSeparator = '\0';
  o.reportFile = parser.value("report");
  o.quiet = parser.isSet("quiet");

  ConversionSettings& c = o.conversion;
  c.jpeg.grayscale = parser.isSet("gray");
  c.keepMetadata = parser.isSet("keep-metadata");
  c.neverLarger = parser.isSet("never-larger");
  c.metrics = parser.isSet("metrics");
  c.lossless = parser.isSet("lossless");
  // Starts from the default's number, so that the table lookup below gives the same sampling back
  // when the option is absent or "auto".
  int subsampling = numberOf(c.jpeg.subsampling);
  c.autoSubsampling = parser.value("subsampling").trimmed() == QLatin1String("auto");
  QString error;
  // The chain stops at the first failure, so `error` holds the message of that one option. The
  // subsampling number is not read when the word is "auto", which readInt would refuse.
  if (!readFactor(parser, "chroma", c.jpeg.chrominanceFactor, c.jpeg.chrominanceQuarters, error) ||
      !readFactor(parser, "luma", c.jpeg.luminanceFactor, c.jpeg.luminanceQuarters, error) ||
      (!c.autoSubsampling && !readInt(parser, "subsampling", 0, 3, subsampling, error)) ||
      !readInt(parser, "width", kMinResizeSide, kMaxResizeSide, c.width, error) ||
      !readInt(parser, "height", kMinResizeSide, kMaxResizeSide, c.height, error) ||
      !readInt(parser, "jobs", 1, 256, o.jobs, error))
    return error;
  // The index is within the table: it is either the default's number or one that readInt has held
  // to 0 to 3.
  c.jpeg.subsampling = kSubsamplingByNumber[static_cast<size_t>(subsampling)];
  if (parser.isSet("target-size")) {
    c.targetSize = readTargetSize(parser.value("target-size"));
    if (!c.targetSize)
      return QStringLiteral(
                 "--target-size takes a byte count or a percentage such as 40%, not \"%1\"")
          .arg(parser.value("target-size"));
  }

  if (parser.isSet("target-quality")) {
    bool ok = false;
    const double score = parser.value("target-quality").trimmed().toDouble(&ok);
    // Negative scores are accepted, as SSIMULACRA2 can fall below zero for badly damaged pictures.
    // The lower bound turns "-inf" away, and the negated form "nan".
    if (!ok || !(score <= 100) || !(score > -1000))
      return QStringLiteral("--target-quality takes a score up to 100, such as 80, not \"%1\"")
          .arg(parser.value("target-quality"));
    c.targetQuality = score;
    if (c.targetSize)
      return QStringLiteral(
          "--target-quality and --target-size each choose the factors; give one of them");
  }
  // Asks whether the option was given, not what it holds: "--subsampling 2" with a target keeps
  // 4:2:0, although that is also the default.
  if ((c.targetSize || c.targetQuality) && !parser.isSet("subsampling")) c.autoSubsampling = true;
  // Checked by presence, so even a value equal to the default is refused. A new option that
  // changes pixels or quantisation has to be added to this list; --keep-metadata and
  // --never-larger may be combined with --lossless.
  if (c.lossless) {
    // Each of these asks for new pixels or new quantisation.
    for (const char* name : {"chroma", "luma", "subsampling", "gray", "width", "height",
                             "target-size", "target-quality", "bmp", "preview-bmp", "metrics"})
      if (parser.isSet(name))
        return QStringLiteral(
                   "--lossless keeps the source's coefficients and pixels; it cannot be combined "
                   "with --%1")
            .arg(name);
  }

  // Which mode the options ask for, and whether they fit together.
  if (parser.isSet("0") && o.filesFrom.isEmpty())
    return QStringLiteral("-0 tells how --files-from's names end; give --files-from");
  // Gathered here but used only once --info and --out-dir have been ruled out. --jobs is tested by
  // presence because its absence is stored as 0. --overwrite and -q are left out, so they are
  // accepted for a single file too.
  const bool batchOnly = o.recursive || o.update || !o.filesFrom.isEmpty() ||
                         !o.reportFile.isEmpty() || parser.isSet("jobs");
  // Decided before the other modes, so an output option beside --info does not change the mode.
  if (parser.isSet("info")) {
    o.mode = Mode::Info;
    if (o.inputs.size() != 1) return QStringLiteral("--info takes exactly one input picture");
    return {};
  }
  // A list from --files-from can stand in for named inputs; whether the list names anything is not
  // known yet.
  if (o.inputs.isEmpty() && o.filesFrom.isEmpty())
    return QStringLiteral("name an input picture or folder (see --help)");
  // The output folder alone makes a run a batch, even with one input picture.
  if (!o.outDir.isEmpty()) {
    o.mode = Mode::Batch;
    if (!o.output.isEmpty() || !o.bmpOutput.isEmpty() || !o.previewBmpOutput.isEmpty())
      return QStringLiteral(
          "-o, --bmp and --preview-bmp name one output; with --out-dir the names are made");
    if (c.metrics && o.quiet)
      return QStringLiteral("--metrics prints a line per picture; -q prints none");
    return {};
  }
  o.mode = Mode::Single;
  if (batchOnly)
    return QStringLiteral("-r, --jobs, --update, --files-from and --report belong to --out-dir");
  // --metrics counts as something to do by itself, since its result is printed and needs no output
  // file.
  if (o.output.isEmpty() && o.bmpOutput.isEmpty() && o.previewBmpOutput.isEmpty() && !c.metrics)
    return QStringLiteral(
        "nothing to do: give --out-dir DIR, -o OUT.jpg, --bmp OUT.bmp, --preview-bmp OUT.bmp, "
        "--metrics or --info");
  // The inputs cannot be empty here: that passes the check above only with --files-from, which
  // batchOnly has just turned away. This catches two or more.
  if (o.inputs.size() != 1)
    return QStringLiteral(
        "-o, --bmp, --preview-bmp and --metrics take exactly one input picture; use --out-dir "
        "for many");
  return {};
}

}  // namespace

// The list must begin with the program's name, as argv does, because the parser skips the first
// entry. parse() is used rather than process(), which would print and end the program by itself.
ParsedCommandLine parseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Recompresses pictures as JPEG the way Vorlux saves them: one file with -o, or many with "
      "--out-dir.");
  parser.addHelpOption();
  parser.addPositionalArgument("FILE|FOLDER",
                               "Input pictures (JPG, BMP, PIC, TIF, PCX, TGA or PNG) or folders.",
                               "FILE|FOLDER...");
  parser.addOptions(optionTable());

  ParsedCommandLine result;
  if (!parser.parse(arguments)) {
    result.error = parser.errorText();
    return result;
  }
  // Help comes before readOptions, so "--help" works without an input or an output. An unknown
  // option beside it is still reported as an error, since parse() has failed by then.
  if (parser.isSet("help")) {
    result.helpRequested = true;
    result.helpText = parser.helpText();
    return result;
  }
  result.error = readOptions(parser, result.options);
  return result;
}

// Gives "" for a sampling that is not in the table, where numberOf returns an index past the last
// name.
QString samplingName(Subsampling sampling) {
  const size_t n = size_t(numberOf(sampling));
  return n < kSubsamplingByNumber.size() ? QLatin1String(kSubsamplingNames[n]) : QString();
}

}  // namespace vorlux::cli
