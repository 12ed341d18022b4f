// DOS paths: taken apart against the current drive and directory, located on
// the host one real directory at a time, and translated to and from host paths.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The host names of the first `count` parts of a path where each is certain
// without a listing: a host part itself, or a DOS part whose upper-cased form
// is a valid 8.3 name, which names the entry of exactly that name when there
// is one. False when a part needs the listing of its directory.
bool ExactHostNames(const DosPath& path, size_t count, std::vector<std::string>& names) {
  names.clear();
  for (size_t i = 0; i < count; ++i) {
    if (path.IsHostPart(i)) {
      names.push_back(path.parts[i]);
      continue;
    }
    std::string upper = ToUpper(path.parts[i]);
    if (!IsValidShortName(upper)) return false;
    names.push_back(std::move(upper));
  }
  return true;
}

std::atomic<bool> gNoOpenat2{false};

// The directory that the host names lead to below the drive's root, opened in
// one call that follows no link on the way (openat2). An invalid Fd when that
// fails or the kernel has no such call: the walk part by part then decides,
// and it finds the same directory wherever this call finds one.
Fd OpenAtOnce(const Drive& drive, const std::vector<std::string>& names) {
  if (gNoOpenat2.load(std::memory_order_relaxed)) return Fd();
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  how.resolve = RESOLVE_NO_SYMLINKS;
  long fd = -1;
  if (drive.root == drive.realRoot) {
    // No link on the way to the root either: the whole path in one call.
    std::string full = JoinHost(drive.root, names);
    fd = syscall(SYS_openat2, AT_FDCWD, full.c_str(), &how, sizeof how);
  } else {
    Fd root = OpenHostDir(drive.root);
    if (!root.ok() || names.empty()) return root;
    std::string below;
    for (const std::string& name : names) below += (below.empty() ? "" : "/") + name;
    how.resolve |= RESOLVE_BENEATH;
    fd = syscall(SYS_openat2, root.get(), below.c_str(), &how, sizeof how);
  }
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) gNoOpenat2 = true;
  return Fd(static_cast<int>(fd));
}

// The host path of a DOS path: existing entries under their host names, the
// rest as given. Empty when a part before the last is an entry that is not a
// real directory (a file, or a link that must not be followed).
std::string HostPathOf(const Machine::State& state, const DosPath& path) {
  const Drive& drive = state.drives[path.drive];
  std::vector<std::string> hostParts;
  if (!path.parts.empty() && ExactHostNames(path, path.parts.size() - 1, hostParts)) {
    Fd parent = OpenAtOnce(drive, hostParts);
    if (parent.ok()) {
      Entry entry;
      bool found = StepEntry(parent.get(), path, path.parts.size() - 1, entry);
      hostParts.push_back(found ? entry.hostName : path.parts.back());
      return JoinHost(drive.root, hostParts);
    }
  }
  hostParts.clear();
  Fd dir = OpenHostDir(drive.root);
  for (size_t i = 0; i < path.parts.size(); ++i) {
    const std::string& part = path.parts[i];
    Entry entry;
    if (!dir.ok() || !StepEntry(dir.get(), path, i, entry)) {
      hostParts.push_back(part);
      dir = Fd();
      continue;
    }
    hostParts.push_back(entry.hostName);
    if (i + 1 < path.parts.size()) {
      dir = OpenSubdir(dir.get(), entry.hostName);
      if (!dir.ok()) return {};
    }
  }
  return JoinHost(drive.root, hostParts);
}

// A host name that a listing shows as itself: upper case and a valid 8.3
// name, it keeps its name against any other entry.
bool ShownAsItself(const std::string& hostName) {
  return hostName == ToUpper(hostName) && IsValidShortName(hostName);
}

}  // namespace

std::string JoinHost(const std::string& root, const std::vector<std::string>& parts) {
  std::string path = root == "/" ? "" : root;
  for (const std::string& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

DosPath DosPath::Parent() const {
  DosPath parent = *this;
  if (!parent.parts.empty()) parent.parts.pop_back();
  parent.hostParts = std::min(parent.hostParts, parent.parts.size());
  return parent;
}

DosPath DosPath::OfHostNames(int drive, const std::vector<std::string>& names) {
  DosPath path;
  path.drive = drive;
  path.parts = names;
  path.hostParts = names.size();
  return path;
}

bool ParsePath(const Machine::State& state, const std::string& text, DosPath& out) {
  if (text.find('\0') != std::string::npos) return false;
  std::string rest = text;
  out.drive = state.current;
  if (text.size() >= 2 && text[1] == ':') {
    char letter = text[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return false;
    out.drive = letter - 'A';
    rest = text.substr(2);
  }
  if (out.drive < 0 || !state.drives[out.drive].mapped) return false;
  out.parts.clear();
  out.hostParts = 0;
  if (rest.empty() || !IsSeparator(rest[0])) {
    out.parts = state.drives[out.drive].cwd;
    out.hostParts = out.parts.size();
  }
  size_t at = 0;
  while (at <= rest.size()) {
    size_t end = at;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string part = rest.substr(at, end - at);
    if (part == "..") {
      if (!out.parts.empty()) out.parts.pop_back();
      out.hostParts = std::min(out.hostParts, out.parts.size());
    } else if (!part.empty() && part != ".") {
      // "NAME." is NAME without an extension; a pattern keeps its dot, and a
      // part of dots alone stays a plain name ("..." never turns into "..").
      bool dotsOnly = part.find_first_not_of('.') == std::string::npos;
      if (part.back() == '.' && !dotsOnly && !HasWildcards(part)) part.pop_back();
      out.parts.push_back(part);
    }
    at = end + 1;
  }
  return true;
}

std::string FormatPath(const Drive& drive, const DosPath& path) {
  std::string text;
  text += static_cast<char>('A' + path.drive);
  text += ":\\";
  // Host names are shown under their 8.3 names, as a listing shows them now;
  // a directory is listed only for a name that may show otherwise.
  bool walking = true;
  for (size_t i = 0; i < path.parts.size(); ++i) {
    if (i > 0) text += "\\";
    std::string name = ToUpper(path.parts[i]);
    if (path.IsHostPart(i) && walking && !ShownAsItself(path.parts[i])) {
      std::vector<std::string> above(path.parts.begin(), path.parts.begin() + i);
      Fd dir = OpenDosDir(drive, DosPath::OfHostNames(path.drive, above));
      walking = dir.ok();
      if (walking) {
        for (const Entry& e : ListDirectory(dir.get())) {
          if (e.hostName == path.parts[i]) name = e.dosName;
        }
      }
    }
    text += name;
  }
  return text;
}

bool StepEntry(int dirFd, const DosPath& path, size_t i, Entry& out, struct stat* st) {
  if (!path.IsHostPart(i)) return LookupEntry(dirFd, path.parts[i], out, st);
  struct stat own {};
  if (!StatEntry(dirFd, path.parts[i], st != nullptr ? *st : own)) return false;
  out = {path.parts[i], ""};
  return true;
}

Fd OpenDosDir(const Drive& drive, const DosPath& path, std::vector<std::string>* hostNames) {
  std::vector<std::string> names;
  if (ExactHostNames(path, path.parts.size(), names)) {
    Fd dir = OpenAtOnce(drive, names);
    if (dir.ok()) {
      if (hostNames != nullptr) *hostNames = std::move(names);
      return dir;
    }
  }
  Fd dir = OpenHostDir(drive.root);
  if (hostNames != nullptr) hostNames->clear();
  for (size_t i = 0; i < path.parts.size(); ++i) {
    if (!dir.ok()) return dir;
    Entry entry;
    if (!StepEntry(dir.get(), path, i, entry)) return Fd();
    dir = OpenSubdir(dir.get(), entry.hostName);
    if (hostNames != nullptr) hostNames->push_back(entry.hostName);
  }
  return dir;
}

Fd OpenDosDir(const Machine::State& state, const std::string& dir) {
  DosPath path;
  if (!ParsePath(state, dir, path)) return Fd();
  return OpenDosDir(state.drives[path.drive], path);
}

int Locate(const Machine::State& state, const std::string& text, Target& out) {
  DosPath path;
  if (text.empty() || !ParsePath(state, text, path)) return kErrPathNotFound;
  out = Target{};
  out.drive = path.drive;
  const Drive& drive = state.drives[path.drive];
  if (path.parts.empty()) {
    out.isRoot = true;
    out.dir = OpenHostDir(drive.root);
    if (!out.dir.ok() || fstat(out.dir.get(), &out.st) != 0) return kErrPathNotFound;
    out.exists = true;
    return kErrNone;
  }
  out.dir = OpenDosDir(drive, path.Parent());
  if (!out.dir.ok()) return kErrPathNotFound;
  size_t last = path.parts.size() - 1;
  Entry entry;
  if (StepEntry(out.dir.get(), path, last, entry, &out.st)) {
    out.hostName = entry.hostName;
    out.exists = true;
  } else {
    out.hostName = path.parts[last];
  }
  return kErrNone;
}

std::string Machine::FullPath(const std::string& path) const {
  DosPath parsed;
  if (!ParsePath(*state_, path, parsed)) return {};
  return FormatPath(state_->drives[parsed.drive], parsed);
}

std::string Machine::HostPath(const std::string& path) const {
  DosPath parsed;
  if (!ParsePath(*state_, path, parsed)) return {};
  return HostPathOf(*state_, parsed);
}

std::string Machine::CurrentHostDir() const {
  if (state_->current < 0) return {};
  return HostPathOf(*state_,
                    DosPath::OfHostNames(state_->current, state_->drives[state_->current].cwd));
}

std::string Machine::DosPathOf(const std::string& hostPath) const {
  if (hostPath.empty()) return {};
  std::string normal = NormalHostPath(hostPath);
  // The drive whose root holds the path, the innermost one when roots nest;
  // a root is also recognised with its links resolved.
  int best = -1;
  size_t bestLength = 0;
  for (int i = 0; i < 26; ++i) {
    const Drive& drive = state_->drives[i];
    if (!drive.mapped) continue;
    for (const std::string* root : {&drive.root, &drive.realRoot}) {
      size_t length = root->size();
      bool under = *root == "/" || normal == *root ||
                   (normal.size() > length && normal.compare(0, length, *root) == 0 &&
                    normal[length] == '/');
      if (*root == "/") length = 0;
      if (under && (best < 0 || length > bestLength)) {
        best = i;
        bestLength = length;
      }
    }
  }
  if (best < 0) return {};
  const std::string& root = state_->drives[best].root;
  std::string rest = normal.substr(bestLength);
  DosPath path;
  path.drive = best;
  Fd dir = OpenHostDir(root);
  size_t at = 0;
  while (at < rest.size()) {
    size_t slash = rest.find('/', at + 1);
    if (slash == std::string::npos) slash = rest.size();
    std::string part = rest.substr(at + 1, slash - at - 1);
    at = slash;
    if (part.empty()) continue;
    bool last = slash >= rest.size();
    const Entry* found = nullptr;
    std::vector<Entry> entries;
    if (dir.ok()) {
      entries = ListDirectory(dir.get());
      for (const Entry& e : entries) {
        if (e.hostName == part) found = &e;
      }
    }
    if (found == nullptr) {
      path.parts.push_back(ToUpper(part));
      dir = Fd();
      continue;
    }
    path.parts.push_back(found->dosName);
    if (!last) {
      dir = OpenSubdir(dir.get(), found->hostName);
      if (!dir.ok()) return {};
    }
  }
  return FormatPath(state_->drives[best], path);
}

}  // namespace dos
