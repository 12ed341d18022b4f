// The code page 437 table, built once from iconv.
#include "host/terminal/cp437.h"

#include <iconv.h>

#include <array>

namespace {

// Each byte is converted by itself, and iconv moves outPtr past what it wrote: 0x82 becomes the
// two bytes C3 A9. Where iconv fails or has no such converter, ASCII bytes stand for themselves
// and the rest become "?".
std::array<std::string, 256> BuildTable() {
  std::array<std::string, 256> table;
  iconv_t cd = iconv_open("UTF-8", "CP437");
  for (int i = 0; i < 256; ++i) {
    char in = static_cast<char>(i);
    char out[8];
    char* inPtr = &in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    if (cd != reinterpret_cast<iconv_t>(-1) &&
        iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1))
      table[i].assign(out, outPtr);
    else
      table[i] = i < 0x80 ? std::string(1, static_cast<char>(i)) : std::string("?");
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return table;
}

}  // namespace

const std::string& Cp437ToUtf8(uint8_t byte) {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::array<std::string, 256> table = BuildTable();
  return table[byte];
}
