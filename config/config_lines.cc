#include "config/config_lines.h"

// fgets with a buffer of 255 bytes.
static constexpr size_t kReadLimit = 255;

bool ConfigLines::Open(const std::string& path) {
  return file_.Open(path, dos::File::kRead, /*text=*/true);
}

bool ConfigLines::Next(std::string& line) {
  if (!file_.IsOpen() || !file_.ReadLine(line, kReadLimit)) return false;
  size_t feed = line.find('\n');
  if (feed != std::string::npos) line.resize(feed);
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
