// Files left in the test directory by an earlier upload (a broken archive's
// partial unpack, a failed repack, a pack template that copies instead of
// moving) would otherwise be age-checked, scanned and repacked as part of the
// next upload. The directory is emptied before every unpack. An archive may
// unpack directories without write permission; the sweep gives them that
// permission first, so a node is never stuck with a test directory it cannot
// empty.
#include "check/test_dir_clear.h"

#include <cstdio>

#include "core/debug_log.h"
#include "dos/dos.h"

namespace {

constexpr size_t kStuckLinesLogged = 5;

std::string WithoutBackslash(std::string directory) {
  while (directory.size() > 3 && directory.back() == '\\') directory.pop_back();
  return directory;
}

// Renames the test directory to an unused sibling "~SIVnnnn" with the same
// extension (the node number) and makes a new, empty one.
bool SetAside(const std::string& directory) {
  dos::Machine& machine = dos::Current();
  std::string path = WithoutBackslash(directory);
  size_t cut = path.find_last_of("\\:");
  std::string parent = path.substr(0, cut + 1);
  std::string name = path.substr(cut + 1);
  size_t dot = name.find('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  for (int n = 0; n < 10000; ++n) {
    char base[16];
    std::snprintf(base, sizeof base, "~SIV%04d", n);
    std::string aside = parent + base + extension;
    if (machine.Rename(path, aside) != dos::kErrNone) continue;
    DebugLogF("test dir set aside     : %s as %s", path.c_str(), aside.c_str());
    return machine.MakeDir(path) == dos::kErrNone;
  }
  return false;
}

}  // namespace

int ClearTestDir(const std::string& directory) {
  dos::Machine& machine = dos::Current();
  if (dos::KindOf(machine, WithoutBackslash(directory)) != dos::EntryKind::kDirectory) return 0;
  dos::SweepReport report;
  if (dos::SweepTree(machine, directory, dos::Sweep::kEverything, report)) return report.removed;
  for (size_t i = 0; i < report.stuck.size() && i < kStuckLinesLogged; ++i)
    DebugLogF("cannot remove from test dir : %s", report.stuck[i].c_str());
  if (report.stuck.size() > kStuckLinesLogged)
    DebugLogF("cannot remove from test dir : %zu more", report.stuck.size() - kStuckLinesLogged);
  return SetAside(directory) ? report.removed : -1;
}
