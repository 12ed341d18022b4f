// The spine of one run: start-up in its fixed order, then on by run mode.
#include "run/startup.h"

#include "config/config_file.h"
#include "host/host.h"
#include "run/startup_steps.h"

void RunModule(int argc, char** argv) {
  LoadConfig();
  ApplyDirectoryOverride(argc, argv);
  RefuseMissingDirectories();
  WriteSettingsDump();
  DecideRunMode();
  WriteStartupDetailLines();
  ContinueByRunMode();
}
