// The walk lists 8.3 aliases; an entry that a visit removed can leave a later
// alias naming nothing, which is passed over.
#include "check/directory_entries.h"

int ForEachEntry(const std::string& directory,
                 const std::function<void(const std::string& path, dos::EntryKind kind)>& visit) {
  dos::Machine& machine = dos::Current();
  dos::Search search;
  dos::FindData found;
  const uint8_t everything = dos::kAttrHidden | dos::kAttrSystem | dos::kAttrDirectory;
  int visited = 0;
  for (bool more = search.First(directory + "*.*", everything, found); more;
       more = search.Next(found)) {
    std::string name = found.name;
    if (name == "." || name == "..") continue;
    std::string path = directory + name;
    dos::EntryKind kind = dos::KindOf(machine, path);
    if (kind == dos::EntryKind::kMissing) continue;
    ++visited;
    visit(path, kind);
  }
  return visited;
}
