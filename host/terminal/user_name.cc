// Callers' names; see user_name.h.
#include "host/terminal/user_name.h"

#include <cstdio>

namespace {

// Checks callers' names and escapes text for logs byte by byte, with one shared test for control
// bytes. Bytes from 0x80 up count as ordinary.
bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

bool HasControlBytes(const std::string& text) {
  for (unsigned char c : text)
    if (IsControlByte(c)) return true;
  return false;
}

bool IsAcceptableUserName(const std::string& name, std::string& reason) {
  // Tested first because front() and back() below need at least one byte.
  if (name.empty()) {
    reason = "the name is empty";
  } else if (name.size() > kMaxUserName) {
    reason = "the name is longer than 35 characters";
  } else if (HasControlBytes(name)) {
    reason = "the name holds control characters";
  } else if (name.front() == ' ' || name.back() == ' ') {
    reason = "the name begins or ends with a blank";
  } else {
    return true;
  }
  return false;
}

std::string EscapedForLog(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // The backslash is escaped too, so a typed \x0A comes out as \x5Cx0A and differs from a real
    // line feed, written \x0A.
    if (IsControlByte(c) || c == '\\') {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
