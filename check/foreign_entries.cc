// An archive can carry symbolic links (and, from some packers, devices or
// FIFOs). Left in the test directory they would let the scanners, the
// description copy or the repack read a file from outside the upload, so they
// go right after the unpack, before anything looks at the unpacked files.
#include "check/foreign_entries.h"

#include "core/debug_log.h"
#include "dos/dos.h"

bool RemoveForeignEntries(const std::string& directory) {
  dos::SweepReport report;
  bool removed = dos::SweepTree(dos::Current(), directory, dos::Sweep::kForeign, report);
  for (const std::string& path : report.strays)
    DebugLogF("removed from test dir  : %s (not a file)", path.c_str());
  for (const std::string& path : report.stuck)
    DebugLogF("cannot remove from test dir : %s (not a file)", path.c_str());
  return removed;
}
