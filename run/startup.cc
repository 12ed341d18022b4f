// Stand-in until start-up lands.
#include "run/startup.h"

#include "host/host.h"

void RunModule(int, char**) { HostExit(); }
