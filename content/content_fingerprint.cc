// Fingerprints of unpacked archives; see content_fingerprint.h. The list
// hashed is, for each member in byte order of its path: the path, a NUL, the
// size as 8 bytes little-endian and the member's own 32-byte SHA-256.
#include "content/content_fingerprint.h"

#include <sodium.h>

#include <algorithm>

#include "dos/dos.h"

namespace {

// The size is counted from the bytes actually hashed, not taken from the directory entry, so it
// always fits the digest.
struct Member {
  std::string path;  // relative, upper case, backslashes
  uint64_t size = 0;
  std::array<uint8_t, crypto_hash_sha256_BYTES> digest{};
};

// Changes only a to z and leaves other bytes alone, so the result does not depend on the locale.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return text;
}

// Adds to member.size and so needs a fresh Member. After false the member is half filled and must
// not be used.
bool HashFile(const std::string& path, Member& member) {
  dos::File file;
  if (!file.Open(path, dos::File::kRead, false)) return false;
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<unsigned char> buffer(64 * 1024);
  for (;;) {
    long got = file.Read(buffer.data(), buffer.size());
    if (got < 0) return false;
    if (got == 0) break;
    crypto_hash_sha256_update(&state, buffer.data(), static_cast<unsigned long long>(got));
    member.size += static_cast<uint64_t>(got);
  }
  crypto_hash_sha256_final(&state, member.digest.data());
  return true;
}

// `directory` must end in a backslash, as names are appended directly. One unreadable member fails
// the whole tree, since a partial list would pass for different content. Empty directories leave
// no trace in the list.
bool Collect(const std::string& directory, const std::string& relative,
             const std::vector<std::string>& leftOut, std::vector<Member>& members) {
  dos::Machine& machine = dos::Current();
  dos::Search search;
  dos::FindData found;
  // Without the hidden and system bits such members would be missing from the fingerprint.
  const uint8_t everything = dos::kAttrHidden | dos::kAttrSystem | dos::kAttrDirectory;
  for (bool more = search.First(directory + "*.*", everything, found); more;
       more = search.Next(found)) {
    std::string name = found.name;
    if (name == "." || name == "..") continue;
    std::string path = directory + name;
    std::string memberPath = Upper(relative + name);
    switch (dos::KindOf(machine, path)) {
      case dos::EntryKind::kMissing:
        continue;
      case dos::EntryKind::kOther:
        return false;
      case dos::EntryKind::kDirectory:
        if (!Collect(path + "\\", memberPath + "\\", leftOut, members)) return false;
        continue;
      case dos::EntryKind::kFile:
        break;
    }
    // Only files at the top level can be left out: with README.TXT in the list, DOCS\README.TXT is
    // still hashed. The entries of leftOut must be upper case to match.
    if (relative.empty() &&
        std::find(leftOut.begin(), leftOut.end(), Upper(name)) != leftOut.end()) {
      continue;
    }
    Member member;
    member.path = memberPath;
    if (!HashFile(path, member)) return false;
    members.push_back(std::move(member));
  }
  return true;
}

}  // namespace

std::string ContentFingerprint::Hex() const {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

std::optional<ContentFingerprint> FingerprintTree(const std::string& directory,
                                                  const std::vector<std::string>& leftOut) {
  // A result of 1 means the library was already set up, so only a negative one is a failure.
  if (sodium_init() < 0) return std::nullopt;
  std::vector<Member> members;
  if (!Collect(directory, "", leftOut, members)) return std::nullopt;
  // The order in which a search finds files must not change the fingerprint.
  std::sort(members.begin(), members.end(),
            [](const Member& a, const Member& b) { return a.path < b.path; });
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  for (const Member& m : members) {
    unsigned char size[8];
    // Shifting gives the same bytes on any machine: 258 becomes 2, 1 and six zeros.
    for (int i = 0; i < 8; ++i) size[i] = static_cast<unsigned char>(m.size >> (8 * i));
    // The extra byte is the string's NUL. It marks where the path ends, and the 40 bytes after it
    // are of fixed length, so different lists cannot run together into the same input.
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(m.path.c_str()),
                              m.path.size() + 1);
    crypto_hash_sha256_update(&state, size, sizeof size);
    crypto_hash_sha256_update(&state, m.digest.data(), m.digest.size());
  }
  ContentFingerprint fingerprint;
  crypto_hash_sha256_final(&state, fingerprint.bytes.data());
  return fingerprint;
}
