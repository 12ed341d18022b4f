// Host directories as DOS sees them: listings with their 8.3 names, and
// directory handles opened one real directory at a time, so that no symbolic
// link is ever followed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/dos_private.h"

namespace dos {

Fd::~Fd() {
  if (fd_ >= 0) close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

namespace {

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Calls `visit` with the name and d_type of each entry of a listing but "."
// and "..".
template <typename Visit>
void ForEachListed(const HostListing& listing, Visit visit) {
  const char* records = listing.records.data();
  for (size_t at = 0; at < listing.records.size();) {
    const auto* d = reinterpret_cast<const struct dirent64*>(records + at);
    at += d->d_reclen;
    if (!IsDotOrDotDot(d->d_name)) visit(d->d_name, d->d_type);
  }
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNoCase(const char* hostName, const std::string& name) {
  size_t i = 0;
  for (; hostName[i] != '\0'; ++i) {
    if (i >= name.size() || UpperAscii(hostName[i]) != UpperAscii(name[i])) return false;
  }
  return i == name.size();
}

}  // namespace

HostListing ReadHostNames(int dirFd) {
  HostListing listing;
  if (lseek(dirFd, 0, SEEK_SET) < 0) return listing;
  alignas(struct dirent64) char block[32768];
  for (;;) {
    ssize_t got = getdents64(dirFd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      listing.read = got == 0;
      return listing;
    }
    listing.records.append(block, static_cast<size_t>(got));
  }
}

std::vector<Entry> EntriesOf(const HostListing& listing) {
  std::vector<std::pair<std::string, unsigned char>> listed;
  ForEachListed(listing,
                [&](const char* name, unsigned char type) { listed.emplace_back(name, type); });
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> names;
  names.reserve(listed.size());
  for (const auto& item : listed) names.push_back(item.first);
  std::vector<std::string> shortNames = AssignShortNames(names);
  std::vector<Entry> entries;
  entries.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i)
    entries.push_back({std::move(names[i]), std::move(shortNames[i]), listed[i].second});
  // Listed in the order of their DOS names, the way a caller reads them.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.dosName < b.dosName; });
  return entries;
}

std::vector<Entry> ListDirectory(int dirFd) { return EntriesOf(ReadHostNames(dirFd)); }

const Entry* FindEntry(const std::vector<Entry>& entries, const std::string& part) {
  for (const Entry& e : entries) {
    if (EqualNoCase(e.dosName, part)) return &e;
  }
  if (HasWildcards(part)) return nullptr;
  for (const Entry& e : entries) {
    if (EqualNoCase(e.hostName, part)) return &e;
  }
  return nullptr;
}

bool HasNameNoCase(const HostListing& listing, const std::string& name) {
  if (!listing.read) return true;
  bool found = false;
  ForEachListed(listing, [&](const char* hostName, unsigned char) {
    found = found || SameNoCase(hostName, name);
  });
  return found;
}

bool LookupEntry(int dirFd, const std::string& part, Entry& out, struct stat* st) {
  // A host entry named exactly as the upper-cased part is always the one seen
  // under that 8.3 name, so the listing can be spared.
  std::string upper = ToUpper(part);
  struct stat own {};
  struct stat& found = st != nullptr ? *st : own;
  if (IsValidShortName(upper) && StatEntry(dirFd, upper, found)) {
    out = {upper, upper};
    return true;
  }
  // Any part but an alias names an entry only when a host name equals it but
  // for case. A missing name spares the aliases of a whole directory.
  HostListing listing = ReadHostNames(dirFd);
  if (!CouldBeAlias(upper) && !HasWildcards(part) && !HasNameNoCase(listing, part)) return false;
  std::vector<Entry> entries = EntriesOf(listing);
  const Entry* entry = FindEntry(entries, part);
  if (entry == nullptr) return false;
  out = *entry;
  return st == nullptr || StatEntry(dirFd, out.hostName, *st);
}

Fd OpenSubdir(int dirFd, const std::string& hostName) {
  return Fd(openat(dirFd, hostName.c_str(),
                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
}

Fd OpenHostDir(const std::string& hostPath) {
  return Fd(open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
}

bool StatEntry(int dirFd, const std::string& hostName, struct stat& st) {
  return fstatat(dirFd, hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string ProcPath(int dirFd, const std::string& hostName) {
  return "/proc/self/fd/" + std::to_string(dirFd) + "/" + hostName;
}

}  // namespace dos
