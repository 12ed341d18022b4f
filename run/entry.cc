// The module's entry: binds the host's table, runs the module, and turns the
// exit service back into a plain return to the host.
#include "dos/dos.h"
#include "host/host.h"
#include "run/run_state.h"
#include "run/startup.h"

extern "C" __attribute__((visibility("default"))) int UpsieveEntry(HostServices* host, int argc,
                                                                    char** argv) {
  SetHost(host);
  if (host->dos) dos::SetCurrent(host->dos);
  ResetModuleState();
  try {
    RunModule(argc, argv);
  } catch (const ModuleExit& exit) {
    return exit.callerGone ? kEntryCallerGone : kEntryExitService;
  }
}
