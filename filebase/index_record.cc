/*
 * Builds index records in their disk layout and compares their names by bytes, with one comparison
 * serving both a record object and raw bytes in a block.
 */
#include "filebase/index_record.h"

#include <algorithm>
#include <cstring>

FileIndexRecord FileIndexRecord::Make(const std::string& name, int16_t area) {
  FileIndexRecord record{};
  std::memcpy(record.name, name.data(), std::min(name.size(), sizeof record.name - 1));
  // Unsigned, so that the shift brings in no sign bits: area 258 is stored as 2, 1 and area -1 as
  // 255, 255.
  uint16_t bits = static_cast<uint16_t>(area);
  record.area[0] = static_cast<uint8_t>(bits & 0xFF);
  record.area[1] = static_cast<uint8_t>(bits >> 8);
  return record;
}

std::string FileIndexRecord::Name() const { return std::string(name, strnlen(name, sizeof name)); }

int FileIndexRecord::CompareName(const std::string& other) const {
  return CompareRecordName(name, other);
}

int CompareRecordName(const char* name, const std::string& other) {
  size_t length = strnlen(name, sizeof FileIndexRecord::name);
  // The given name ends at its first NUL, as a C string would.
  size_t otherLength = strnlen(other.c_str(), other.size());
  int order = std::memcmp(name, other.data(), std::min(length, otherLength));
  if (order != 0) return order;
  if (length == otherLength) return 0;
  // With the shared bytes equal, the shorter name comes first: "AB" before "ABC".
  return length < otherLength ? -1 : 1;
}
