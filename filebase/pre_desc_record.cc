// The 177-byte records of SIV_DESC and the lookup of a file's record.
#include <algorithm>
#include <cstring>

#include "dos/dos.h"
#include "filebase/pre_upload.h"

namespace {
// The layout must add up to kPreDescRecordSize: 13 + 4 * 41 = 177.
constexpr size_t kNameField = 13;
constexpr size_t kLineField = 41;

// Writes no NUL itself: it stops one byte short of the field and relies on the caller's buffer
// being zero-filled. A line of 45 characters is cut to 40.
void PutField(char* field, size_t size, const std::string& text) {
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

std::string TakeField(const char* field, size_t size) {
  return std::string(field, strnlen(field, size - 1));
}
}  // namespace

std::string EncodePreDescRecord(const PreDescRecord& record) {
  std::string bytes(kPreDescRecordSize, '\0');
  PutField(bytes.data(), kNameField, record.name);
  for (size_t i = 0; i < 4; ++i) {
    // Line i starts at 13 + 41 * i, so the four lines sit at 13, 54, 95 and 136.
    PutField(bytes.data() + kNameField + i * kLineField, kLineField, record.lines[i]);
  }
  return bytes;
}

PreDescRecord DecodePreDescRecord(const char* bytes) {
  PreDescRecord record;
  record.name = TakeField(bytes, kNameField);
  for (size_t i = 0; i < 4; ++i) {
    record.lines[i] = TakeField(bytes + kNameField + i * kLineField, kLineField);
  }
  return record;
}

std::optional<PreDescRecord> FindPreDescription(const std::string& path, const std::string& name) {
  dos::File file;
  // A file that cannot be opened gives the same answer as a file without the name.
  if (!file.Open(path, dos::File::kRead, false)) return std::nullopt;
  char bytes[kPreDescRecordSize];
  for (;;) {
    size_t have = 0;
    // A read may deliver less than a record, so the pieces are collected until all 177 bytes are
    // there. End of file or a read error ends the search, even in mid-record, so a fragment at the
    // end is not decoded.
    while (have < sizeof bytes) {
      long count = file.Read(bytes + have, sizeof bytes - have);
      if (count <= 0) return std::nullopt;
      have += static_cast<size_t>(count);
    }
    PreDescRecord record = DecodePreDescRecord(bytes);
    if (record.name == name) return record;
  }
}
