// FILESIDX.SHA beside the host's file index FILESIDX.PB: the fingerprint of
// every filed archive's content with the archive's name and file area, in
// fixed-size records sorted by fingerprint (then name and area), so that a
// lookup is a binary search. It is changed only under the index's lock, and
// always through a copy that is flushed and renamed over it in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "content/content_fingerprint.h"

struct FingerprintRecord {
  ContentFingerprint fingerprint;
  std::string name;  // the filed archive's 8.3 name, at most 12 characters
  int16_t area = 0;

  auto operator<=>(const FingerprintRecord&) const = default;
  bool operator==(const FingerprintRecord&) const = default;
};

// On disk: 32 bytes of fingerprint, the name NUL-terminated in 13 bytes, the
// area 16-bit little-endian.
inline constexpr size_t kFingerprintRecordSize = 47;

// True with the first record of `fingerprint` in the file at `path` (a DOS
// path); false when there is none or the file is missing or unreadable.
bool FindFingerprint(const std::string& path, const ContentFingerprint& fingerprint,
                     FingerprintRecord& found);

// Every record of the file, in file order; none when it is missing. False
// when it cannot be read.
bool ReadFingerprints(const std::string& path, std::vector<FingerprintRecord>& records);

// Puts `record` in its sorted place: the file is copied to `copyPath` with the
// record inserted, one block at a time, and the copy replaces it. The caller
// holds the index's lock. False when nothing was changed.
bool AddFingerprint(const std::string& path, const std::string& copyPath,
                    const FingerprintRecord& record);

// Replaces the file by `records`, sorted, through `copyPath`. The caller holds
// the index's lock. False when nothing was changed.
bool WriteFingerprints(const std::string& path, const std::string& copyPath,
                       std::vector<FingerprintRecord> records);
