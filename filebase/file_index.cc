// The duplicate test against the host's file index, its paths, and the way
// out when the index cannot be read.
#include "filebase/file_index.h"

#include "core/catalogue.h"
#include "core/leave_run.h"
#include "core/path_names.h"
#include "core/run_state.h"
#include "dos/dos.h"
#include "filebase/index_stream.h"
#include "filebase/name_matcher.h"
#include "host/host.h"

namespace {
std::string BesideIndex(const std::string& name) {
  return JoinPath(runState.hostDir.value_or(""), name);
}
}  // namespace

std::string FileIndexPath() { return BesideIndex("FILESIDX.PB"); }
std::string FileIndexLockPath() { return BesideIndex("FILESIDX.LCK"); }
std::string FileIndexCopyPath() { return BesideIndex("IDX_" + NodeText() + ".$$$"); }
std::string FileIndexQueuePath() { return BesideIndex("FILESIDX.QUE"); }
std::string FingerprintIndexPath() { return BesideIndex("FILESIDX.SHA"); }
std::string FingerprintCopyPath() { return BesideIndex("SHA_" + NodeText() + ".$$$"); }

void LeaveIndexUnreadable() {
  HostPrintf("\x01%s \x07 %s\n", MSG_INDEX_OPEN_FAILED, MSG_INFORM_SYSOP);
  while (HostGetKey() == 0) {
  }
  // During the checks the received files wait in the receive directory: the
  // busy marker stays, so that the caller's next run offers to check them
  // rather than empty the directory.
  LeaveRun(runState.currentFileName.empty());
}

// Every record is looked at: a name counts in any area, each area is sorted
// on its own if at all, and another program may have written the index in
// any order, so neither a search by halves nor a stop past the name would
// find exactly what the whole pass finds.
bool IsInFileIndex(const std::string& name) {
  dos::File index;
  if (!index.Open(FileIndexPath(), dos::File::kRead, false)) LeaveIndexUnreadable();
  NameMatcher matcher(name);
  IndexReader reader(index);
  const char* records;
  size_t count;
  while (reader.NextBlock(records, count)) {
    if (matcher.AnyOf(records, count)) return true;
  }
  return false;
}
