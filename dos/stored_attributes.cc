// The value of the user.DOSATTRIB extended attribute, as a Samba share keeps
// DOS attributes: a NUL-terminated hex text ("0x22", left empty by newer
// writers), then a record in network data representation (little-endian,
// aligned): a version, the version once more as the record's tag, and the
// record, whose attribute field is valid when bit 1 of its flags says so.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/dos_private.h"

namespace dos {

namespace {

uint32_t Little(const std::string& v, size_t at, size_t width) {
  uint32_t n = 0;
  for (size_t i = 0; i < width; ++i) {
    n |= static_cast<uint32_t>(static_cast<unsigned char>(v[at + i])) << (8 * i);
  }
  return n;
}

size_t Align(size_t at, size_t to) { return (at + to - 1) / to * to; }

void PutLittle(std::string& v, uint32_t n, size_t width) {
  for (size_t i = 0; i < width; ++i) v += static_cast<char>((n >> (8 * i)) & 0xFF);
}

}  // namespace

bool ParseStoredAttributes(const std::string& value, uint8_t& attrib) {
  size_t nul = value.find('\0');
  std::string hex = value.substr(0, nul);
  if (hex.size() > 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) {
    char* end = nullptr;
    unsigned long bits = std::strtoul(hex.c_str() + 2, &end, 16);
    if (end != hex.c_str() + 2 && *end == '\0') {
      attrib = static_cast<uint8_t>(bits & 0xFF);
      return true;
    }
  }
  if (nul == std::string::npos) return false;
  size_t at = Align(nul + 1, 2);
  if (at + 4 > value.size()) return false;
  uint32_t version = Little(value, at, 2);
  if (Little(value, at + 2, 2) != version) return false;
  at += 4;
  switch (version) {
    case 0xFFFF:  // the attributes alone
      at = Align(at, 4);
      if (at + 4 > value.size()) return false;
      attrib = static_cast<uint8_t>(Little(value, at, 4));
      return true;
    case 1:  // attributes first
      at = Align(at, 8);
      if (at + 4 > value.size()) return false;
      attrib = static_cast<uint8_t>(Little(value, at, 4));
      return true;
    case 2:  // flags, then the attributes
    case 3:  // valid flags, then the attributes
    case 4:
    case 5: {
      at = Align(at, 8);
      if (at + 8 > value.size()) return false;
      uint32_t flags = Little(value, at, 4);
      if (version != 2 && (flags & 1) == 0) return false;
      attrib = static_cast<uint8_t>(Little(value, at + 4, 4));
      return true;
    }
    default:
      return false;
  }
}

std::string FormatStoredAttributes(uint8_t attrib) {
  // The form newer Samba versions write: empty hex text, record version 5
  // with only the attributes marked valid, the two time stamps left zero.
  std::string value(1, '\0');
  value.resize(Align(value.size(), 2), '\0');
  PutLittle(value, 5, 2);
  PutLittle(value, 5, 2);
  value.resize(Align(value.size(), 8), '\0');
  PutLittle(value, 1, 4);
  PutLittle(value, attrib, 4);
  value.append(16, '\0');
  return value;
}

}  // namespace dos
