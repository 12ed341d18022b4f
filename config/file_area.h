// File-area records of the host's FILECFG.PRO.
#pragma once

#include <cstdint>
#include <string>

// The record of the last lookup (266 bytes on disk).
struct FileAreaRecord {
  unsigned char bytes[266] = {};
  // The area's file directory, without a trailing backslash.
  std::string Directory() const;
};

extern FileAreaRecord fileAreaRecord;

// 1 when the area is defined (fileAreaRecord then holds it), else 0.
int ReadFileArea(int16_t area);
