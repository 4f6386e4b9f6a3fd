#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Exif TIFF structures made in the tests: directory 0 with the orientation,
// a date and a link to the Exif directory (with its own date), optionally a
// thumbnail directory and its picture, at the end or before the rest.
struct ExifLayout {
  bool bigEndian = false;
  int orientation = 6;
  // How the orientation is stored: BYTE 1, SHORT 3 or LONG 4, each of the
  // `orientationCount` values holding it; past four bytes they follow the rest.
  uint16_t orientationType = 3;
  uint32_t orientationCount = 1;
  bool thumbnail = true;
  bool thumbnailFirst = false;  // thumbnail directory and picture before the dates
};

struct ExifFixture {
  std::vector<uint8_t> tiff;
  size_t endOfMainData = 0;  // where the thumbnail starts when it is last
  std::string date = "2024:05:01 12:00:00";
  std::string originalDate = "2023:01:02 03:04:05";
};

ExifFixture buildExif(const ExifLayout& layout);

// Readers for what the tests check, in the structure's own byte order.
int readOrientation(const std::vector<uint8_t>& tiff);         // 0 when absent
uint32_t readNextDirectory(const std::vector<uint8_t>& tiff);  // after directory 0
std::string readExifDate(const std::vector<uint8_t>& tiff);    // DateTimeOriginal

// An APP1 payload: "Exif\0\0" and the structure.
std::vector<uint8_t> exifPayload(const std::vector<uint8_t>& tiff);

// The payloads of a JPEG's APP1 segments before its first scan.
std::vector<std::vector<uint8_t>> app1Payloads(const std::vector<uint8_t>& jpeg);
// `jpeg` with APP1 segments holding the payloads inserted after its start.
std::vector<uint8_t> withApp1(const std::vector<uint8_t>& jpeg,
                              const std::vector<std::vector<uint8_t>>& payloads);
