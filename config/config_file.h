// Reading "UPSIEVE.CFG" into checkConfig, protocolTable and packerTable.
#pragma once

#include <cstdint>
#include <string>

// Reads the configuration from the current (home) directory. Ends the run when
// the file is missing or written for another version.
void LoadConfig();
// The packed DOS date of a "DD.MM.YY" text.
int32_t ParseDosDate(const std::string& text);
