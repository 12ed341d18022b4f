// The entries a DOS pattern matches, named for a host program: the listing
// and the hidden and system bits a search would read, and nothing more.
#include <cstring>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {

bool Machine::MatchNames(const std::string& pattern, std::vector<NameMatch>& out) const {
  out.clear();
  DosPath path;
  if (pattern.empty() || !ParsePath(*state_, pattern, path) || path.parts.empty()) return false;
  const Drive& drive = state_->drives[path.drive];
  std::vector<std::string> dirNames;
  Fd dir = OpenDosDir(drive, path.Parent(), &dirNames);
  if (!dir.ok()) return false;
  const std::string hostDir = JoinHost(drive.root, dirNames);
  const std::string& last = path.parts.back();
  // A last part taken from a current directory is a host name.
  bool hostName = path.IsHostPart(path.parts.size() - 1);
  bool exact = !HasWildcards(last);
  for (const Entry& entry : ListDirectory(dir.get())) {
    bool match = hostName ? entry.hostName == last
                          : MatchPattern(entry.dosName, last) ||
                                (exact && EqualNoCase(entry.hostName, last));
    if (!match) continue;
    uint8_t attrib = 0;
    if (!HiddenSystemDirectoryOf(dir.get(), entry.hostName, entry.type, attrib)) continue;
    if (attrib & (kAttrHidden | kAttrSystem)) continue;
    out.push_back({hostDir == "/" ? "/" + entry.hostName : hostDir + "/" + entry.hostName,
                   (attrib & kAttrDirectory) != 0});
  }
  return true;
}

}  // namespace dos
