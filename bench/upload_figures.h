// The figure of a whole run: 100 uploads checked in one run of bbshost with
// the real module and the real outside programs (unzip through its adapter,
// clamdscan with a clamd of the benchmark's own, zip, PURG_SIV), no pauses.
// The host's log gives each program's time from its fork until it was waited
// for; what is left of the run's wall time is the module's and the host's own
// work, held as a ratio to the programs' time.
#pragma once

#include <string>

#include "bench/figures.h"

void AddUploadFigures(FigureTable& table, const std::string& workDir);
