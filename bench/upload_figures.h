// The figure of a whole run: 100 uploads checked in one run of bbshost with
// the real module and the real outside programs (unzip through its adapter,
// clamdscan with a clamd of the benchmark's own, zip, PURG_SIV), no pauses.
// The host's log gives each program's time from its fork until it was waited
// for; what is left of the run's wall time is the module's and the host's own
// work, held as a ratio to the programs' time.
//
// The batch held to the limit is of typical uploads (typical_uploads.h), a
// few hundred KB with a handful to a few dozen members each: a BBS gets those,
// and the module's few durable writes per upload (the index and the filing
// record, flushed to the disk) are a fixed cost that the 20 KB sample, whose
// programs take about 30 ms, cannot carry within the limit on any disk that
// really flushes. The 20 KB batch is shown beside it, and the durable writes
// alone, so that nothing is hidden.
#pragma once

#include <string>

#include "bench/figures.h"

void AddUploadFigures(FigureTable& table, const std::string& workDir);
