// What a run takes from where it runs when the settings do not say: a local
// caller at a UTF-8 console gets UTF-8 output (a remote caller's terminal
// keeps code page 437), and the host's own words follow the module's edition.
#pragma once

#include <string>

#include "host/terminal/settings.h"

// True when the console's locale (LC_ALL, else LC_CTYPE, else LANG) names
// the UTF-8 character set.
bool ConsoleIsUtf8();

// "de" for the German edition's shared object (upsieve_de.so), else "en".
std::string EditionOfModule(const std::string& modulePath);

void ApplyRunDefaults(Settings& settings, bool localCaller, const std::string& modulePath);
