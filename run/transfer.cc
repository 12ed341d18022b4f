// Stand-in until the transfer lands.
#include "run/transfer.h"

#include "host/host.h"

void PrepareReceiveDir() {}
void SplitProtocolCommand(const ProtocolDef&) {}
void RunTransfer() { HostExit(); }
void ProcessReceivedFiles() { HostExit(); }
void EndOfRunCountdown() { HostExit(); }
