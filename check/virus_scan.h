// The two virus scan passes over the unpacked upload, and the rejection of an
// infected one.
#pragma once

#include <string>

// Runs a scanner over every file of TESTDIR; its exit code, 0 for clean.
int RunScanner(const std::string& program, const std::string& parameters);
// Pass I, then pass II when SCANNER2 is set and nothing was found.
void ScanForViruses();
// Moves the upload to BADDIR, purges TESTDIR, shows SIV_VIR, sets RejectVirus.
void HandleVirusFound();
