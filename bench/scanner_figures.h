// The scanner figures: clamscan, which loads every signature for each file,
// beside clamdscan asking a clamd that loaded them once, both at a million
// synthetic signatures; the time per file and the peak memory of each.
#pragma once

#include <string>

#include "bench/figures.h"

void AddScannerFigures(FigureTable& table, const std::string& workDir);
