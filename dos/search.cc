// Find first / find next: a snapshot of the matching entries of a directory,
// taken when the search starts.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {

namespace {

FindData MakeFindData(const std::string& name, uint8_t attrib, const struct stat& st) {
  FindData data;
  data.attrib = attrib;
  PackTimestamp(st.st_mtime, data.date, data.time);
  if (!(attrib & kAttrDirectory)) {
    data.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  }
  std::strncpy(data.name, name.c_str(), sizeof data.name - 1);
  return data;
}

// Hidden, system and directory entries are found only when the mask asks.
bool PassesMask(uint8_t attrib, uint8_t mask) {
  return (attrib & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~mask) == 0;
}

// What the listing tells already: a directory, or a dot file (hidden), that
// the mask leaves out needs no status nor attributes read.
bool MayPassMask(const Entry& entry, uint8_t mask) {
  if (entry.type == DT_DIR && !(mask & kAttrDirectory)) return false;
  return entry.hostName[0] != '.' || (mask & kAttrHidden);
}

}  // namespace

Search::Search() = default;
Search::~Search() = default;

bool Search::First(const std::string& pattern, uint8_t attrib, FindData& out) {
  entries_.clear();
  hostNames_.clear();
  next_ = 0;
  const Machine::State& state = *Current().state_;
  DosPath path;
  if (pattern.empty() || !ParsePath(state, pattern, path) || path.parts.empty()) return false;
  // A search for the volume label alone: there is none.
  if (attrib == kAttrVolume) return false;
  const Drive& drive = state.drives[path.drive];
  DosPath dirPath = path.Parent();
  Fd dir = OpenDosDir(drive, dirPath);
  if (!dir.ok()) return false;
  const std::string& last = path.parts.back();
  // A last part taken from a current directory is a host name.
  bool hostName = path.IsHostPart(path.parts.size() - 1);

  // Every directory but the root holds "." and "..".
  if ((attrib & kAttrDirectory) && !dirPath.parts.empty() && !hostName) {
    struct stat self {};
    struct stat parent {};
    Fd parentDir = OpenDosDir(drive, dirPath.Parent());
    if (fstat(dir.get(), &self) == 0 && MatchPattern(".", last)) {
      entries_.push_back(MakeFindData(".", kAttrDirectory, self));
      hostNames_.push_back(".");
    }
    if (parentDir.ok() && fstat(parentDir.get(), &parent) == 0 && MatchPattern("..", last)) {
      entries_.push_back(MakeFindData("..", kAttrDirectory, parent));
      hostNames_.push_back("..");
    }
  }

  bool exact = !HasWildcards(last);
  // A name of no alias form is found only under a host name that equals it
  // but for case: where there is none, the names need no aliases.
  HostListing listing = ReadHostNames(dir.get());
  bool none = exact && !hostName && !CouldBeAlias(ToUpper(last)) && !HasNameNoCase(listing, last);
  for (const Entry& entry : none ? std::vector<Entry>{} : EntriesOf(listing)) {
    bool match = hostName ? entry.hostName == last
                          : MatchPattern(entry.dosName, last) ||
                                (exact && EqualNoCase(entry.hostName, last));
    if (!match || !MayPassMask(entry, attrib)) continue;
    struct stat st {};
    if (!StatEntry(dir.get(), entry.hostName, st)) continue;
    if (keep_) {
      FindData seen = MakeFindData(entry.dosName, S_ISDIR(st.st_mode) ? kAttrDirectory : 0, st);
      seen.attrib = 0;
      if (!keep_(seen)) continue;
    }
    uint8_t entryAttrib = AttributesOf(dir.get(), entry.hostName, st);
    if (!PassesMask(entryAttrib, attrib)) continue;
    entries_.push_back(MakeFindData(entry.dosName, entryAttrib, st));
    hostNames_.push_back(entry.hostName);
  }
  return Next(out);
}

void Search::KeepOnly(std::function<bool(const FindData&)> keep) { keep_ = std::move(keep); }

bool Search::Next(FindData& out) {
  if (next_ >= entries_.size()) return false;
  out = entries_[next_++];
  return true;
}

const std::string& Search::HostName() const {
  static const std::string kNone;
  return next_ > 0 && next_ <= hostNames_.size() ? hostNames_[next_ - 1] : kNone;
}

}  // namespace dos
