// Encoding and decoding of the JAM records.
#include "host/terminal/jam/jam_format.h"

#include <array>
#include <cctype>

namespace jam {

namespace {

// The closing zero is part of the signature, so it is handled as four bytes and not as a C string.
constexpr char kSignature[4] = {'J', 'A', 'M', '\0'};

void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
// Shifts fix the byte order whatever the host's own is: 0x01020304 is written as 04 03 02 01.
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended where char is signed.
// The caller must make sure that both bytes are there.
uint16_t Get16(const std::string& in, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(in[at]) | static_cast<uint8_t>(in[at + 1])
                                                                  << 8);
}
// Starts with the highest byte, the last one in the file, and shifts the lower ones in below it.
uint32_t Get32(const std::string& in, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(in[at + static_cast<size_t>(i)]);
  return v;
}
bool HasSignature(const std::string& bytes) {
  return bytes.size() >= 4 && bytes.compare(0, 4, kSignature, 4) == 0;
}

// Holds the CRC step for each possible byte, worked out bit by bit from the lowest, so that Crc
// needs one lookup per character.
std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

}  // namespace

uint32_t Crc(const std::string& text) {
  // Built on the first call and kept for later ones.
  static const std::array<uint32_t, 256> table = MakeCrcTable();
  uint32_t crc = 0xFFFFFFFF;
  for (char ch : text) {
    auto byte = static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(ch)));
    crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  }
  // An empty text gives the start value 0xFFFFFFFF, which equals kNone.
  return crc;
}

std::string EncodeBaseHeader(const BaseHeader& h) {
  std::string out(kSignature, 4);
  Put32(out, h.dateCreated);
  Put32(out, h.modCounter);
  Put32(out, h.activeMsgs);
  Put32(out, h.passwordCrc);
  Put32(out, h.baseMsgNum);
  // Signature and five numbers take 24 bytes; zeros fill the rest, so the first message header can
  // start at 1024.
  out.resize(kBaseHeaderSize, '\0');
  return out;
}

bool DecodeBaseHeader(const std::string& bytes, BaseHeader& h) {
  if (bytes.size() < kBaseHeaderSize || !HasSignature(bytes)) return false;
  h.dateCreated = Get32(bytes, 4);
  h.modCounter = Get32(bytes, 8);
  h.activeMsgs = Get32(bytes, 12);
  h.passwordCrc = Get32(bytes, 16);
  h.baseMsgNum = Get32(bytes, 20);
  return true;
}

// The header is passed by value, so filling in subfieldLen leaves the caller's copy as it was.
std::string EncodeMessage(MessageHeader h, const std::vector<Subfield>& subfields) {
  std::string fields;
  for (const Subfield& f : subfields) {
    Put16(fields, f.id);
    Put16(fields, 0);
    Put32(fields, static_cast<uint32_t>(f.data.size()));
    fields += f.data;
  }
  h.subfieldLen = static_cast<uint32_t>(fields.size());
  std::string out(kSignature, 4);
  Put16(out, 1);  // revision
  Put16(out, 0);
  // The order is the layout on disk and must match the list in DecodeMessageHeader. With 8 bytes
  // before them, the 17 numbers make 8 + 17 * 4 = 76 bytes.
  for (uint32_t v : {h.subfieldLen, h.timesRead, h.msgIdCrc, h.replyCrc, h.replyTo, h.reply1st,
                     h.replyNext, h.dateWritten, h.dateReceived, h.dateProcessed, h.messageNumber,
                     h.attribute, h.attribute2, h.txtOffset, h.txtLen, h.passwordCrc, h.cost}) {
    Put32(out, v);
  }
  return out + fields;
}

bool DecodeMessageHeader(const std::string& bytes, MessageHeader& h) {
  // Bytes after the header are allowed and ignored. On false, `h` is left unchanged.
  if (bytes.size() < kMessageHeaderSize || !HasSignature(bytes)) return false;
  uint32_t* fields[] = {&h.subfieldLen,  &h.timesRead,     &h.msgIdCrc,      &h.replyCrc,
                        &h.replyTo,      &h.reply1st,      &h.replyNext,     &h.dateWritten,
                        &h.dateReceived, &h.dateProcessed, &h.messageNumber, &h.attribute,
                        &h.attribute2,   &h.txtOffset,     &h.txtLen,        &h.passwordCrc,
                        &h.cost};
  // Skips the signature and the two 16-bit words after it.
  size_t at = 8;
  for (uint32_t* f : fields) {
    *f = Get32(bytes, at);
    at += 4;
  }
  return true;
}

bool DecodeSubfields(const std::string& bytes, std::vector<Subfield>& out) {
  out.clear();
  size_t at = 0;
  while (at < bytes.size()) {
    // `at` never passes the end, so the subtraction cannot wrap. Fewer than 8 bytes left cannot
    // hold an id and a length.
    if (bytes.size() - at < 8) return false;
    uint16_t id = Get16(bytes, at);
    uint32_t len = Get32(bytes, at + 4);
    at += 8;
    // Compares the length with what is left instead of adding it to `at`, so a huge value cannot
    // overflow. Subfields decoded before this point stay in `out`.
    if (len > bytes.size() - at) return false;
    out.push_back({id, bytes.substr(at, len)});
    at += len;
  }
  return true;
}

std::string EncodeIndexRecord(const IndexRecord& r) {
  std::string out;
  Put32(out, r.toCrc);
  Put32(out, r.hdrOffset);
  return out;
}

// The caller must pass at least 8 bytes, as no size is checked here.
IndexRecord DecodeIndexRecord(const std::string& bytes) {
  return {Get32(bytes, 0), Get32(bytes, 4)};
}

}  // namespace jam
