// The status screen on which the checking of one received file is shown.
#pragma once

#include <cstdint>

void DrawStatusScreen();
// Redraws the 31-cell stage bar at column 4 of `row` in `attribute`.
void DrawStageBar(int row, uint8_t attribute);
