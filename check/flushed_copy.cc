// A copy that is whole on the disk or deleted; see flushed_copy.h.
#include "check/flushed_copy.h"

#include "core/file_utils.h"
#include "dos/dos.h"

// Opens the source first, so one that cannot be opened leaves an old destination untouched, then
// copies 4096 bytes at a time until a read returns 0.
bool CopyFlushed(const std::string& source, const std::string& destination) {
  dos::File in;
  if (!in.Open(source, dos::File::kRead, false)) return false;
  dos::File out;
  if (!out.Open(destination, dos::File::kWrite, false)) return false;
  char block[4096];
  for (;;) {
    long count = in.Read(block, sizeof block);
    if (count == 0) break;
    if (count < 0 || !out.Write(block, static_cast<size_t>(count))) {
      out.Close();
      DeleteFile(destination);
      return false;
    }
  }
  // Both results count: data that Write accepted can still fail on its way to the disk.
  if (!out.Sync() || !out.Close()) {
    DeleteFile(destination);
    return false;
  }
  return true;
}
