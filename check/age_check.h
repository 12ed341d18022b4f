// The age check of the unpacked upload against the MAXAGE cut-off.
#pragma once

#include <cstdint>

// A packed DOS date as dd.mm.yyyy, in a buffer that the next call overwrites.
const char* FormatDosDate(uint16_t date);
// True when a file directly in TESTDIR is dated before the cut-off.
bool IsTooOld();
// Shows the rejection, moves or re-creates the upload in BADDIR, sets RejectTooOld.
void HandleTooOld();
