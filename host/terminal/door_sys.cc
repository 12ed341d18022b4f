// Reading DOOR.SYS; see door_sys.h.
#include "host/terminal/door_sys.h"

#include "host/terminal/drop_file_lines.h"

namespace {

// Line 20: graphics mode. 7E is a 7-bit plain terminal, RIP draws with ANSI.
bool Emulation(const std::string& text, int& emulation) {
  std::string upper;
  // Only a to z are raised, whatever the locale, so "gr" and "Gr" match as well.
  for (char c : text) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (upper == "GR")
    emulation = 1;
  else if (upper == "NG" || upper == "7E")
    emulation = 0;
  else if (upper == "RIP")
    emulation = 3;
  else
    return false;
  return true;
}

}  // namespace

bool ReadDoorSys(const std::string& path, const std::vector<std::string>& lines, DropFile& drop,
                 std::string& error) {
  if (lines.size() < 20) {
    error = DropFileLineError(path, lines.size() + 1, "missing; DOOR.SYS needs 20 lines");
    return false;
  }
  int port = 0;
  long baud = 0, node = 0, minutes = 0;
  int emulation = 0;
  if (!DropFileComPort(lines[0], port)) {
    error = DropFileLineError(path, 1, "not a COM port (COM0: to COM999:)");
  } else if (!DropFileNumber(lines[1], baud) || baud < 0) {
    error = DropFileLineError(path, 2, "not a speed");
  } else if (!DropFileNumber(lines[3], node) || node < 1 || node > 65535) {
    error = DropFileLineError(path, 4, "not a node number from 1 to 65535");
  } else if (!DropFileName(lines[9])) {
    error = DropFileLineError(path, 10, "no caller's name of 1 to 35 printable characters");
  } else if (!DropFileNumber(lines[18], minutes)) {
    // No range is checked, unlike for the speed and the node.
    error = DropFileLineError(path, 19, "the minutes left are not a number");
  } else if (!Emulation(lines[19], emulation)) {
    error = DropFileLineError(path, 20, "not GR or NG");
  } else {
    drop.commType = port == 0 ? 0 : 1;
    drop.handle = 0;  // a COM port is no descriptor: the caller is on stdin and stdout
    drop.comPort = port;
    drop.baudRate = port == 0 ? 0 : baud;
    drop.node = static_cast<int>(node);
    drop.realName = lines[9];
    // The one name read here serves as both.
    drop.alias = lines[9];
    drop.minutesLeft = static_cast<int>(minutes);
    drop.emulation = emulation;
    return true;
  }
  return false;
}
