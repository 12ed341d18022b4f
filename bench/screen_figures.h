// Figures of the screens: bytes sent against the shortest encoding, and the
// time each screen takes on a slow line.
#pragma once

#include <string>

#include "bench/figures.h"

void AddScreenFigures(FigureTable& table, const std::string& workDir);
