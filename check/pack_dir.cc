// The pack directory MOVEDIR\~SPnnnnn, nnnnn the node; see pack_dir.h.
#include "check/pack_dir.h"

#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/run_state.h"
#include "dos/dos.h"

namespace {

// Makes, empties and removes the node's pack directory. The path is built afresh on each use from
// the node text and checkConfig.moveDir, which must end in a backslash and stay the same for the
// run. The last five characters of the node count, padded with zeros: 1 gives ~SP00001, 123456
// gives ~SP23456.
std::string PackDirPath() {
  std::string node = NodeText();
  if (node.size() > 5) node = node.substr(node.size() - 5);
  return checkConfig.moveDir + "~SP" + std::string(5 - node.size(), '0') + node;
}

bool Empty(const std::string& dir) {
  dos::SweepReport report;
  if (dos::SweepTree(dos::Current(), dir, dos::Sweep::kEverything, report)) return true;
  DebugLogF("cannot empty %s", dir.c_str());
  return false;
}

}  // namespace

std::string PreparePackDir() {
  const std::string dir = PackDirPath();
  switch (dos::KindOf(dos::Current(), dir)) {
    case dos::EntryKind::kDirectory:
      if (!Empty(dir)) return {};
      break;
    case dos::EntryKind::kMissing:
      if (dos::Current().MakeDir(dir) != dos::kErrNone) return {};
      break;
    // A file or other entry under that name is not touched; the caller gets an empty path.
    default:
      return {};
  }
  return dir + "\\";
}

void RemovePackDir() {
  const std::string dir = PackDirPath();
  if (dos::KindOf(dos::Current(), dir) != dos::EntryKind::kDirectory) return;
  if (Empty(dir) && dos::Current().RemoveDir(dir) == dos::kErrNone) return;
  DebugLogF("cannot remove %s", dir.c_str());
}

void EmptyPackDir() {
  const std::string dir = PackDirPath();
  if (dos::KindOf(dos::Current(), dir) == dos::EntryKind::kDirectory) Empty(dir);
}

PackDirOfRun::~PackDirOfRun() {
  try {
    // Without moveDir the path would be a bare ~SPnnnnn, taken relative to the current directory.
    if (checkConfig.moveDir.empty()) return;
    const std::string dir = PackDirPath();
    // Only an empty directory can be removed: nothing in one is touched.
    if (dos::KindOf(dos::Current(), dir) == dos::EntryKind::kDirectory)
      dos::Current().RemoveDir(dir);
  } catch (...) {
    // The run is unwinding: a directory that stays is emptied by the next use.
  }
}

// The last dot counts: A.B.ZIP gives UPLOAD.ZIP, a name without a dot plain UPLOAD.
std::string PackedPathOf(const std::string& filedName) {
  size_t dot = filedName.rfind('.');
  return PackDirPath() + "\\UPLOAD" + (dot == std::string::npos ? "" : filedName.substr(dot));
}
