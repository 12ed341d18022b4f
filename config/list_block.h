// The list blocks of "UPSIEVE.CFG" (KILLFILE, DESCFILE, UNWANTED, UNCHECKED):
// one upper-cased entry per line up to a line "END".
#pragma once

#include <string>
#include <vector>

class ConfigLines;

// Empties the list and fills it with the block's entries, keeping at most
// `capacity`. False when the file ended inside the block.
bool ReadListBlock(ConfigLines& lines, std::vector<std::string>& list, size_t capacity);
