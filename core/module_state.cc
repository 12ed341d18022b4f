/*
 * Defines the one ModuleState object and the references through which other code reaches its
 * members by short names.
 */
#include "core/module_state.h"

ModuleState moduleState;

RunState& runState = moduleState.run;
CheckConfig& checkConfig = moduleState.config;
std::vector<ProtocolDef>& protocolTable = moduleState.protocols;
std::vector<PackerDef>& packerTable = moduleState.packers;
CurrentCheck& currentCheck = moduleState.check.current;
RejectReason& rejectReason = moduleState.check.rejectReason;
std::string& descWorkFilePath = moduleState.check.descWorkFilePath;
std::string& homeDir = moduleState.homeDir;

// Assigns into the existing object, so the references above stay bound and show the start values.
void ResetModuleState() { moduleState = ModuleState{}; }
