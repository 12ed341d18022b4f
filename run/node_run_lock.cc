// The per-node run lock; see node_run_lock.h.
#include "run/node_run_lock.h"

#include "core/catalogue.h"
#include "core/debug_log.h"
#include "core/path_names.h"
#include "core/run_state.h"
#include "host/host.h"

std::string NodeRunLockPath() {
  return JoinPath(runState.hostDir.value_or(""), "SIV_LOCK." + NodeText());
}

NodeRunLock::Outcome NodeRunLock::Take() {
  // Append mode creates the file when missing and never empties it.
  if (!file_.Open(NodeRunLockPath(), dos::File::kAppend, false)) return kUnavailable;
  return file_.TryLockRange(0, 1) ? kHeld : kBusy;
}

void HoldNodeForRun(NodeRunLock& lock) {
  switch (lock.Take()) {
    case NodeRunLock::kHeld:
      return;
    case NodeRunLock::kUnavailable:
      DebugLogF("node lock %s cannot be opened, run not guarded", NodeRunLockPath().c_str());
      return;
    case NodeRunLock::kBusy:
      HostSetColor(0x0F);
      HostPrintf("\n%s\n", MSG_NODE_BUSY);
      // The sysop learns from the host's log why the call ended at once; the
      // node's own files stay untouched.
      HostLogNote("node " + NodeText() + " is busy with another run, this one turned away");
      // Nothing was changed yet, not even the current directory.
      HostExit();
  }
}
