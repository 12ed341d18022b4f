// The transfer and the walk over the received files.
#pragma once

struct ProtocolDef;

void PrepareReceiveDir();
void SplitProtocolCommand(const ProtocolDef& protocol);
[[noreturn]] void RunTransfer();
[[noreturn]] void ProcessReceivedFiles();
[[noreturn]] void EndOfRunCountdown();
