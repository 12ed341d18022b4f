// Stand-in until the debug log lands.
#include "support/debug_log.h"

int DebugLog(const std::string&) { return 0; }
void DebugLogF(const char*, ...) {}
