// Reading DOOR32.SYS; see drop_file.h.
#include "host/terminal/drop_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// A whole line of decimal digits (with a sign) that fits 32 bits; a NUL byte
// or an overflow makes it no number.
bool ToNumber(const std::string& text, long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtol(text.c_str(), &end, 10);
  return end == text.c_str() + text.size() && errno == 0 && out >= INT32_MIN && out <= INT32_MAX;
}

// A name the BBS wrote: no control bytes, which would garble the caller's
// screen and the logs, or cut the name short at a NUL.
bool IsPrintable(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

bool ReadDropFile(const std::string& path, DropFile& drop, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read drop file " + path;
    return false;
  }
  std::vector<std::string> lines;
  for (std::string line; lines.size() < 11 && std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    lines.push_back(line);
  }
  if (lines.size() < 11) {
    error = "drop file " + path + " has fewer than 11 lines";
    return false;
  }
  long numbers[11] = {};
  for (int i : {0, 1, 2, 4, 7, 8, 9, 10}) {
    if (!ToNumber(lines[i], numbers[i])) {
      error = "drop file " + path + " line " + std::to_string(i + 1) + " is not a number";
      return false;
    }
  }
  if (numbers[0] < 0 || numbers[0] > 2 || numbers[2] < 0 || numbers[10] < 1 ||
      numbers[10] > 65535) {
    error = "drop file " + path + " holds an impossible comm type, speed or node";
    return false;
  }
  if (lines[5].empty() || lines[5].size() > 35 || lines[6].size() > 35) {
    error = "drop file " + path + " holds no caller name of at most 35 characters";
    return false;
  }
  if (!IsPrintable(lines[5]) || !IsPrintable(lines[6])) {
    error = "drop file " + path + " holds control bytes in the caller's name";
    return false;
  }
  drop.commType = static_cast<int>(numbers[0]);
  drop.handle = numbers[1];
  drop.baudRate = numbers[2];
  drop.bbsName = lines[3];
  drop.userRecord = numbers[4];
  drop.realName = lines[5];
  drop.alias = lines[6].empty() ? lines[5] : lines[6];
  drop.securityLevel = static_cast<int>(numbers[7]);
  drop.minutesLeft = static_cast<int>(numbers[8]);
  drop.emulation = static_cast<int>(numbers[9]);
  drop.node = static_cast<int>(numbers[10]);
  return true;
}
