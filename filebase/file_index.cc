// Stand-in until the file index lands.
#include "filebase/file_index.h"

bool IsInFileIndex(const std::string&) { return false; }
void AddToFileIndex(const std::string&, int16_t) {}
