// Stand-in until the file-area lookup lands.
#include "config/file_area.h"

FileAreaRecord fileAreaRecord;
std::string FileAreaRecord::Directory() const { return {}; }
int ReadFileArea(int16_t) { return 0; }
