// The duplicate notice; see duplicate_notice.h.
#include "check/duplicate_notice.h"

#include "core/catalogue.h"
#include "core/check_config.h"
#include "core/file_utils.h"
#include "core/run_state.h"
#include "host/host.h"

void ShowDuplicate(const std::string& name) {
  HostPrintf("\f");
  HostSetColor(0x04);
  HostPrintf("%s ", name.c_str());
  HostSetColor(0x0F);
  HostPrintf("%s\n%s\n%s\n", MSG_IS_DUPE, MSG_DUPE_ADVICE_1, MSG_DUPE_ADVICE_2);
  if (!runState.terminateAfterCheck) {
    HostPrintf("%s", MSG_PRESS_ANY_KEY);
    while (HostGetKey() == 0) {
    }
  } else {
    HostPrintf("\x06%s \x07", MSG_WAIT);
    for (int n = 5; n >= 1; --n) {
      HostPrintf("\x07..\x03%d\x07", n);
      HostPause(1000);
    }
  }
  HostPrintf("\n");
}

CheckResult RefuseDuplicate(const std::string& shownName) {
  ShowDuplicate(shownName);
  DeleteFile(checkConfig.ulDir + currentCheck.receivedName);
  return CheckDuplicate;
}
