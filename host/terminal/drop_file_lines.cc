// Lines and values of DOS drop files; see drop_file_lines.h.
#include "host/terminal/drop_file_lines.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace {

// More than any drop file holds; a longer file is not read to its end.
constexpr size_t kMaxLines = 200;

}  // namespace

// False only when the file cannot be opened, and `lines` is then left as it was. An empty file
// gives true and no lines, so the caller must check the count.
bool ReadDropFileLines(const std::string& path, std::vector<std::string>& lines,
                       std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read drop file " + path;
    return false;
  }
  lines.clear();
  for (std::string line; lines.size() < kMaxLines && std::getline(in, line);) {
    // Ctrl-Z ends a DOS text file, and what follows it is dropped. "20" with Ctrl-Z behind it
    // still gives a last line "20"; Ctrl-Z alone adds none.
    size_t eof = line.find('\x1A');
    bool last = eof != std::string::npos;
    if (last) line.erase(eof);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.pop_back();
    }
    if (last && line.empty()) break;
    lines.push_back(line);
    if (last) break;
  }
  return true;
}

bool DropFileNumber(const std::string& text, long& out) {
  size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  const char* begin = text.c_str() + start;
  char* end = nullptr;
  errno = 0;
  out = std::strtol(begin, &end, 10);
  // Where long has 64 bits, strtol takes 3000000000 without an error, so the 32-bit range needs
  // its own check.
  return end != begin && end == text.c_str() + text.size() && errno == 0 && out >= INT32_MIN &&
         out <= INT32_MAX;
}

// Lengths 4 to 7 span "COM1" to "COM999:". Use `port` only on true: "COM1X" is refused after port
// has become 1.
bool DropFileComPort(const std::string& text, int& port) {
  if (text.size() < 4 || text.size() > 7) return false;
  std::string upper;
  for (char c : text) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (upper.compare(0, 3, "COM") != 0) return false;
  std::string digits = upper.substr(3);
  if (!digits.empty() && digits.back() == ':') digits.pop_back();
  // "COM:" has no digits left here; at most three digits keep the sum below from overflowing.
  if (digits.empty() || digits.size() > 3) return false;
  port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + (c - '0');
  }
  return true;
}

bool DropFileName(const std::string& text) {
  if (text.empty() || text.size() > 35) return false;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::string DropFileLineError(const std::string& path, size_t line, const std::string& what) {
  return "drop file " + path + " line " + std::to_string(line) + ": " + what;
}
