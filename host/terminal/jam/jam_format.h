// The JAM message base's on-disk records: the base header at the start of
// .JHR, the message header with its subfields, the .JDX index record, and
// JAM's CRC. All numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jam {

constexpr size_t kBaseHeaderSize = 1024;
constexpr size_t kMessageHeaderSize = 76;
constexpr size_t kIndexRecordSize = 8;
constexpr uint32_t kNone = 0xFFFFFFFF;  // CRC of a field that is absent

// Message attribute bits.
enum : uint32_t {
  kAttrLocal = 0x1,
  kAttrPrivate = 0x4,
  kAttrTypeLocal = 0x800000,
  kAttrDeleted = 0x80000000,
};

// Subfield ids.
enum : uint16_t {
  kOrigAddress = 0,
  kDestAddress = 1,
  kSenderName = 2,
  kReceiverName = 3,
  kMsgId = 4,
  kSubject = 6,
  kPid = 7,
  kTzUtc = 2004,
};

struct BaseHeader {
  uint32_t dateCreated = 0;
  uint32_t modCounter = 0;
  uint32_t activeMsgs = 0;
  uint32_t passwordCrc = kNone;
  uint32_t baseMsgNum = 1;
};

struct Subfield {
  uint16_t id = 0;
  std::string data;
};

struct MessageHeader {
  uint32_t subfieldLen = 0;
  uint32_t timesRead = 0;
  uint32_t msgIdCrc = kNone;
  uint32_t replyCrc = kNone;
  uint32_t replyTo = 0;
  uint32_t reply1st = 0;
  uint32_t replyNext = 0;
  uint32_t dateWritten = 0;
  uint32_t dateReceived = 0;
  uint32_t dateProcessed = 0;
  uint32_t messageNumber = 0;
  uint32_t attribute = 0;
  uint32_t attribute2 = 0;
  uint32_t txtOffset = 0;
  uint32_t txtLen = 0;
  uint32_t passwordCrc = kNone;
  uint32_t cost = 0;
};

struct IndexRecord {
  uint32_t toCrc = kNone;
  uint32_t hdrOffset = kNone;  // kNone: no message under this number
};

// CRC-32 (polynomial 0xEDB88320, start 0xFFFFFFFF, no final inversion) of the
// text in lower case, as JAM keeps the receiver's name and the MSGID.
uint32_t Crc(const std::string& text);

std::string EncodeBaseHeader(const BaseHeader& h);
bool DecodeBaseHeader(const std::string& bytes, BaseHeader& h);  // false: not "JAM\0"

// The 76-byte header followed by the subfields; subfieldLen is filled in.
std::string EncodeMessage(MessageHeader h, const std::vector<Subfield>& subfields);
bool DecodeMessageHeader(const std::string& bytes, MessageHeader& h);
// False when the subfields run past the end of the bytes.
bool DecodeSubfields(const std::string& bytes, std::vector<Subfield>& out);

std::string EncodeIndexRecord(const IndexRecord& r);
IndexRecord DecodeIndexRecord(const std::string& bytes);

}  // namespace jam
