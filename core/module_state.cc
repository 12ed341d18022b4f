#include "core/run_state.h"

#include "check/check_result.h"
#include "config/check_config.h"

RunState runState;

void ResetModuleState() {
  runState = RunState{};
  checkConfig = CheckConfig{};
  protocolTable.clear();
  packerTable.clear();
  rejectReason = RejectNone;
}
