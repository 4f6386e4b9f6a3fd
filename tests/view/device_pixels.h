#pragma once
// Reading a view's device pixels back as the picture pixels they show.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "view/picture_view.h"

namespace vorlux {

// Each picture pixel's colour names its coordinates, so a screenshot can be
// read back as the picture pixel every device pixel shows.
inline QRgb colourAt(int x, int y) { return qRgb(x & 0xff, y & 0xff, (x >> 8) | (y >> 8) << 4); }

inline std::optional<QPoint> pictureAt(QRgb c) {
  if (c == PictureView::kBackground) return std::nullopt;
  return QPoint(qRed(c) | (qBlue(c) & 0xf) << 8, qGreen(c) | (qBlue(c) >> 4) << 8);
}

// A picture whose pixel (x, y) is colour(x, y).
inline SharedPicture makePicture(int width, int height, QRgb (*colour)(int, int) = colourAt) {
  vorlux::Bitmap bitmap;
  EXPECT_EQ(vorlux::Bitmap::create(width, height, bitmap), vorlux::Status::Ok);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.row(y);
    for (int x = 0; x < width; ++x) {
      const QRgb c = colour(x, y);
      row[3 * x] = static_cast<uint8_t>(qBlue(c));
      row[3 * x + 1] = static_cast<uint8_t>(qGreen(c));
      row[3 * x + 2] = static_cast<uint8_t>(qRed(c));
    }
  }
  return std::make_shared<const vorlux::Bitmap>(std::move(bitmap));
}

inline int logicalCeil(int devicePixels, qreal ratio) {
  return static_cast<int>(std::ceil(devicePixels / ratio - 1e-9));
}

// The picture column (or row) each device pixel along one line shows; -1 for
// the background.
using Line = std::vector<int>;

inline Line rowOf(const QImage& shot, int y) {
  Line line;
  for (int x = 0; x < shot.width(); ++x) {
    const auto p = pictureAt(shot.pixel(x, y));
    line.push_back(p ? p->x() : -1);
  }
  return line;
}

inline Line columnOf(const QImage& shot, int x) {
  Line line;
  for (int y = 0; y < shot.height(); ++y) {
    const auto p = pictureAt(shot.pixel(x, y));
    line.push_back(p ? p->y() : -1);
  }
  return line;
}

// Checks that `line` shows a picture `size` pixels long at `zoom` device
// pixels a pixel: whole blocks, no pixel skipped or doubled, background
// beyond the picture. `offset` gets the device pixel of the zoomed picture at
// the line's start, read from the first block edge; the caller compares it
// with the scroll offset.
inline ::testing::AssertionResult showsWholeBlocks(const Line& line, int size, int zoom,
                                                   int& offset) {
  offset = -1;
  for (size_t c = 1; c < line.size() && offset < 0; ++c) {
    const int at = static_cast<int>(c);
    if (line[c] >= 0 && line[c] != line[c - 1]) offset = line[c] * zoom - at;
    if (line[c] < 0 && line[c - 1] >= 0) offset = size * zoom - at;
  }
  if (offset < 0) return ::testing::AssertionFailure() << "no block edge on the line";
  for (size_t c = 0; c < line.size(); ++c) {
    const int device = offset + static_cast<int>(c);
    const int want = device / zoom < size ? device / zoom : -1;
    if (line[c] != want)
      return ::testing::AssertionFailure()
             << "device pixel " << c << " shows " << line[c] << ", not " << want << " (offset "
             << offset << ", zoom " << zoom << ")";
  }
  return ::testing::AssertionSuccess();
}

// The whole image: the first row and column show whole blocks, and every
// device pixel shows the picture pixel of its column and row.
inline ::testing::AssertionResult showsPicture(const QImage& image, QSize picture, int zoom,
                                               QPoint& offset) {
  const Line top = rowOf(image, 0), left = columnOf(image, 0);
  int x = 0, y = 0;
  ::testing::AssertionResult row = showsWholeBlocks(top, picture.width(), zoom, x);
  if (!row) return row << " (first row)";
  ::testing::AssertionResult column = showsWholeBlocks(left, picture.height(), zoom, y);
  if (!column) return column << " (first column)";
  offset = QPoint(x, y);
  for (int j = 0; j < image.height(); ++j)
    for (int i = 0; i < image.width(); ++i) {
      const std::optional<QPoint> want = top[i] >= 0 && left[j] >= 0
                                             ? std::optional<QPoint>(QPoint(top[i], left[j]))
                                             : std::nullopt;
      if (pictureAt(image.pixel(i, j)) != want)
        return ::testing::AssertionFailure() << "device pixel " << i << "," << j;
    }
  return ::testing::AssertionSuccess();
}

}  // namespace vorlux
