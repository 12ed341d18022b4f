/*
 * Splits and joins DOS paths purely as text, without asking the disk.
 */
#include "core/path_names.h"

#include <cstring>

const char* FileNamePart(const char* path) {
  if (const char* slash = std::strrchr(path, '\\')) return slash + 1;
  // Reached only when the path has no backslash: "C:A.TXT" gives "A.TXT".
  if (const char* colon = std::strrchr(path, ':')) return colon + 1;
  return path;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  // A backslash added here would turn a relative name into one in the root.
  if (directory.empty()) return name;
  if (directory.back() == '\\') return directory + name;
  return directory + "\\" + name;
}
