// The duplicate test against the host's file index, its paths, and the way
// out when the index cannot be read.
#include "filebase/file_index.h"

#include <algorithm>
#include <cstring>

#include "dos/dos.h"
#include "filebase/index_stream.h"
#include "host/host.h"
#include "run/catalogue.h"
#include "run/leave_run.h"
#include "run/run_state.h"
#include "support/file_utils.h"

namespace {
std::string BesideIndex(const std::string& name) {
  return JoinPath(runState.hostDir.value_or(""), name);
}
}  // namespace

std::string FileIndexPath() { return BesideIndex("FILESIDX.PB"); }
std::string FileIndexLockPath() { return BesideIndex("FILESIDX.LCK"); }
std::string FileIndexCopyPath() { return BesideIndex("IDX_" + NodeText() + ".$$$"); }

void LeaveIndexUnreadable() {
  HostPrintf("\x01%s \x07 %s\n", MSG_INDEX_OPEN_FAILED, MSG_INFORM_SYSOP);
  while (HostGetKey() == 0) {
  }
  LeaveRun(true);
}

bool IsInFileIndex(const std::string& name) {
  dos::File index;
  if (!index.Open(FileIndexPath(), dos::File::kRead, false)) LeaveIndexUnreadable();
  // The name with its NUL is what a record must begin with; a record that has
  // no NUL in its 13 bytes matches a name of 13 characters.
  const size_t length = strnlen(name.c_str(), name.size());
  if (length > sizeof FileIndexRecord::name) return false;
  const std::string key = name.substr(0, length) + '\0';
  const size_t keyLength = std::min(key.size(), sizeof FileIndexRecord::name);
  IndexReader reader(index);
  const char* records;
  size_t count;
  while (reader.NextBlock(records, count)) {
    for (const char* record = records; count > 0; --count, record += kIndexRecordSize) {
      if (record[0] == key[0] && std::memcmp(record, key.data(), keyLength) == 0) return true;
    }
  }
  return false;
}
