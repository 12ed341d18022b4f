// FILESIDX.SHA as any bytes, and any record to add: the lookup finds only
// whole records, the addition keeps every whole record and puts the new one
// in, and a sorted file stays sorted.
//
// Input: the record to add (47 bytes as on disk), then the file.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "content/fingerprint_file.h"
#include "dos/dos.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using fuzz::Check;

// Drive C: on a directory of its own for the whole run.
struct Drive {
  // mkdtemp replaces the XXXXXX in place, so root is taken from dir only afterwards. With root
  // mapped as C: and the machine made current, a path such as "C:\FILESIDX.SHA" leads into this
  // directory.
  Drive() {
    std::string dir = (std::filesystem::temp_directory_path() / "upsieve-fuzz-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) std::abort();
    root = dir;
    if (!machine.MapDrive('C', root)) std::abort();
    dos::SetCurrent(&machine);
  }
  ~Drive() {
    std::error_code ignored;
    // The overload with an error code reports a failure there instead of throwing out of the
    // destructor.
    std::filesystem::remove_all(root, ignored);
  }
  std::string root;
  dos::Machine machine;
};

// Takes a record of 47 bytes apart: fingerprint at 0 to 31, name from 32, area at 45 and 46. The
// name ends at its first NUL or after 12 characters, so byte 44 is never read. The area is
// little-endian: 0x34 0x12 gives 0x1234.
FingerprintRecord Decoded(const uint8_t* bytes) {
  FingerprintRecord record;
  std::copy(bytes, bytes + 32, record.fingerprint.bytes.begin());
  const char* name = reinterpret_cast<const char*>(bytes + 32);
  record.name.assign(name, strnlen(name, 12));
  record.area = static_cast<int16_t>(bytes[45] | (bytes[46] << 8));
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Drive drive;
  if (size < kFingerprintRecordSize) return 0;
  FingerprintRecord added = Decoded(data);
  {
    // The block closes the stream at its end, so the bytes are in the file before ReadFingerprints
    // opens it.
    std::ofstream out(drive.root + "/FILESIDX.SHA", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + kFingerprintRecordSize),
              static_cast<std::streamsize>(size - kFingerprintRecordSize));
  }
  std::vector<FingerprintRecord> before;
  Check(ReadFingerprints("C:\\FILESIDX.SHA", before), "a file of any bytes reads");
  // The division drops the remainder: 100 bytes after the added record make two records, and the
  // last 6 bytes count for nothing.
  Check(before.size() == (size - kFingerprintRecordSize) / kFingerprintRecordSize,
        "every whole record read, a broken tail left out");
  FingerprintRecord found;
  // A miss is accepted here, because the file may be in any order; a hit is demanded only at the
  // end, for a file that was sorted.
  if (FindFingerprint("C:\\FILESIDX.SHA", added.fingerprint, found)) {
    Check(found.fingerprint == added.fingerprint, "the lookup gives what it was asked for");
    Check(std::find(before.begin(), before.end(), found) != before.end(), "found in a record");
  }
  bool sorted = std::is_sorted(before.begin(), before.end());

  Check(AddFingerprint("C:\\FILESIDX.SHA", "C:\\SHA_1.$$$", added), "the record is added");
  std::vector<FingerprintRecord> after;
  Check(ReadFingerprints("C:\\FILESIDX.SHA", after), "the new file reads");
  Check(after.size() == before.size() + 1, "one record more");
  std::vector<FingerprintRecord> expected = before;
  FingerprintRecord stored = added;
  stored.name = stored.name.substr(0, stored.name.find('\0'));
  expected.push_back(stored);
  std::vector<FingerprintRecord> a = after, e = expected;
  // Copies are sorted and compared, since an unsorted file sets no place for the new record. The
  // vector after keeps the file's own order for the check below.
  std::sort(a.begin(), a.end());
  std::sort(e.begin(), e.end());
  Check(a == e, "every record kept, the new one in");
  if (sorted) {
    Check(std::is_sorted(after.begin(), after.end()), "a sorted file stays sorted");
    Check(FindFingerprint("C:\\FILESIDX.SHA", added.fingerprint, found), "the new one is found");
  }
  Check(!std::filesystem::exists(drive.root + "/SHA_1.$$$"), "no copy left behind");
  return 0;
}
