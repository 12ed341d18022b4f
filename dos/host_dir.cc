// Host directories as DOS sees them: listings with their 8.3 names, and
// directory handles opened one real directory at a time, so that no symbolic
// link is ever followed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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

std::vector<Entry> ListDirectory(int dirFd) {
  std::vector<Entry> entries;
  int copy = dup(dirFd);
  if (copy < 0) return entries;
  DIR* dir = fdopendir(copy);
  if (dir == nullptr) {
    close(copy);
    return entries;
  }
  rewinddir(dir);
  std::vector<std::string> names;
  while (struct dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  std::vector<std::string> shortNames = AssignShortNames(names);
  entries.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) entries.push_back({names[i], shortNames[i]});
  // Listed in the order of their DOS names, the way a caller reads them.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.dosName < b.dosName; });
  return entries;
}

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

namespace {

// True when a host entry of the directory has the name without regard to case.
bool HasNameNoCase(int dirFd, const std::string& name) {
  int copy = dup(dirFd);
  if (copy < 0) return true;
  DIR* dir = fdopendir(copy);
  if (dir == nullptr) {
    close(copy);
    return true;
  }
  rewinddir(dir);
  bool found = false;
  while (struct dirent* d = readdir(dir)) {
    if (EqualNoCase(d->d_name, name)) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

bool LookupEntry(int dirFd, const std::string& part, Entry& out) {
  // A host entry named exactly as the upper-cased part is always the one seen
  // under that 8.3 name, so the listing can be spared.
  std::string upper = ToUpper(part);
  struct stat st {};
  if (IsValidShortName(upper) && StatEntry(dirFd, upper, st)) {
    out = {upper, upper};
    return true;
  }
  // Every alias holds a '~'; any other part names an entry only when a host
  // name equals it but for case. A missing name spares the aliases of a
  // whole directory.
  if (part.find('~') == std::string::npos && !HasWildcards(part) && !HasNameNoCase(dirFd, part))
    return false;
  std::vector<Entry> entries = ListDirectory(dirFd);
  const Entry* entry = FindEntry(entries, part);
  if (entry == nullptr) return false;
  out = *entry;
  return true;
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
