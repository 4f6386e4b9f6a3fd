#pragma once
#include <cstdint>

namespace vorlux {

// Outcome of an imaging operation, returned by the imaging functions.
// 0 means success; every other value is a refusal with its reason.
enum class Status : int16_t {
  Ok = 0,
  NoPicture = 1,      // the operation needs a picture and there is none
  FileNotFound = 2,   // the path names no readable file
  UnknownFormat = 3,  // the content is none of the formats we read
  Damaged = 4,        // damaged, truncated or inconsistent data
  TooLarge = 5,       // over the size limits (side or pixel budget)
  OutOfMemory = 6,
  BadArgument = 7,      // an argument outside its range
  WriteFailed = 8,      // the output file could not be written
  Unsupported = 10,     // a valid file using a variant we do not read
  NotAFile = 11,        // a folder, pipe, device or socket where a file belongs
  ReadOnly = 12,        // the target file or its folder may not be written
  FolderNotFound = 13,  // the target's folder does not exist
  Cancelled = 14,       // stopped on request before the end
  TooManyScans = 15,    // a progressive file with more scans than its size allows
  Failed = 16,          // an unexpected fault: a thread that could not start, a library error
};

}  // namespace vorlux
