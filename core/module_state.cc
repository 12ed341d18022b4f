#include "check/check_result.h"
#include "core/check_config.h"
#include "core/run_state.h"

RunState runState;

void ResetModuleState() {
  runState = RunState{};
  checkConfig = CheckConfig{};
  protocolTable.clear();
  packerTable.clear();
  rejectReason = RejectNone;
}
