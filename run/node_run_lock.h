// One run per node: a run holds a byte-range lock on the node's lock file
// SIV_LOCK.<node> in the host directory for its whole life. A second door on
// a busy node, or a sysop's --local while a caller is on, is turned away
// before it touches anything. The kernel drops the lock when a run dies, so
// the busy marker's recovery still works after a crash; the lock is one the
// NFS and SMB clients honour across machines.
#pragma once

#include <string>

#include "dos/dos.h"

class NodeRunLock {
 public:
  enum Outcome { kHeld, kBusy, kUnavailable };
  // Takes the lock of this run's node (PROBOARD and PBNODE must be set).
  Outcome Take();

 private:
  dos::File file_;
};

// The lock file's path: the host directory, "SIV_LOCK." and the node text.
std::string NodeRunLockPath();

// Takes the node for this run; on a busy node shows one line and returns to
// the host. A lock file that cannot be opened is logged and the run goes on,
// as it does without a busy marker.
void HoldNodeForRun(NodeRunLock& lock);
