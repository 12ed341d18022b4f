// Index files; see index_files.h.
#include "bench/index_files.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kRecordSize = 15;

// Areas 1 to 100 of equal size (fewer for a small index).
long AreaCount(long records) { return records >= 100000 ? 100 : 10; }
long PerArea(long records) { return (records + AreaCount(records) - 1) / AreaCount(records); }

// The name of record `i` of area `area`: "AAAIIIII.ZIP", ascending within the area.
void NameOf(char* field, long area, long i) {
  char name[32];
  std::snprintf(name, sizeof name, "%03ld%05ld.ZIP", area % 1000, i % 100000);
  std::memset(field, 0, 13);
  std::memcpy(field, name, 12);
}

}  // namespace

int MiddleArea(long records) { return static_cast<int>(AreaCount(records) / 2); }

std::string MiddleName(long records, int variant) {
  char field[13];
  NameOf(field, MiddleArea(records), PerArea(records) / 2);
  std::string name = field;
  // "...ZAA" to "...ZZZ" for "...ZIP": beside the record of that number.
  name[name.size() - 2] = static_cast<char>('A' + variant / 26 % 26);
  name.back() = static_cast<char>('A' + variant % 26);
  return name;
}

std::string LastName(long records) {
  char field[13];
  long last = records - 1;
  NameOf(field, last / PerArea(records) + 1, last % PerArea(records));
  return field;
}

bool WriteIndex(const std::string& path, long records) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::vector<char> block;
  block.reserve(65536);
  long perArea = PerArea(records);
  for (long n = 0; n < records; ++n) {
    long area = n / perArea + 1, i = n % perArea;
    char record[kRecordSize];
    NameOf(record, area, i);
    record[13] = static_cast<char>(area & 0xFF);
    record[14] = static_cast<char>((area >> 8) & 0xFF);
    block.insert(block.end(), record, record + kRecordSize);
    if (block.size() + kRecordSize > 65536) {
      if (std::fwrite(block.data(), 1, block.size(), file) != block.size()) break;
      block.clear();
    }
  }
  bool written = std::fwrite(block.data(), 1, block.size(), file) == block.size();
  return std::fclose(file) == 0 && written;
}
