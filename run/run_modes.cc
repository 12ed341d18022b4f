// Stand-in until the run modes land.
#include "host/host.h"
#include "run/startup_steps.h"

void DecideRunMode() {}
void ContinueByRunMode() { HostExit(); }
