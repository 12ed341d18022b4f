// DOS wildcard patterns as any bytes: "*.*" matches every name, "????????.???"
// every 8.3 name, a name without wildcards matches itself, and case never
// matters.
//
// Input: the name, a NUL byte, the pattern.
#include <string>

#include "dos/dos.h"
#include "tests/fuzz/fuzz_setting.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input = fuzz::Bytes(data, size);
  size_t cut = input.find('\0');
  std::string name = input.substr(0, cut);
  std::string pattern = cut == std::string::npos ? std::string() : input.substr(cut + 1);

  bool match = dos::MatchPattern(name, pattern);
  fuzz::Check(dos::MatchPattern(Lower(name), pattern) == match, "case of the name does not matter");
  fuzz::Check(dos::MatchPattern(name, Lower(pattern)) == match,
              "case of the pattern does not matter");
  fuzz::Check(dos::MatchPattern(name, "*.*"), "*.* matches every name");
  if (dos::IsValidShortName(name)) {
    fuzz::Check(dos::MatchPattern(name, "????????.???"), "????????.??? matches every 8.3 name");
  }
  if (name.find_first_of("*?") == std::string::npos) {
    fuzz::Check(dos::MatchPattern(name, name), "a name matches itself");
  }
  return 0;
}
