// SIV_DESC as any bytes and any name: the lookup gives the first whole record
// of that name, with every field within its size.
//
// Input: name length (1 byte, taken modulo 14), the name, then the file.
#include <algorithm>

#include "filebase/pre_upload.h"
#include "tests/fuzz/fuzz_setting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t length = std::min<size_t>(data[0] % 14, size - 1);
  std::string name = fuzz::Bytes(data + 1, length);
  std::string file = fuzz::Bytes(data + 1 + length, size - 1 - length);

  scripted::Scenario& s = fuzz::FreshRun();
  s.WriteFile("C:\\PB\\SIV_DESC.1", file);

  std::optional<PreDescRecord> expected;
  for (size_t at = 0; at + kPreDescRecordSize <= file.size(); at += kPreDescRecordSize) {
    PreDescRecord record = DecodePreDescRecord(file.data() + at);
    if (record.name == name) {
      expected = record;
      break;
    }
  }
  std::optional<PreDescRecord> found;
  fuzz::Check(fuzz::Call([&] { found = FindPreDescription("C:\\PB\\SIV_DESC.1", name); }),
              "lookup returns");
  fuzz::Check(found.has_value() == expected.has_value(), "lookup finds the first whole record");
  if (!found) return 0;
  fuzz::Check(found->name.size() <= 12, "name within 12");
  for (size_t i = 0; i < 4; ++i) {
    fuzz::Check(found->lines[i] == expected->lines[i], "lines of the first record");
    fuzz::Check(found->lines[i].size() <= 40, "line within 40");
    fuzz::Check(found->lines[i].find('\0') == std::string::npos, "line ends at its NUL");
  }
  std::string again = EncodePreDescRecord(*found);
  fuzz::Check(again.size() == kPreDescRecordSize, "a record is 177 bytes");
  PreDescRecord back = DecodePreDescRecord(again.data());
  fuzz::Check(back.name == found->name, "name survives encoding");
  for (size_t i = 0; i < 4; ++i) fuzz::Check(back.lines[i] == found->lines[i], "line survives");
  return 0;
}
