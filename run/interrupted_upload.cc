// Another caller's interrupted upload, put aside when a remote caller's run
// replaces his busy marker: his recovery is not offered again, and the files
// he sent (whole or cut off, never checked) go to BADDIR for the sysop.
#include <string>
#include <vector>

#include "check/bad_dir.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/run_state.h"
#include "dos/dos.h"
#include "run/busy_marker.h"

namespace {

bool IsLogFile(const std::string& name) {
  auto same = [&](const std::optional<std::string>& log) { return log && *log == name; };
  return name == "PROBOARD.LOG" || same(runState.protocolLog) || same(runState.protocolLog2);
}

std::vector<std::string> ReceivedFiles() {
  std::vector<std::string> names;
  if (checkConfig.ulDir.empty()) return names;
  dos::Search search;
  dos::FindData found;
  for (bool more = search.First(checkConfig.ulDir + "*.*", dos::kAttrArchive, found); more;
       more = search.Next(found)) {
    if (!IsLogFile(found.name)) names.push_back(found.name);
  }
  return names;
}

}  // namespace

void PutAsideInterruptedUpload(const std::string& uploader) {
  if (checkConfig.badDir.empty()) return;
  // His marker stays until his files are gone, so that a run stopped
  // meanwhile leaves the rest to be put aside by the next one.
  for (const std::string& name : ReceivedFiles()) {
    std::string storedAs;
    if (MoveToBadDir(checkConfig.ulDir + name, name, storedAs) == dos::kErrNone) {
      DebugLogF("%s of the interrupted upload by %s put aside in %s as %s", name.c_str(),
                uploader.c_str(), checkConfig.badDir.c_str(), storedAs.c_str());
    } else if (dos::KindOf(dos::Current(), checkConfig.ulDir + name) == dos::EntryKind::kFile) {
      DebugLogF("%s of the interrupted upload by %s not put aside in %s, deleted", name.c_str(),
                uploader.c_str(), checkConfig.badDir.c_str());
    } else {
      // A copy across file systems that got no name: the node's next run names it.
      DebugLogF("%s of the interrupted upload by %s left in %s for the next run", name.c_str(),
                uploader.c_str(), checkConfig.badDir.c_str());
    }
  }
}
