// What becomes of a received file once its check is over.
#pragma once

#include <string>

// Deleted from ULDIR, unless it was rejected and its move into BADDIR on the
// same drive left it in place (a directory it cannot be written to): it then
// stays for the caller's next run, and runState.keptInUlDir says so.
void DisposeOfReceivedCopy(const std::string& name);
