// The ten-second countdown before the call is ended at the end of a run.
#include <cctype>

#include "core/catalogue.h"
#include "core/leave_run.h"
#include "core/run_state.h"
#include "host/host.h"
#include "run/transfer.h"

namespace {
constexpr uint8_t kAttrText = 0x7F;
constexpr uint8_t kAttrKey = 0x7E;
}  // namespace

// Only W clears runState.terminateAfterCheck; A and running out of time leave it as it was, and
// that flag alone decides on the menu function afterwards.
void EndOfRunCountdown(bool keepMarker) {
  HostPrintf("\x0C\n\n");
  HostSetColor(kAttrText);
  HostPrintf("%s ", MSG_PRESS);
  HostSetColor(kAttrKey);
  HostPrintf("A ");
  HostSetColor(kAttrText);
  HostPrintf("%s ", MSG_TO_TERMINATE_OR);
  HostSetColor(kAttrKey);
  HostPrintf("W ");
  HostSetColor(kAttrText);
  HostPrintf("%s", MSG_TO_CONTINUE);
  HostPrintf("\n\n");
  HostPrintf("%s ", MSG_TERMINATING_CALL);

  int counter = 10;
  while (counter > 0) {
    HostPrintf("..\x03%d\x07", counter);
    HostPause(1000);
    // The mask keeps the value within 0 to 255, the range toupper accepts besides EOF.
    int key = std::toupper(HostGetKey() & 0xFF);
    if (key == 'A') {
      // The decrement below turns this into -1, which is why the loop tests for greater than zero.
      counter = 0;
    } else if (key == 'W') {
      counter = 0;
      runState.terminateAfterCheck = false;
    }
    --counter;
  }
  if (runState.terminateAfterCheck) HostMenuFunction(9, nullptr);
  LeaveRun(!keepMarker);
}
