// Stand-in until the configuration steps of start-up land.
#include "run/startup_steps.h"

void ApplyDirectoryOverride(int, char**) {}
void RefuseMissingDirectories() {}
void WriteSettingsDump() {}
void WriteStartupDetailLines() {}
