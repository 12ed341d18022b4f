#include "config/config_lines.h"

// fgets with a buffer of 255 bytes.
static constexpr size_t kReadLimit = 255;

bool ConfigLines::Open(const std::string& path) {
  return file_.Open(path, dos::File::kRead, /*text=*/true);
}

bool ConfigLines::Next(std::string& line) {
  if (!file_.IsOpen() || !file_.ReadLine(line, kReadLimit)) return false;
  if (line.size() == kReadLimit - 1 && line.back() != '\n') anyLineCut_ = true;
  // As a C string the line ends at a NUL byte, if one comes first.
  size_t end = line.find_first_of(std::string("\n\0", 2));
  if (end != std::string::npos) line.resize(end);
  return true;
}

std::string LineText(const std::string& line) {
  size_t start = line.find_first_not_of(kLeadingBlanks);
  if (start == std::string::npos || line[start] == ';') return {};
  return line.substr(start);
}

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}
