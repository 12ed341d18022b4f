// The transfer and the walk over the received files.
#pragma once

struct ProtocolDef;

void PrepareReceiveDir();
void SplitProtocolCommand(const ProtocolDef& protocol);
[[noreturn]] void RunTransfer();
[[noreturn]] void ProcessReceivedFiles();
// keepMarker: a received file is still in the receive directory, so the
// busy marker stays for the caller's next run, hang-up or not.
[[noreturn]] void EndOfRunCountdown(bool keepMarker = false);
