// Adding a record to the host's file index. Nodes take turns through an
// exclusive lock on a lock file beside the index, held from before the index
// is opened until the new index is in place; the kernel drops it when a node
// dies. The new index is written to the node's own copy, flushed to disk and
// renamed over the old one in one step, so the index is never missing or
// half-written and no node's record is lost. The copy is made and flushed
// before the lock is taken, from the index as it was then; under the lock it
// is renamed over the index only if that is still the file it was made from,
// with the same size and modification time, else the copy is made again
// there from the index as it is. The directory that holds the rename is
// flushed after the lock is released: every copy that a later node renames
// over it was made from this one and flushed first, so the disk holds this
// record once the flush returns, whichever rename it holds, and the other
// nodes do not wait for that flush; a filing may leave that flush to a group
// of flushes of its own (dos::FlushGroup). A node that waits for the lock
// leaves its record beside the index (filebase/index_queue.h); the node that
// holds the lock inserts every record waiting there along with its own, in
// one copy, and marks them taken once the copy is renamed over the index, so
// that their nodes need not take the lock at all. A record that is in the
// index already goes in no second time.
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "content/fingerprint_file.h"
#include "core/background_work.h"
#include "core/catalogue.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "dos/dos.h"
#include "filebase/early_index_copy.h"
#include "filebase/file_index.h"
#include "filebase/index_copy_ahead.h"
#include "filebase/index_insert.h"
#include "filebase/index_queue.h"
#include "host/host.h"

namespace {

constexpr int kRetries = 19;
// How long the first try waits in real time for another node's update to end.
constexpr auto kLockWait = std::chrono::milliseconds(100);
// The retries are one second apart in real time: what the host's pause did
// not wait (a host may make its pauses short or instant), the try waits for
// the lock, so that a node gives up only after about twenty seconds however
// busy the machine and however fast the host's pauses.
constexpr auto kRetrySpacing = std::chrono::milliseconds(1000);
// Another node holds the lock for about one flush of its copy; a node
// waiting looks again this often, so that the lock seldom lies idle.
constexpr auto kLockPoll = std::chrono::microseconds(500);

// One node's hold on the index during an update.
struct IndexHold {
  dos::File lock;
  bool locked = false;
  dos::File index;
};

enum class Hold {
  kHeld,    // the lock is held and the index open
  kTaken,   // the node that held the lock put this node's record in
  kFailed,  // in use or missing for good
};

Hold TryHoldIndex(IndexHold& hold, QueuedIndexRecord& queued,
                  std::chrono::steady_clock::time_point deadline) {
  if (!hold.lock.IsOpen() && !hold.lock.Open(FileIndexLockPath(), dos::File::kAppend, false)) {
    return Hold::kFailed;
  }
  while (!hold.locked && !(hold.locked = hold.lock.TryLock())) {
    if (queued.Taken()) return Hold::kTaken;
    if (std::chrono::steady_clock::now() >= deadline) return Hold::kFailed;
    std::this_thread::sleep_for(kLockPoll);
  }
  return hold.index.Open(FileIndexPath(), dos::File::kRead, false) ? Hold::kHeld : Hold::kFailed;
}

// The index counts as in use while another node holds the lock or the index
// cannot be opened: wait for it, counting down from 10 and staying at 1.
Hold OpenIndexForUpdate(IndexHold& hold, QueuedIndexRecord& queued) {
  Hold got = TryHoldIndex(hold, queued, std::chrono::steady_clock::now() + kLockWait);
  if (got != Hold::kFailed) return got;
  HostPrintf("%s", MSG_INDEX_IN_USE);
  for (int retry = 1; retry <= kRetries; ++retry) {
    const auto start = std::chrono::steady_clock::now();
    HostPrintf("%d ", std::max(11 - retry, 1));
    // The worker's pause would be a blind sleep of the whole second, and its
    // caller sees the countdown only later: it spends the second waiting for
    // the lock instead, and goes on the moment it is free.
    if (!OnBackgroundWorker()) HostPause(1000);
    const auto deadline =
        std::max(start + kRetrySpacing, std::chrono::steady_clock::now() + kLockWait);
    got = TryHoldIndex(hold, queued, deadline);
    if (got != Hold::kFailed) return got;
  }
  return Hold::kFailed;
}

const char* FullNote(const dos::File& copy) { return copy.DiskFull() ? " (disk full)" : ""; }

void NoteBrokenTail(size_t bytes) {
  if (bytes == 0) return;
  DebugLogF("%s: %zu bytes at the end make no whole record, dropped", FileIndexPath().c_str(),
            bytes);
}

// The node's copy, created before the lock; nullptr when it cannot be
// created. It is made and flushed there too unless another node holds the
// lock: that node is about to replace the index, so a copy made now would be
// outdated once this node holds the lock, and would only add a read, a write
// and a flush to the disk's load. It is then made under the lock alone.
std::unique_ptr<EarlyIndexCopy> MakeEarlyCopy(const std::string& name, int16_t area,
                                              IndexHold& hold) {
  auto early = std::make_unique<EarlyIndexCopy>();
  if (!early->Open(name, area)) return nullptr;
  bool opened =
      hold.lock.IsOpen() || hold.lock.Open(FileIndexLockPath(), dos::File::kAppend, false);
  if (!opened || !hold.lock.LockedByOther()) early->Make();
  return early;
}

// Under the lock, from the index as it is now, with the records `waiting`
// beside it: the early copy did not fit, or holds this node's record alone.
bool CopyAgain(dos::File& index, const std::string& copyPath, const std::string& name, int16_t area,
               const std::vector<WaitingRecord>& waiting) {
  dos::File copy;
  bool written = copy.Open(copyPath, dos::File::kWrite, false);
  CopyTrace trace;
  trace.onRun = [] { HostPrintf("."); };
  std::vector<FileIndexRecord> records{FileIndexRecord::Make(name, area)};
  for (const WaitingRecord& other : waiting) records.push_back(other.record);
  std::vector<bool> present;
  written = written && CopyIndexInsertingAll(index, copy, records, trace, present);
  NoteBrokenTail(trace.brokenTail);
  bool synced = written && copy.Sync();
  if (!(copy.Close() && synced)) {
    DebugLogF("cannot copy the index into %s%s, %s not added", copyPath.c_str(), FullNote(copy),
              name.c_str());
    DeleteFile(copyPath);
    return false;
  }
  return true;
}

// The index replaced stays open (the caller closes it after the lock), so
// that freeing its blocks is not part of the rename under the lock.
bool ReplaceIndex(const std::string& copyPath) {
  int error =
      dos::ReplaceFile(dos::Current(), copyPath, FileIndexPath(), dos::DirectoryFlush::kByCaller);
  if (error != dos::kErrNone) {
    DebugLogF("index not replaced by %s, error code = %d", copyPath.c_str(), error);
    DeleteFile(copyPath);
    return false;
  }
  return true;
}

bool FlushIndexDirectory() {
  if (dos::Current().FlushDirectoryOf(FileIndexPath()) == dos::kErrNone) return true;
  DebugLogF("index %s replaced, its directory not flushed to the disk", FileIndexPath().c_str());
  return false;
}

// Under the hold of the index, which FILESIDX.SHA shares.
void AddFingerprintRecord(const std::string& name, int16_t area,
                          const ContentFingerprint& fingerprint) {
  if (!AddFingerprint(FingerprintIndexPath(), FingerprintCopyPath(), {fingerprint, name, area})) {
    DebugLogF("fingerprint of %s not added to %s", name.c_str(), FingerprintIndexPath().c_str());
  }
}

}  // namespace

IndexUpdate AddToFileIndex(const std::string& name, int16_t area,
                           const ContentFingerprint* fingerprint, dos::FlushGroup* flushes,
                           IndexCopyAhead* ahead) {
  HostPrintf("\n\n\x03%s\x07\n", MSG_INDEX_UPDATING);
  const std::string copyPath = FileIndexCopyPath();
  std::unique_ptr<EarlyIndexCopy> early = ahead ? ahead->Take(name, area) : nullptr;
  IndexHold hold;
  if (!early) early = MakeEarlyCopy(name, area, hold);
  if (!early) {
    DebugLogF("cannot create %s, %s not added", copyPath.c_str(), name.c_str());
    return IndexUpdate::kSkipped;
  }
  // A record with a fingerprint goes in by its own node, which adds the
  // fingerprint under the same hold.
  QueuedIndexRecord queued;
  if (!fingerprint) queued.Post(FileIndexRecord::Make(name, area));
  Hold got = OpenIndexForUpdate(hold, queued);
  if (got == Hold::kHeld && queued.Taken()) got = Hold::kTaken;
  if (got == Hold::kTaken) {
    hold.lock.Close();
    DeleteFile(copyPath);
    HostPrintf("\n\n\x06%s\x07", MSG_DONE);
    if (flushes != nullptr) {
      flushes->AddDirectoryOf(FileIndexPath());
      return IndexUpdate::kAdded;
    }
    return FlushIndexDirectory() ? IndexUpdate::kAdded : IndexUpdate::kNotWritten;
  }
  if (got == Hold::kFailed) {
    DeleteFile(copyPath);
    DebugLogF("index %s in use or missing, %s not added", FileIndexPath().c_str(), name.c_str());
    return IndexUpdate::kSkipped;
  }
  queued.Withdraw();
  const std::vector<WaitingRecord> waiting = WaitingIndexRecords();
  if (waiting.empty() && early->Fits(hold.index)) {
    for (int run = 0; run < early->Runs(); ++run) HostPrintf(".");
    NoteBrokenTail(early->BrokenTail());
  } else if (!CopyAgain(hold.index, copyPath, name, area, waiting)) {
    return IndexUpdate::kNotWritten;
  }
  HostPrintf("\n\n\x06%s\x07", MSG_DONE);
  if (!ReplaceIndex(copyPath)) return IndexUpdate::kNotWritten;
  MarkIndexRecordsTaken(waiting);
  // FILESIDX.SHA names only records that the disk holds in the index.
  bool flushed = !fingerprint || FlushIndexDirectory();
  if (fingerprint && flushed) AddFingerprintRecord(name, area, *fingerprint);
  hold.lock.Close();
  hold.index.Close();
  if (!fingerprint && flushes != nullptr) {
    flushes->AddDirectoryOf(FileIndexPath());
    return IndexUpdate::kAdded;
  }
  if (!flushed || (!fingerprint && !FlushIndexDirectory())) return IndexUpdate::kNotWritten;
  return IndexUpdate::kAdded;
}
