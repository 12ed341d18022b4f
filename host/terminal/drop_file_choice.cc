// Choosing the reader of a drop file; see drop_file_choice.h.
#include "host/terminal/drop_file_choice.h"

#include <cctype>
#include <vector>

#include "host/terminal/door_sys.h"
#include "host/terminal/dor_info.h"
#include "host/terminal/drop_file_lines.h"

namespace {

// Picks a reader by the upper-cased file name and looks at the content only when the name settles
// nothing. DOOR32.SYS goes straight to ReadDropFile; otherwise the lines are read once and handed
// to the DOOR.SYS or DORINFO reader, while ReadDropFile, as the fallback, opens the path again
// itself.
enum class Kind { kDoor32, kDoorSys, kDorInfo };

std::string UpperFileName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

Kind ByContent(const std::vector<std::string>& lines) {
  int port = 0;
  if (!lines.empty() && DropFileComPort(lines[0], port)) return Kind::kDoorSys;
  if (lines.size() >= 4 && DropFileComPort(lines[3], port)) return Kind::kDorInfo;
  return Kind::kDoor32;
}

}  // namespace

bool ReadAnyDropFile(const std::string& path, DropFile& drop, std::string& error) {
  std::string name = UpperFileName(path);
  if (name == "DOOR32.SYS") return ReadDropFile(path, drop, error);
  std::vector<std::string> lines;
  if (!ReadDropFileLines(path, lines, error)) return false;
  Kind kind = name == "DOOR.SYS"                                ? Kind::kDoorSys
              : DorInfoNode(name) != 0 || name == "DORINFO.DEF" ? Kind::kDorInfo
                                                                : ByContent(lines);
  switch (kind) {
    case Kind::kDoorSys:
      return ReadDoorSys(path, lines, drop, error);
    case Kind::kDorInfo:
      return ReadDorInfo(path, lines, drop, error);
    case Kind::kDoor32:
      break;
  }
  return ReadDropFile(path, drop, error);
}
