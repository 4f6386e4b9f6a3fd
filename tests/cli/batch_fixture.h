#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>

#include "cli/outcome_text.h"
#include "cli_run.h"
#include "imaging/decoders/picture_decoder.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "jpeg_fixtures.h"

// A folder of input pictures with Czech names and spaces, and an output
// folder beside it.
class BatchFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    in = dir.filePath(QString::fromUtf8("vstupní fotky"));
    out = dir.filePath(QString::fromUtf8("výstup"));
    ASSERT_TRUE(QDir().mkpath(in));
  }
  QString inPath(const QString& name) const { return in + '/' + name; }
  QString outPath(const QString& name) const { return out + '/' + name; }

  // Writes a picture of the given size as JPEG, PNG or BMP (by `format`).
  void writePicture(const QString& path, int width, int height, const char* format = "JPG",
                    const vorlux::JpegSettings& settings = {}) {
    QDir().mkpath(QFileInfo(path).path());
    const vorlux::Bitmap bitmap = jpeg_fixtures::smoothBitmap(width, height);
    if (QByteArray(format) == "JPG") {
      std::vector<uint8_t> bytes;
      ASSERT_EQ(vorlux::encodeJpeg(bitmap, settings, bytes).status, vorlux::Status::Ok);
      ASSERT_TRUE(jpeg_fixtures::writeFile(path, bytes));
      return;
    }
    const QImage image(bitmap.pixels(), width, height, qsizetype(bitmap.stride()),
                       QImage::Format_BGR888);
    ASSERT_TRUE(image.save(path, format));
  }
  // A JPEG cut short in its scan data.
  void writeDamaged(const QString& path) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(vorlux::encodeJpeg(jpeg_fixtures::smoothBitmap(200, 150), {}, bytes).status,
              vorlux::Status::Ok);
    bytes.resize(bytes.size() / 3);
    ASSERT_TRUE(jpeg_fixtures::writeFile(path, bytes));
  }
  // Size of the picture in a file; 0 x 0 when it does not decode.
  static QSize pictureSize(const QString& path) {
    const vorlux::Result<vorlux::DecodedPicture> p =
        vorlux::decodePicture(jpeg_fixtures::readFile(path));
    return p.status == vorlux::Status::Ok ? QSize(p.value.bitmap.width(), p.value.bitmap.height())
                                          : QSize();
  }
  static QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }

  QTemporaryDir dir;
  QString in, out;
};

// The settings printed factors such as "chroma 12.25, luma 7" stand for.
inline vorlux::JpegSettings printedFactors(const QString& chroma, const QString& luma,
                                           vorlux::Subsampling sampling) {
  const double c = chroma.toDouble(), l = luma.toDouble();
  return {.luminanceFactor = int(l),
          .chrominanceFactor = int(c),
          .subsampling = sampling,
          .luminanceQuarters = int(std::lround((l - int(l)) * 4)),
          .chrominanceQuarters = int(std::lround((c - int(c)) * 4))};
}

// The sampling a printed name such as "4:2:0" stands for.
inline vorlux::Subsampling samplingNamed(const QString& name) {
  using vorlux::Subsampling;
  for (Subsampling s :
       {Subsampling::Full, Subsampling::Horizontal, Subsampling::Both, Subsampling::Vertical})
    if (vorlux::cli::samplingName(s) == name) return s;
  ADD_FAILURE() << "no sampling " << name.toStdString();
  return Subsampling::Both;
}
