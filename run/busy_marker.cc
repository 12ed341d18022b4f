// Stand-in until the busy marker lands.
#include "run/busy_marker.h"

bool HasOwnBusyMarker(const std::string&) { return false; }
bool WriteBusyMarker(const std::string&) { return false; }
int DeleteBusyMarker(const std::string&) { return 1; }
void ShowRecoveryMenu() {}
