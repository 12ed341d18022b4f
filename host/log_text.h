// Text that goes into a log line. Names of archive members and the output of
// outside programs are not ours: a control byte among them could end a line
// early, forge another one or drive the terminal of whoever reads the log, so
// every byte below 0x20 and 0x7F is written as \xNN. Code page 437 letters
// (0x80 to 0xFF) stay as they are.
#pragma once

#include <string>
#include <string_view>

inline std::string EscapeControlBytes(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}
