// Stand-in until the status screen lands.
#include "run/status_screen.h"

void DrawStatusScreen() {}
void DrawStageBar(int, uint8_t) {}
