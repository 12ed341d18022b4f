// The big upload figures: one 200 MB upload checked in a run of bbshost, once
// an archive of one incompressible file and once one of 5,000 small files.
// The whole check against the outside programs' own time in it, the peak
// memory of bbshost with the module, and the disk the check takes at its
// height against the upload's size.
#pragma once

#include <string>

#include "bench/figures.h"

void AddBigUploadFigures(FigureTable& table, const std::string& workDir);
