// FILESIDX.PB as any bytes, and any name and area: the duplicate test finds
// exactly the names a whole record holds, and an update keeps every whole
// record in its order with the new one put where it belongs, unless its area
// holds the name in front of that place.
//
// Input: area (2 bytes, little-endian), name length (1 byte, taken modulo
// 13), the name, then the index.
#include <cstring>
#include <optional>
#include <vector>

#include "filebase/file_index.h"
#include "filebase/index_record.h"
#include "tests/fuzz/fuzz_setting.h"

namespace {

std::vector<FileIndexRecord> Records(const std::string& bytes) {
  std::vector<FileIndexRecord> records(bytes.size() / kIndexRecordSize);
  if (!records.empty())
    std::memcpy(records.data(), bytes.data(), records.size() * kIndexRecordSize);
  return records;
}

bool Same(const FileIndexRecord& a, const FileIndexRecord& b) {
  return std::memcmp(&a, &b, kIndexRecordSize) == 0;
}

// Where the new record belongs: in front of the first record of its area with
// a greater name, else behind the area's last record, else at the end; none
// when a record of its area with the same name comes before that place (the
// index holds it already).
std::optional<size_t> ExpectedPosition(const std::vector<FileIndexRecord>& old,
                                       const FileIndexRecord& added) {
  std::optional<size_t> behind;
  for (size_t i = 0; i < old.size(); ++i) {
    if (old[i].Area() != added.Area()) continue;
    int order = old[i].CompareName(added.Name());
    if (order > 0) return i;
    if (order == 0) return std::nullopt;
    behind = i + 1;
  }
  return behind.value_or(old.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  int16_t area = static_cast<int16_t>(data[0] | (data[1] << 8));
  size_t length = std::min<size_t>(data[2] % 13, size - 3);
  std::string name = fuzz::Bytes(data + 3, length);
  std::string index = fuzz::Bytes(data + 3 + length, size - 3 - length);

  scripted::Scenario& s = fuzz::FreshRun();
  s.WriteFile("C:\\PB\\FILESIDX.PB", index);
  std::vector<FileIndexRecord> old = Records(index);

  bool expected = false;
  for (const FileIndexRecord& record : old) expected |= record.CompareName(name) == 0;
  bool found = false;
  fuzz::Check(fuzz::Call([&] { found = IsInFileIndex(name); }), "duplicate test returns");
  fuzz::Check(found == expected, "duplicate test finds exactly the whole records' names");

  fuzz::Check(fuzz::Call([&] { AddToFileIndex(name, area); }), "update returns");
  FileIndexRecord added = FileIndexRecord::Make(name, area);
  std::vector<FileIndexRecord> now = Records(s.ReadFile("C:\\PB\\FILESIDX.PB"));
  fuzz::Check(s.ReadFile("C:\\PB\\FILESIDX.PB").size() % kIndexRecordSize == 0,
              "updated index holds whole records only");
  std::optional<size_t> at = ExpectedPosition(old, added);
  if (!at) {
    fuzz::Check(now.size() == old.size(), "a record the index holds is not added again");
    for (size_t i = 0; i < now.size(); ++i) fuzz::Check(Same(now[i], old[i]), "records kept");
  } else {
    fuzz::Check(now.size() == old.size() + 1, "updated index holds one record more");
    for (size_t i = 0; i < now.size(); ++i) {
      if (i < *at) fuzz::Check(Same(now[i], old[i]), "records in front kept");
      if (i == *at) fuzz::Check(Same(now[i], added), "new record in its place");
      if (i > *at) fuzz::Check(Same(now[i], old[i - 1]), "records behind kept");
    }
  }
  fuzz::Check(!s.Exists("C:\\PB\\IDX_1.$$$"), "no copy left behind");
  found = false;
  fuzz::Check(fuzz::Call([&] { found = IsInFileIndex(name); }), "second duplicate test returns");
  fuzz::Check(found, "the added name is found");
  return 0;
}
