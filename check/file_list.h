// The entry of a filed upload in FILES.BBS, or FILES.PVT for a private upload.
#pragma once

#include <string>

#include "check/descriptions.h"

// The entry's text, with LF line ends (the list is written in text mode).
std::string BuildListEntry(const std::string& filedName, const Description& description);
// Appends the entry to MOVEDIR + FILES.BBS or FILES.PVT.
void AppendListEntry(const std::string& filedName, const Description& description);
