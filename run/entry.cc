// The module's entry: binds the host's table, runs the module, and turns the
// exit service back into a plain return to the host. Nothing thrown inside
// the module crosses into the host.
#include <exception>
#include <string>

#include "core/background_work.h"
#include "core/debug_log.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "dos/dos.h"
#include "host/host.h"
#include "run/startup.h"

namespace {

// An unexpected failure ends the run without the regular clean-up, as a lost
// carrier would: the busy marker stays and the next run offers recovery.
int EndedByFailure(const char* what) {
  try {
    DebugLog(std::string("run ended by an internal error: ") + what);
  } catch (...) {
    // Not even the log line can be made: the host still gets its entry back.
  }
  return kEntryExitService;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int UpsieveEntry(HostServices* host, int argc,
                                                                   char** argv) {
  SetHost(host);
  if (host->dos) dos::SetCurrent(host->dos);
  ResetModuleState();
  try {
    RunModule(argc, argv);
  } catch (const ModuleExit& exit) {
    // A caller who hung up leaves the rest of a pending filing to the next run.
    AbandonBackgroundWork();
    return exit.callerGone ? kEntryCallerGone : kEntryExitService;
  } catch (const std::exception& e) {
    AbandonBackgroundWork();
    return EndedByFailure(e.what());
  } catch (...) {
    AbandonBackgroundWork();
    return EndedByFailure("unknown");
  }
}
