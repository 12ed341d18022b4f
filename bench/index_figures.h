// Figures of the host's file index: the duplicate test and the insertion on
// an index of a million records, each against the plain file work it cannot
// do without (reading the file; copying it and flushing the copy to disk),
// and the peak memory of both on a small and on a large index.
#pragma once

#include <string>

#include "bench/figures.h"

// `self` is this program, started again for each memory case.
void AddIndexFigures(FigureTable& table, const std::string& workDir, const std::string& self);

// The child of a memory case: runs one operation ("find" or "add") on the
// index in `dir`/PB and returns its exit status.
int RunIndexOperation(const std::string& operation, const std::string& dir);
