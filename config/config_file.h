// Reading "UPSIEVE.CFG" into checkConfig, protocolTable and packerTable.
#pragma once

#include <cstdint>
#include <string>

// Reads the configuration from the current (home) directory. Ends the run when
// the file is missing or written for another version.
void LoadConfig();

// The packed DOS date of a "DD.MM.YY" or "DD.MM.YYYY" text. Two-digit years
// below 80 are 2000 to 2079.
int32_t ParseDosDate(const std::string& text);

// True when the text's date lies in the years a packed DOS date can hold
// (1980 to 2107).
bool IsPackableDate(const std::string& text);

// Log lines about the configuration that LoadConfig found but could not write
// yet (nothing is logged before the start-up lines); WriteConfigNotes writes
// and forgets them.
void AddConfigNote(const std::string& text);
void WriteConfigNotes();
