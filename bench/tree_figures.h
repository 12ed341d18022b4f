// The figures of deep and wide trees: a test directory holding 2,000 nested
// read-only directories, and one holding 10,000 files, swept clear by the DOS
// layer's walk, and the program runner's count of the same trees; the deep
// clear is held against one second on a file system in memory, and shown on
// the scratch disk too.
#pragma once

#include <string>

#include "bench/figures.h"

void AddTreeFigures(FigureTable& table, const std::string& workDir);
