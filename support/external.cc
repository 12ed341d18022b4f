// Stand-in until outside program runs land.
#include "support/external.h"

int RunExternal(const std::string&, const std::string&) { return 1; }
