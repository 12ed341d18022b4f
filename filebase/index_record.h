// One record of the host's file index FILESIDX.PB: a NUL-terminated 8.3 name
// in a 13-byte field and the file area number, 16-bit little-endian. The index
// is nothing but these 15-byte records, one after the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FileIndexRecord {
  char name[13];
  uint8_t area[2];

  // A record for `name` (cut to 12 characters, zeros after it) in `area`.
  static FileIndexRecord Make(const std::string& name, int16_t area);
  int16_t Area() const { return static_cast<int16_t>(area[0] | (area[1] << 8)); }
  // The name up to its NUL (all 13 bytes when a broken record has none).
  std::string Name() const;
  // Compares the name with `other` as NUL-terminated strings, byte by byte:
  // below 0, 0 or above 0 as strcmp.
  int CompareName(const std::string& other) const;
};

// The same on a record as it lies in a block read from the index.
inline int16_t RecordArea(const char* bytes) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[13]) |
                              (static_cast<uint8_t>(bytes[14]) << 8));
}
int CompareRecordName(const char* bytes, const std::string& other);

static_assert(sizeof(FileIndexRecord) == 15, "an index record is 15 bytes on disk");

inline constexpr size_t kIndexRecordSize = sizeof(FileIndexRecord);
