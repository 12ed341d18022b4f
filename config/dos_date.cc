// The MAXAGE date: "DD.MM.YY" (or a four-digit year) as a packed DOS date.
#include <string>
#include <vector>

#include "config/config_file.h"

namespace {

struct DateParts {
  long day = 0, month = 0, year = 0;
};

// Leading decimal digits; none give 0. Saturates rather than overflow.
long LeadingNumber(const std::string& part) {
  long value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') break;
    if (value < 100000) value = value * 10 + (c - '0');
  }
  return value;
}

// The first three parts between dots (runs of dots count as one, leading dots
// are skipped); missing parts count as 0.
DateParts SplitDate(const std::string& text) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (parts.size() < 3) {
    at = text.find_first_not_of('.', at);
    if (at == std::string::npos) break;
    size_t end = text.find('.', at);
    parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  parts.resize(3);
  return {LeadingNumber(parts[0]), LeadingNumber(parts[1]), LeadingNumber(parts[2])};
}

long FullYear(long year) {
  if (year < 80) return 2000 + year;
  if (year < 100) return 1900 + year;
  return year;
}

}  // namespace

int32_t ParseDosDate(const std::string& text) {
  DateParts date = SplitDate(text);
  return static_cast<int32_t>((FullYear(date.year) - 1980) * 512 + date.month * 32 + date.day);
}

bool IsPackableDate(const std::string& text) {
  long year = FullYear(SplitDate(text).year);
  return year >= 1980 && year <= 2107;
}
