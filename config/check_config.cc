/*
 * Holds the global settings and definition tables that loading the configuration fills.
 */
#include "config/check_config.h"

CheckConfig checkConfig;
std::vector<ProtocolDef> protocolTable;
std::vector<PackerDef> packerTable;
