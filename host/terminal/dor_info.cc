// Reading DORINFOn.DEF; see dor_info.h.
#include "host/terminal/dor_info.h"

#include <cctype>

#include "host/terminal/drop_file_lines.h"

namespace {

// Line 5: the speed, then " BAUD" and the line settings.
bool Speed(const std::string& text, long& baud) {
  // Counts the leading digits: "38400 BAUD,N,8,1" gives 5, so "38400" is what gets parsed.
  size_t end = 0;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  // Nine digits at most keep the value, up to 999999999, within a 32-bit int.
  if (end == 0 || end > 9) return false;
  return DropFileNumber(text.substr(0, end), baud);
}

}  // namespace

int DorInfoNode(const std::string& fileName) {
  std::string upper;
  for (char c : fileName) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // 12 characters are the 7 of DORINFO, one digit and the 4 of .DEF, so a two-digit number does
  // not match. The size is tested first, which keeps upper[7] in range. A 0 digit is refused
  // because 0 means no node.
  if (upper.size() == 12 && upper.compare(0, 7, "DORINFO") == 0 &&
      upper.compare(8, 4, ".DEF") == 0 && upper[7] >= '1' && upper[7] <= '9') {
    return upper[7] - '0';
  }
  return 0;
}

bool ReadDorInfo(const std::string& path, const std::vector<std::string>& lines, DropFile& drop,
                 std::string& error) {
  if (lines.size() < 12) {
    error = DropFileLineError(path, lines.size() + 1, "missing; DORINFO needs 12 lines");
    return false;
  }
  int port = 0;
  long baud = 0, emulation = 0, minutes = 0;
  std::string name = lines[6];
  // A caller with one name leaves the last name empty; joining it anyway would add a trailing
  // blank.
  if (!lines[7].empty()) name += " " + lines[7];
  if (!DropFileComPort(lines[3], port)) {
    error = DropFileLineError(path, 4, "not a COM port (COM0 to COM999)");
  } else if (!Speed(lines[4], baud)) {
    error = DropFileLineError(path, 5, "not a speed");
  } else if (!DropFileName(lines[6]) || !DropFileName(name)) {
    error = DropFileLineError(path, DropFileName(lines[6]) ? 8 : 7,
                              "no caller's name of 1 to 35 printable characters");
  } else if (!DropFileNumber(lines[9], emulation) || emulation < 0) {
    error = DropFileLineError(path, 10, "the emulation is not a number");
  } else if (!DropFileNumber(lines[11], minutes)) {
    error = DropFileLineError(path, 12, "the minutes left are not a number");
  } else {
    // DorInfoNode compares the whole string, so the directories must be cut off first.
    size_t slash = path.find_last_of('/');
    int node = DorInfoNode(slash == std::string::npos ? path : path.substr(slash + 1));
    drop.commType = port == 0 ? 0 : 1;
    drop.handle = 0;  // a COM port is no descriptor: the caller is on stdin and stdout
    drop.comPort = port;
    drop.baudRate = port == 0 ? 0 : baud;
    // Both DORINFO0.DEF and a name of another form end up as node 1.
    drop.node = node == 0 ? 1 : node;
    drop.realName = name;
    drop.alias = name;
    drop.emulation = static_cast<int>(emulation);
    drop.minutesLeft = static_cast<int>(minutes);
    return true;
  }
  return false;
}
