// File-area records of the host's FILECFG.PRO: one record of 266 bytes per
// area, area n at offset (n - 1) * 266, no header.
#pragma once

#include <cstdint>
#include <string>

inline constexpr size_t kFileAreaRecordSize = 266;

// One area's record. Only two places are interpreted: byte 0 (0 for an area
// that is not defined) and the area's file directory at 160.
struct FileAreaRecord {
  unsigned char bytes[kFileAreaRecordSize] = {};
  // The area's file directory, without a trailing backslash.
  std::string Directory() const;
};

// 1 when the area is defined, else 0. `record` holds the area's record
// whenever a whole one was read, defined or not.
int ReadFileArea(int16_t area, FileAreaRecord& record);
