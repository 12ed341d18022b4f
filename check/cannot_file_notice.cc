// The notice of an upload that cannot be filed; see cannot_file_notice.h.
#include "check/cannot_file_notice.h"

#include "core/catalogue.h"
#include "core/run_state.h"
#include "host/host.h"

void ShowCannotFile() {
  HostSetColor(0x7C);
  HostGotoXY(4, 22);
  HostPrintf("%s", MSG_DISK_FULL);
  HostSetColor(0x7F);
  HostGotoXY(4, 23);
  HostPrintf("%s ", MSG_INFORM_SYSOP);
  if (!runState.terminateAfterCheck) {
    HostPrintf("%s ", MSG_PRESS_ANY_KEY);
    HostWaitKey();
  } else {
    HostPrintf("%s...", MSG_WAIT);
    HostPause(1000);
  }
  HostSetColor(0x0F);
}
