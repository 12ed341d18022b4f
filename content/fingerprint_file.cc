// FILESIDX.SHA; see fingerprint_file.h.
#include "content/fingerprint_file.h"

#include <algorithm>
#include <cstring>

#include "dos/dos.h"

namespace {

using RecordBytes = std::array<char, kFingerprintRecordSize>;

RecordBytes Encode(const FingerprintRecord& record) {
  // Starting from zeros gives the name its NUL and its padding, so equal records are equal byte
  // for byte.
  RecordBytes bytes{};
  std::memcpy(bytes.data(), record.fingerprint.bytes.data(), 32);
  // The name field is bytes 32 to 44. At most 12 characters are copied, which leaves byte 44 as
  // the NUL; a longer name is cut.
  std::memcpy(bytes.data() + 32, record.name.data(), std::min<size_t>(record.name.size(), 12));
  // The low byte goes first: area -2 is 0xFFFE and is stored as FE FF.
  bytes[45] = static_cast<char>(record.area & 0xFF);
  bytes[46] = static_cast<char>((record.area >> 8) & 0xFF);
  return bytes;
}

FingerprintRecord Decode(const char* bytes) {
  FingerprintRecord record;
  std::memcpy(record.fingerprint.bytes.data(), bytes, 32);
  // The limit of 13 keeps a name field without a NUL from running on into the area bytes.
  record.name.assign(bytes + 32, strnlen(bytes + 32, 13));
  // Each byte is made unsigned first, as a negative char would spread its sign over the other
  // byte. FE FF becomes 0xFFFE, which is -2 again.
  record.area = static_cast<int16_t>(static_cast<uint8_t>(bytes[45]) |
                                     (static_cast<uint8_t>(bytes[46]) << 8));
  return record;
}

bool ReadRecordAt(dos::File& file, int64_t index, FingerprintRecord& record) {
  RecordBytes bytes;
  // A record counts only when it is read whole, so an index at or past the end gives false and
  // leaves `record` as it was.
  if (!file.Seek(index * static_cast<int64_t>(kFingerprintRecordSize)) ||
      file.Read(bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) {
    return false;
  }
  record = Decode(bytes.data());
  return true;
}

// Flushes the copy and renames it over the file; the copy goes on failure.
bool PutInPlace(dos::File& copy, const std::string& copyPath, const std::string& path) {
  // The flush comes before the rename, so that the file's name never passes to a copy that failed
  // to reach the disk.
  bool synced = copy.Sync();
  copy.Close();
  if (synced && dos::ReplaceFile(dos::Current(), copyPath, path) == dos::kErrNone) return true;
  dos::Current().Delete(copyPath);
  return false;
}

}  // namespace

bool FindFingerprint(const std::string& path, const ContentFingerprint& fingerprint,
                     FingerprintRecord& found) {
  dos::File file;
  if (!file.Open(path, dos::File::kRead, false)) return false;
  // The division drops an incomplete record at the end: 98 bytes give 2 records. The search covers
  // the indexes from `low` up to but not including `high`.
  int64_t low = 0, high = file.Size() / static_cast<int64_t>(kFingerprintRecordSize);
  // The first record whose fingerprint is not below the one looked for.
  while (low < high) {
    int64_t middle = low + (high - low) / 2;
    FingerprintRecord record;
    if (!ReadRecordAt(file, middle, record)) return false;
    // An equal record moves `high` and not `low`, so the search ends at the first of several.
    // Looking for B in A B B C tries index 2, then 1, then 0, and stops with `low` at 1.
    if (record.fingerprint < fingerprint) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  FingerprintRecord record;
  // When all records are below the one looked for, `low` is the record count and the read fails.
  // `found` is written only on success.
  if (!ReadRecordAt(file, low, record) || record.fingerprint != fingerprint) return false;
  found = record;
  return true;
}

bool ReadFingerprints(const std::string& path, std::vector<FingerprintRecord>& records) {
  records.clear();
  // A missing file is an empty list, while one that exists but cannot be opened is a failure.
  if (dos::KindOf(dos::Current(), path) == dos::EntryKind::kMissing) return true;
  dos::File file;
  if (!file.Open(path, dos::File::kRead, false)) return false;
  RecordBytes bytes;
  long got;
  // The loop stops at the first read that is not a whole record. A short one is a broken tail and
  // is dropped; a negative one is an error, and `records` then keeps what was read before it.
  while ((got = file.Read(bytes.data(), bytes.size())) == static_cast<long>(bytes.size())) {
    records.push_back(Decode(bytes.data()));
  }
  return got >= 0;
}

bool AddFingerprint(const std::string& path, const std::string& copyPath,
                    const FingerprintRecord& record) {
  dos::File file;
  // Without a file the copying loop is skipped, and the copy holds just the new record.
  bool present = dos::KindOf(dos::Current(), path) != dos::EntryKind::kMissing;
  if (present && !file.Open(path, dos::File::kRead, false)) return false;
  dos::File copy;
  if (!copy.Open(copyPath, dos::File::kWrite, false)) return false;
  const RecordBytes added = Encode(record);
  bool inserted = false;
  bool ok = true;
  std::vector<char> block(kFingerprintRecordSize * 1024);
  size_t held = 0;  // bytes of a record that a read ended inside
  while (ok && present) {
    // The bytes held over are always fewer than one record, so the block of 1024 records has room
    // for more.
    long got = file.Read(block.data() + held, block.size() - held);
    if (got <= 0) {
      ok = got == 0;  // a broken record at the end is left out
      break;
    }
    size_t have = held + static_cast<size_t>(got);
    size_t count = have / kFingerprintRecordSize;
    for (size_t i = 0; ok && i < count; ++i) {
      const char* bytes = block.data() + i * kFingerprintRecordSize;
      // The new record goes before the first one greater than it by fingerprint, name and area, so
      // it follows any equal ones. This relies on the file being sorted already.
      if (!inserted && record < Decode(bytes)) {
        ok = copy.Write(added.data(), added.size());
        inserted = true;
      }
      ok = ok && copy.Write(bytes, kFingerprintRecordSize);
    }
    // A read of 100 bytes holds 2 records and 6 bytes of a third. Those 6 move to the front, and
    // the next read continues behind them.
    held = have - count * kFingerprintRecordSize;
    std::memmove(block.data(), block.data() + count * kFingerprintRecordSize, held);
  }
  // Nothing in the file was greater, or there was no record at all, so the new one goes last.
  if (ok && !inserted) ok = copy.Write(added.data(), added.size());
  // The old file is closed before the copy is renamed over it.
  file.Close();
  if (!ok) {
    copy.Close();
    dos::Current().Delete(copyPath);
    return false;
  }
  return PutInPlace(copy, copyPath, path);
}

bool WriteFingerprints(const std::string& path, const std::string& copyPath,
                       std::vector<FingerprintRecord> records) {
  // `records` is the function's own copy, so the caller's list keeps its order. FindFingerprint
  // depends on this sorting.
  std::sort(records.begin(), records.end());
  dos::File copy;
  if (!copy.Open(copyPath, dos::File::kWrite, false)) return false;
  for (const FingerprintRecord& record : records) {
    RecordBytes bytes = Encode(record);
    if (!copy.Write(bytes.data(), bytes.size())) {
      copy.Close();
      dos::Current().Delete(copyPath);
      return false;
    }
  }
  return PutInPlace(copy, copyPath, path);
}
