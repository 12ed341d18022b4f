// The byte rules of description text; see description_text.h.
#include "check/description_text.h"

namespace {

constexpr char kEndOfText = 0x1A;

// Takes an unsigned byte, as a signed 0x80 to 0xFF would compare below 0x20 and be lost. Tabs are
// dropped too.
bool IsDropped(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

std::string DescriptionText(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == kEndOfText) break;
    if (c == '\r') {
      // Skips the LF of a CR LF pair, so "a\r\nb" has one line end, not two.
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      text += '\n';
    } else if (c == '\n') {
      text += '\n';
    } else if (!IsDropped(static_cast<unsigned char>(c))) {
      text += c;
    }
  }
  return text;
}

std::string DescriptionLine(std::string_view raw) {
  std::string line;
  for (char c : raw) {
    if (c == kEndOfText || c == '\r' || c == '\n') break;
    if (!IsDropped(static_cast<unsigned char>(c))) line += c;
  }
  return line;
}
