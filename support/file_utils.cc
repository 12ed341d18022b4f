// Stand-in until the file utilities land.
#include "support/file_utils.h"

std::string homeDir;
void SetHomeDir() {}
int ChangeDir(const std::string&) { return 1; }
void MakeDir(const std::string&) {}
void RemoveDir(const std::string&) {}
void DeleteAllFiles(const std::string&) {}
const char* FileNamePart(const char* path) { return path; }
// Puts a backslash between the parts without looking at either: "C:\UP" and "A.ZIP" give
// "C:\UP\A.ZIP".
std::string JoinPath(const std::string& directory, const std::string& name) {
  return directory + "\\" + name;
}
int DeleteFile(const std::string&) { return -1; }
