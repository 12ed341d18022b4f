// The host's file index FILESIDX.PB in the host's system directory (PROBOARD):
// the duplicate test, and the insertion of an accepted file's record.
#pragma once

#include <cstdint>
#include <string>

#include "content/content_fingerprint.h"
#include "dos/dos.h"

// True when a record has exactly this name (case-sensitive, any area). Ends
// the run when the index cannot be opened.
bool IsInFileIndex(const std::string& name);
// Inserts a record for `name` in file area `area`: in front of the first
// record of that area with a greater name, else right after the area's last
// record, else at the end. The index is replaced in one step, so it is never
// missing or half-written; updates of several nodes take turns. A content
// fingerprint given goes into FILESIDX.SHA under the same hold, once the
// index holds the record; a fingerprint that cannot be added is logged.
enum class IndexUpdate {
  kAdded,
  kSkipped,     // the index stayed in use or missing, or no copy could be made
  kNotWritten,  // the new index could not be written (a full disk): the old one stays
};
// With `flushes`, the flush of the host directory after the index's rename
// (once the lock is released) goes into that group instead of being waited
// for; without a fingerprint only, as FILESIDX.SHA needs it before its own
// rename.
// With `ahead`, the copy it made for this name and area serves if the index
// is still the one it was made from.
class IndexCopyAhead;
IndexUpdate AddToFileIndex(const std::string& name, int16_t area,
                           const ContentFingerprint* fingerprint = nullptr,
                           dos::FlushGroup* flushes = nullptr, IndexCopyAhead* ahead = nullptr);

// FILESIDX.PB in the host's system directory.
std::string FileIndexPath();
// The lock file beside the index that every node's update holds.
std::string FileIndexLockPath();
// The node's own temporary copy beside the index.
std::string FileIndexCopyPath();
// The records nodes leave beside the index while they wait for its lock.
std::string FileIndexQueuePath();
// FILESIDX.SHA, the content fingerprints beside the index, and the node's
// own temporary copy of it.
std::string FingerprintIndexPath();
std::string FingerprintCopyPath();

// The index cannot be opened for the duplicate test: tells the caller, waits
// for a key, and ends the run.
[[noreturn]] void LeaveIndexUnreadable();
