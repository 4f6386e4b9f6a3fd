/*
 * Walks a JPEG's marker segments from the start up to the first baseline, extended or progressive
 * frame header and reads size and sampling factors from it; data that ends early or breaks the
 * segment chain leaves valid false.
 */
#pragma once
#include <QByteArray>
#include <vector>

namespace vorlux {

// What a JPEG file's frame header says: size and, per component, its
// sampling factors. Enough to check what the encoder was asked for.
struct JpegFrame {
  bool valid = false;
  int width = 0;
  int height = 0;
  struct Component {
    int h = 0;
    int v = 0;
  };
  std::vector<Component> components;
};

inline JpegFrame probeJpeg(const QByteArray& data) {
  JpegFrame frame;
  const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(data.at(i)); };
  if (data.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return frame;
  qsizetype pos = 2;
  while (pos + 4 <= data.size()) {
    if (byte(pos) != 0xFF) return frame;
    const int marker = byte(pos + 1);
    const int length = (byte(pos + 2) << 8) | byte(pos + 3);
    if (marker >= 0xC0 && marker <= 0xC2) {
      if (pos + 2 + length > data.size() || length < 8) return frame;
      frame.height = (byte(pos + 5) << 8) | byte(pos + 6);
      frame.width = (byte(pos + 7) << 8) | byte(pos + 8);
      const int count = byte(pos + 9);
      // Length counts its own two bytes: 8 fixed ones plus 3 per component, so 17 for three. Width
      // and height are already set here, so callers must look at valid first.
      if (length < 8 + 3 * count) return frame;
      for (int c = 0; c < count; ++c) {
        const int factors = byte(pos + 11 + 3 * c);
        // 0x21 gives h = 2 and v = 1.
        frame.components.push_back({factors >> 4, factors & 0x0F});
      }
      frame.valid = true;
      return frame;
    }
    pos += 2 + length;
  }
  return frame;
}

}  // namespace vorlux
