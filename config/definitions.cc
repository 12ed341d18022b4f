#include "config/definitions.h"

size_t ReplaceFirst(std::string& text, const std::string& placeholder, const std::string& value) {
  size_t at = text.find(placeholder);
  if (at == std::string::npos) return at;
  text.replace(at, placeholder.size(), value);
  return at + value.size();
}
