// The telnet codec; see telnet_codec.h.
#include "host/terminal/telnet_codec.h"

#include <cstring>

using namespace telnet;

// Splits the caller's bytes into data and telnet commands with a small state machine, and keeps
// the on/off state of each option for both sides. Decode passes bytes to Command, which hands a
// finished option request to Negotiate and a finished subnegotiation to EndSubnegotiation; answers
// gather in replies_ for the sender to take. The parser's state lives in members, so a command may
// be cut anywhere between two calls. Offer belongs before the first decoding, so that the caller's
// agreements are recognised as answers. Encode is the way out and touches none of this state.
bool TelnetCodec::LocalWanted(uint8_t option) {
  return option == kBinary || option == kEcho || option == kSuppressGoAhead;
}

// Echo is missing here on purpose: the echoing is offered on our side, so a caller's WILL ECHO is
// answered DONT.
bool TelnetCodec::RemoteWanted(uint8_t option) {
  return option == kBinary || option == kSuppressGoAhead || option == kWindowSize ||
         option == kTerminalType;
}

void TelnetCodec::Offer() {
  if (!telnet_) return;
  for (uint8_t option : {kEcho, kSuppressGoAhead, kBinary}) Ask(kWill, option);
  for (uint8_t option : {kBinary, kSuppressGoAhead, kWindowSize, kTerminalType}) Ask(kDo, option);
}

void TelnetCodec::Send(uint8_t verb, uint8_t option) {
  // A command is queued whole or not at all, as a part of one would garble the stream: with 4093
  // bytes waiting it still fits, with 4094 it does not.
  if (replies_.size() + 3 > kMaxReplies) return;
  replies_ += static_cast<char>(kIac);
  replies_ += static_cast<char>(verb);
  replies_ += static_cast<char>(option);
}

// Asks for an option to be enabled (WILL for ours, DO for the caller's).
void TelnetCodec::Ask(uint8_t verb, uint8_t option) {
  State& state = verb == kWill ? local_[option] : remote_[option];
  // An option that is on or already asked for is not asked for again.
  if (state != kNo) return;
  state = kWantYes;
  Send(verb, option);
}

// RFC 1143: an answer is sent only when the state changes, so two sides that
// follow it never answer each other for ever.
void TelnetCodec::Negotiate(uint8_t verb, uint8_t option) {
  // WILL and WONT speak of the caller's side, DO and DONT of ours. The answer uses the opposite
  // pair: DO for an option we have off but want is answered WILL, and WILL for one we do not want
  // is answered DONT.
  bool remote = verb == kWill || verb == kWont;
  bool on = verb == kWill || verb == kDo;
  State& state = remote ? remote_[option] : local_[option];
  bool wanted = remote ? RemoteWanted(option) : LocalWanted(option);
  uint8_t yes = remote ? kDo : kWill, no = remote ? kDont : kWont;
  State before = state;
  if (on) {
    if (state == kNo) {
      if (wanted) {
        state = kYes;
        Send(yes, option);
      } else {
        Send(no, option);
      }
    } else if (state == kWantNo) {
      state = kNo;  // he answered our refusal with a yes: it stays off
    } else if (state == kWantYes) {
      // This is the yes to our own Ask, so it gets no answer.
      state = kYes;
    }
  } else {
    // Only an option that was on is confirmed as off; a second DONT finds kNo and is passed over
    // in silence.
    if (state == kYes) {
      state = kNo;
      Send(no, option);
    } else if (state == kWantNo || state == kWantYes) {
      state = kNo;
    }
  }
  // Comparing with the state before asks for the type once per switch to on, not at each repeated
  // WILL. The 1 is SEND in RFC 1091.
  if (remote && option == kTerminalType && before != kYes && state == kYes) {
    const char send[] = {static_cast<char>(kIac),          static_cast<char>(kSb),
                         static_cast<char>(kTerminalType), 1,
                         static_cast<char>(kIac),          static_cast<char>(kSe)};
    if (replies_.size() + sizeof send <= kMaxReplies) replies_.append(send, sizeof send);
  }
}

void TelnetCodec::EndSubnegotiation() {
  if (!subTooLong_ && !sub_.empty()) {
    auto byte = [this](size_t i) { return static_cast<uint8_t>(sub_[i]); };
    // The option byte and two 16-bit numbers, high byte first: 0x00 0x84 is a width of 132.
    // Doubled IACs were already made single by Command, so the size is always 5.
    if (byte(0) == kWindowSize && sub_.size() == 5) {
      width_ = byte(1) << 8 | byte(2);
      // The 0 is IS, the caller's answer to SEND; at least one character must follow it. A new
      // answer replaces the old one.
      height_ = byte(3) << 8 | byte(4);
    } else if (byte(0) == kTerminalType && sub_.size() > 2 && byte(1) == 0) {
      terminalType_.clear();
      for (size_t i = 2; i < sub_.size(); ++i) {
        // Only printable ASCII is kept, without spaces, as the caller can send any bytes here.
        if (byte(i) > 0x20 && byte(i) < 0x7F) terminalType_ += sub_[i];
      }
    }
  }
  // Cleared even when the content was skipped: SB does not clear the buffer, so the next
  // subnegotiation relies on finding it empty.
  sub_.clear();
  subTooLong_ = false;
}

// Returns false only when `c` is data for the caller of Command, true when it belonged to a
// command.
bool TelnetCodec::Command(uint8_t c) {
  switch (parse_) {
    case kData:
      if (c != kIac) return false;
      parse_ = kCommand;
      return true;
    case kCommand:
      if (c == kIac) {
        parse_ = kData;
        return false;  // IAC IAC: the data byte 0xFF
      }
      // The four verbs are consecutive, 251 to 254, so a range test finds them; the option byte
      // comes next.
      if (c >= kWill && c <= kDont) {
        verb_ = c;
        parse_ = kVerb;
      } else if (c == kSb) {
        parse_ = kSub;
      } else {
        parse_ = kData;  // NOP, GA, AYT, BRK, SE out of place...: nothing to do
      }
      return true;
    case kVerb:
      // Any byte value is a valid index here, as the state tables have 256 entries.
      Negotiate(verb_, c);
      parse_ = kData;
      return true;
    case kSub:
      if (c == kIac) {
        parse_ = kSubIac;
      } else if (sub_.size() < kMaxSubnegotiation) {
        sub_ += static_cast<char>(c);
      } else {
        subTooLong_ = true;
      }
      return true;
    case kSubIac:
      if (c == kIac) {
        parse_ = kSub;
        if (sub_.size() < kMaxSubnegotiation)
          sub_ += static_cast<char>(c);
        else
          subTooLong_ = true;
      } else if (c == kSe) {
        EndSubnegotiation();
        parse_ = kData;
      } else {
        // IAC and a command inside: the subnegotiation was never ended.
        sub_.clear();
        subTooLong_ = false;
        parse_ = kCommand;
        // `c` is read again as the byte after an IAC. It is not IAC itself, so this goes one level
        // deep; a WILL here goes on to wait for its option.
        return Command(c);
      }
      return true;
  }
  return false;
}

void TelnetCodec::Decode(const uint8_t* bytes, size_t size, std::string& data, bool keys) {
  for (size_t i = 0; i < size; ++i) {
    if (!keys && parse_ == kData) {
      // A transfer's data goes over in runs up to the next IAC.
      const void* found = telnet_ ? std::memchr(bytes + i, kIac, size - i) : nullptr;
      size_t end = found ? static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes) : size;
      data.append(reinterpret_cast<const char*>(bytes + i), end - i);
      i = end;
      // Without this the code below would read past the end; otherwise bytes[i] is the IAC that
      // ended the run.
      if (i == size) break;
    }
    uint8_t c = bytes[i];
    if (telnet_ && Command(c)) continue;
    if (!keys) {
      data += static_cast<char>(c);
      continue;
    }
    // The flag outlasts the call, so a CR and its LF may come in two reads. Command bytes never
    // get here, so one between CR and LF does not part them. Only the byte right after CR counts:
    // CR LF LF gives CR and one LF.
    bool afterCr = afterCr_;
    afterCr_ = c == '\r';
    if (c == '\0' || (afterCr && c == '\n')) continue;
    data += static_cast<char>(c);
  }
}

void TelnetCodec::DecodeKeys(const uint8_t* bytes, size_t size, std::string& data) {
  Decode(bytes, size, data, true);
}

void TelnetCodec::DecodeBinary(const uint8_t* bytes, size_t size, std::string& data) {
  // Forgets a CR typed before the transfer, so that it cannot swallow a line feed among the first
  // keys after it. The parser's state is kept, as a command may have begun in the keys.
  afterCr_ = false;
  Decode(bytes, size, data, false);
}

// For data only: commands from replies() must go out as they are, since doubling their IAC would
// turn them into data.
void TelnetCodec::Encode(const uint8_t* bytes, size_t size, std::string& out) const {
  if (!telnet_) {
    out.append(reinterpret_cast<const char*>(bytes), size);
    return;
  }
  const uint8_t* end = bytes + size;
  while (bytes < end) {
    const void* found = std::memchr(bytes, kIac, static_cast<size_t>(end - bytes));
    // The run includes the IAC it found, and one more is added after it: a 0xFF b goes out as a
    // 0xFF 0xFF b.
    const uint8_t* stop = found ? static_cast<const uint8_t*>(found) + 1 : end;
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(stop - bytes));
    if (found) out += static_cast<char>(kIac);
    bytes = stop;
  }
}
