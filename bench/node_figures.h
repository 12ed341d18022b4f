// The node figures: 1, 2, 4, 8 and 16 nodes of one BBS checking 25 uploads
// each at the same time, the wall time per upload of a node against that of
// one node alone, and whether every upload was filed, listed and indexed
// exactly once.
#pragma once

#include <string>

#include "bench/figures.h"

void AddNodeFigures(FigureTable& table, const std::string& workDir);
