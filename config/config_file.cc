// Stand-in until the configuration reader lands.
#include "config/config_file.h"

void LoadConfig() {}
int32_t ParseDosDate(const std::string&) { return 0; }
