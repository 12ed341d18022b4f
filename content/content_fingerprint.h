// The fingerprint of an upload's content: SHA-256 over the sorted list of its
// members, each its path upper-cased, its size and the SHA-256 of its bytes.
// Dates, the archive type, the order of the members and the archive's own
// comment do not count, so the same files packed as ZIP, ARJ or 7Z, or under
// another name, give the same fingerprint. The module takes it of the test
// directory after an unpack; bbshost of the archives already filed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ContentFingerprint {
  std::array<uint8_t, 32> bytes{};

  bool operator==(const ContentFingerprint&) const = default;
  auto operator<=>(const ContentFingerprint&) const = default;
  // 64 lower-case hexadecimal digits.
  std::string Hex() const;
};

// The fingerprint of every file below `directory` (a DOS path ending in a
// backslash), subdirectories included, with the paths relative to it and
// separated by backslashes. Files directly in `directory` whose names are in
// `leftOut` (upper case) do not count. Nothing when a file cannot be read or
// an entry is a link or a device.
std::optional<ContentFingerprint> FingerprintTree(const std::string& directory,
                                                  const std::vector<std::string>& leftOut);
