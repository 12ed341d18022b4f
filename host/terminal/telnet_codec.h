// The caller's byte stream on a telnet connection (RFC 854, 855): commands
// and option talk taken out of the data, answered by the option rules of RFC
// 1143 so that no negotiation loops, subnegotiations skipped (the window size
// of RFC 1073 and the terminal type of RFC 1091 kept), IAC IAC turned into
// the data byte 0xFF, and 0xFF doubled on the way out. The key input and the
// transfer relay both decode through it; on a connection that is not telnet
// every byte is data. For keys, CR NUL and CR LF are one Enter and a NUL is
// no key; for a transfer every data byte goes through as it came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace telnet {
enum Command : uint8_t {
  kSe = 240,
  kNop = 241,
  kSb = 250,
  kWill = 251,
  kWont = 252,
  kDo = 253,
  kDont = 254,
  kIac = 255,
};
enum Option : uint8_t {
  kBinary = 0,
  kEcho = 1,
  kSuppressGoAhead = 3,
  kTerminalType = 24,
  kWindowSize = 31,
};
}  // namespace telnet

class TelnetCodec {
 public:
  explicit TelnetCodec(bool telnet) : telnet_(telnet) {}

  bool telnet() const { return telnet_; }
  // Queues the offers made at connect: WILL ECHO, WILL SUPPRESS-GO-AHEAD,
  // BINARY both ways, and asks for SUPPRESS-GO-AHEAD, the window size and
  // the terminal type.
  void Offer();

  // Data bytes of `size` bytes from the caller, appended to `data`; answers
  // to his commands are appended to replies(). A command split over two
  // calls is taken up where the first ended.
  void DecodeKeys(const uint8_t* bytes, size_t size, std::string& data);
  void DecodeBinary(const uint8_t* bytes, size_t size, std::string& data);

  // What is to be sent to the caller for the option talk; the sender takes
  // it away (and clears it) as it sends.
  std::string& replies() { return replies_; }

  // Data for the caller: on telnet every 0xFF doubled.
  void Encode(const uint8_t* bytes, size_t size, std::string& out) const;

  // Whether an option is on for this side (WILL agreed) or the caller's (DO
  // agreed).
  bool LocalOn(uint8_t option) const { return local_[option] == kYes; }
  bool RemoteOn(uint8_t option) const { return remote_[option] == kYes; }
  // The caller's window (0 when he did not say) and terminal type.
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& terminalType() const { return terminalType_; }

  // A subnegotiation longer than this is skipped without being kept.
  static constexpr size_t kMaxSubnegotiation = 64;
  // Answers beyond this, not taken away by a caller who reads nothing, are
  // dropped: a flood of requests cannot grow the host's memory.
  static constexpr size_t kMaxReplies = 4096;

 private:
  enum State : uint8_t { kNo, kYes, kWantNo, kWantYes };
  enum Parse : uint8_t { kData, kCommand, kVerb, kSub, kSubIac };

  void Decode(const uint8_t* bytes, size_t size, std::string& data, bool keys);
  // One byte outside the data: true when it was taken by the command parser.
  bool Command(uint8_t c);
  void Negotiate(uint8_t verb, uint8_t option);
  void Ask(uint8_t verb, uint8_t option);
  void Send(uint8_t verb, uint8_t option);
  void EndSubnegotiation();
  static bool LocalWanted(uint8_t option);
  static bool RemoteWanted(uint8_t option);

  bool telnet_;
  Parse parse_ = kData;
  uint8_t verb_ = 0;
  bool afterCr_ = false;
  State local_[256] = {};
  State remote_[256] = {};
  std::string sub_;  // the subnegotiation being read, option byte first
  bool subTooLong_ = false;
  std::string replies_;
  int width_ = 0, height_ = 0;
  std::string terminalType_;
};
