// Pictures in RTF: where they may stand, the bitmap kinds word processors
// write, and the placeholder for drawings we cannot show.
#include <gtest/gtest.h>

#include "rtf_test_support.h"

namespace vorlux {

namespace {

using rtf::ReadStatus;

// A DIB as \dibitmap carries it: the BMP Qt writes, without its 14-byte file header.
QByteArray dibHex(QImage::Format format) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::white);
  // The one black pixel is off the vertical middle on purpose: BMP rows are usually stored
  // bottom-up, so a reader that missed this would show it at (1, 0) instead of (1, 1).
  image.setPixelColor(1, 1, Qt::black);
  // Drawn in RGB32 first and converted afterwards, because setPixelColor does not work on palette
  // formats such as Indexed8 and Mono.
  image = image.convertToFormat(format);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes.mid(14).toHex();
}

TEST(RtfPictures, PictureInTheOutermostGroup) {
  // In each case \pict has no group of its own, so the brace that ends the picture also ends the
  // document; the status check shows that this close still counts as a complete read.
  const struct {
    const char* name;
    QByteArray rtf;
    QString text;
  } cases[] = {
      {"after text", R"({\rtf1\ansi x\pict\pngblip )" + pictureHex("PNG") + "}",
       QString("x") + QChar::ObjectReplacementCharacter},
      {"in a list paragraph",
       R"({\rtf1\ansi{\pn\pnlvlblt{\pntxtb -}}\pict\pngblip )" + pictureHex("PNG") + "}",
       QString("-\t") + QChar::ObjectReplacementCharacter},
      {"a metafile", R"({\rtf1\ansi\pict\wmetafile8 0100})",
       QString(QChar::ObjectReplacementCharacter)},
  };
  for (const auto& c : cases) {
    ReadDocument d(c.rtf);
    EXPECT_EQ(d.result.status, ReadStatus::Complete) << c.name;
    // The metafile counts here too, although only a placeholder can stand for it.
    EXPECT_EQ(d.result.pictures, 1) << c.name;
    EXPECT_EQ(d.text(), c.text) << c.name;
  }
}

TEST(RtfPictures, DeviceIndependentBitmapsAreShown) {
  const struct {
    const char* name;
    QImage::Format format;
  } cases[] = {
      {"24-bit", QImage::Format_RGB32},
      {"8-bit palette", QImage::Format_Indexed8},
      {"1-bit", QImage::Format_Mono},
  };
  for (const auto& c : cases) {
    // The goal size is in twips, 15 to a pixel at 96 dpi: 90 x 60 twips give 6 x 4, twice the
    // bitmap's own 3 x 2 pixels. The test can thus tell the displayed size from the stored one.
    ReadDocument d(R"({\rtf1\ansi a{\pict\dibitmap0\picw3\pich2\picwgoal90\pichgoal60 )" +
                   dibHex(c.format) + "}b}");
    ASSERT_EQ(d.result.pictures, 1) << c.name;
    EXPECT_EQ(d.result.placeholders, 0) << c.name;
    const auto images = imagesOf(d.document);
    // Stops the test here on a mismatch, since images[0] is read next.
    ASSERT_EQ(images.size(), 1) << c.name;
    EXPECT_DOUBLE_EQ(images[0].width(), 6) << c.name;
    EXPECT_DOUBLE_EQ(images[0].height(), 4) << c.name;
    // The resource keeps the bitmap's own pixels; only the image format carries the goal size.
    const QImage image = imageResource(d.document, images[0]);
    ASSERT_EQ(image.size(), QSize(3, 2)) << c.name;
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::black)) << c.name;
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white)) << c.name;
    EXPECT_EQ(image.pixelColor(2, 1), QColor(Qt::white)) << c.name;
  }
}

TEST(RtfPictures, DrawingsWeCannotShowLeaveAFramedBoxOfTheirSize) {
  // Expected sizes are in pixels at 96 dpi. 1134 twips / 15 = 75.6; 2540 hundredths of a
  // millimetre are one inch, so 96; 1500 twips make 100, halved to 50 by \picscalex50 in width
  // only. For \wbitmap, \picw and \pich are already pixels, and with no size given the box is 32 x
  // 32.
  const struct {
    const char* name;
    QByteArray rtf;
    QSizeF size;
  } cases[] = {
      {"metafile with its goal size",
       R"({\pict\wmetafile8\picw2000\pich1000\picwgoal1134\pichgoal567 0100})",
       {75.6, 37.8}},
      {"metafile sized in hundredths of a millimetre",
       R"({\pict\wmetafile8\picw2540\pich1270 0100})",
       {96, 48}},
      {"scaled enhanced metafile",
       R"({\pict\emfblip\picwgoal1500\pichgoal1500\picscalex50 01})",
       {50, 100}},
      {"device-dependent bitmap", R"({\pict\wbitmap0\picw20\pich10 00})", {20, 10}},
      {"no size at all", R"({\pict\wmetafile8 01})", {32, 32}},
  };
  for (const auto& c : cases) {
    ReadDocument d(R"({\rtf1\ansi a)" + c.rtf + "b}");
    EXPECT_EQ(d.result.pictures, 1) << c.name;
    // A placeholder is counted in both totals, as a picture and as a placeholder.
    EXPECT_EQ(d.result.placeholders, 1) << c.name;
    EXPECT_EQ(d.text(), QString("a") + QChar::ObjectReplacementCharacter + "b") << c.name;
    const auto images = imagesOf(d.document);
    ASSERT_EQ(images.size(), 1) << c.name;
    EXPECT_NEAR(images[0].width(), c.size.width(), 0.01) << c.name;
    EXPECT_NEAR(images[0].height(), c.size.height(), 0.01) << c.name;
    // A grey frame round a light inside: visibly a box, not a hole.
    const QImage box = imageResource(d.document, images[0]);
    // A null image has no pixels, so the corner and centre reads below need this to hold.
    ASSERT_FALSE(box.isNull()) << c.name;
    const QPoint centre(box.width() / 2, box.height() / 2);
    EXPECT_EQ(box.pixelColor(0, 0), QColor(0x80, 0x80, 0x80)) << c.name;
    // Opposite corners together touch all four sides of the frame.
    EXPECT_EQ(box.pixelColor(box.width() - 1, box.height() - 1), QColor(0x80, 0x80, 0x80))
        << c.name;
    EXPECT_EQ(box.pixelColor(centre), QColor(0xF2, 0xF2, 0xF2)) << c.name;
  }
}

TEST(RtfPictures, DamagedOrHostileBitmapsAreLeftOut) {
  // This is hex text, two digits a byte: left(20) keeps 10 bytes, less than the 40-byte info
  // header, and dropping 8 digits removes 4 bytes, the last row's 3 padding bytes and one byte of
  // colour.
  const QByteArray valid = dibHex(QImage::Format_RGB32);
  // Back to raw bytes so that indexes are byte offsets: the width is the little-endian field at
  // bytes 4 to 7, after the header size. With byte 7 still 0 it becomes 0x00011F40, or 73536.
  QByteArray huge = QByteArray::fromHex(valid);
  huge[4] = char(0x40);  // width 0x40 + 0x1F40 << 8: far over the side limit
  huge[5] = char(0x1F);
  huge[6] = char(0x01);
  const struct {
    const char* name;
    QByteArray data;  // hex
  } cases[] = {
      {"truncated header", valid.left(20)},
      {"truncated pixels", valid.left(valid.size() - 8)},
      {"wider than the cap", huge.toHex()},
      {"header size of nothing known", "ff000000" + valid.mid(8)},
      {"no data", ""},
  };
  for (const auto& c : cases) {
    ReadDocument d(R"({\rtf1\ansi a{\pict\dibitmap0 )" + c.data + "}b}");
    EXPECT_EQ(d.result.pictures, 0) << c.name;
    // No object character between the letters means no placeholder either, and the "b" shows that
    // reading went on after the picture's group.
    EXPECT_EQ(d.text(), "ab") << c.name;
  }
}

TEST(RtfPictures, PngsThatCannotHoldWhatTheyClaimAreLeftOut) {
  const QByteArray valid = QByteArray::fromHex(pictureHex("PNG"));
  // The 8-byte PNG signature and the whole IHDR chunk: 4 bytes of length, 4 of type, 13 of data
  // and 4 of checksum. The last 12 bytes of the file are the empty IEND chunk, so joining the two
  // gives a well-formed chunk sequence without any IDAT.
  const QByteArray afterHeader = valid.left(8 + 25);
  const struct {
    const char* name;
    // Raw bytes, unlike the hex in the bitmap cases above; the loop encodes them when it builds
    // the document.
    QByteArray data;
  } cases[] = {
      // A palette chunk of 1.9 GB: a reader would allocate it all first.
      {"chunk past the end", afterHeader + QByteArray::fromHex("71707070") + "sPLT" + "E"},
      {"no picture data", afterHeader + valid.right(12)},
  };
  for (const auto& c : cases) {
    ReadDocument d(R"({\rtf1\ansi a{\pict\pngblip )" + c.data.toHex() + "}b}");
    EXPECT_EQ(d.result.pictures, 0) << c.name;
    EXPECT_EQ(d.text(), "ab") << c.name;
  }
}

}  // namespace

}  // namespace vorlux
