#pragma once
#include <QtGlobal>

// Bounds that keep a damaged or hostile document from costing more than a
// moment and a few megabytes.
namespace vorlux::rtf::limits {

inline constexpr qsizetype kMaxInputBytes = 32 * 1024 * 1024;
inline constexpr int kMaxGroupDepth = 256;
inline constexpr int kMaxControlWordLength = 32;
inline constexpr int kMaxFonts = 1024;
inline constexpr int kMaxColours = 1024;
inline constexpr int kMaxFontNameLength = 128;
inline constexpr int kMaxListMarkerLength = 32;
inline constexpr int kMaxUnicodeSkip = 16;
inline constexpr int kMaxTableCells = 64;  // cells of one row that keep their column

inline constexpr int kMaxPictures = 256;
inline constexpr qsizetype kMaxPictureBytes = 16 * 1024 * 1024;
inline constexpr int kMaxPictureSide = 8000;
inline constexpr qint64 kMaxPicturePixels = 16 * 1024 * 1024;
inline constexpr qint64 kMaxDocumentPicturePixels = 32 * 1024 * 1024;  // all pictures together
inline constexpr int kMaxPlaceholderSide = 1024;  // drawn at most this big, then scaled

// Clamps for the values the layout uses.
inline constexpr int kMaxIndentTwips = 31680;  // 22 inches
inline constexpr int kMaxSpacingTwips = 31680;
inline constexpr int kMinHalfPoints = 2;
inline constexpr int kMaxHalfPoints = 800;  // 400 pt

}  // namespace vorlux::rtf::limits
