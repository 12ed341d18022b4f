// The telnet codec: what the caller's bytes decode to and what is answered,
// the same however the bytes are split over reads, and bounded memory for a
// caller who floods or never ends a subnegotiation.
#include "host/terminal/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct Decoded {
  std::string data, replies;
};

// The codec after its offers were taken away, as after connect.
TelnetCodec Connected() {
  TelnetCodec codec(true);
  codec.Offer();
  codec.replies().clear();
  return codec;
}

Decoded DecodeIn(TelnetCodec& codec, const std::string& in, bool keys, size_t split = 0) {
  Decoded out;
  auto feed = [&](const std::string& part) {
    if (keys)
      codec.DecodeKeys(Bytes(part), part.size(), out.data);
    else
      codec.DecodeBinary(Bytes(part), part.size(), out.data);
  };
  if (split == 0) {
    feed(in);
  } else {
    feed(in.substr(0, split));
    feed(in.substr(split));
  }
  out.replies = codec.replies();
  codec.replies().clear();
  return out;
}

TEST(TelnetCodec, OffersEchoSuppressGoAheadAndBinaryAtConnect) {
  TelnetCodec codec(true);
  codec.Offer();
  EXPECT_EQ(codec.replies(),
            "\xFF\xFB\x01"
            "\xFF\xFB\x03"
            "\xFF\xFB\x00"
            "\xFF\xFD\x00"
            "\xFF\xFD\x03"
            "\xFF\xFD\x1F"
            "\xFF\xFD\x18"s);
  TelnetCodec raw(false);
  raw.Offer();
  EXPECT_EQ(raw.replies(), "");
}

// Each case runs on a codec that has just made its offers; the answers are
// those RFC 1143 gives.
TEST(TelnetCodec, DecodesAndAnswers) {
  struct Case {
    const char* what;
    std::string in;
    bool keys;
    std::string data, replies;
  } cases[] = {
      {"plain keys", "abc", true, "abc", ""},
      {"CR LF and CR NUL are one Enter", "a\r\nb\r\0c\r\r"s, true, "a\rb\rc\r\r", ""},
      {"a NUL is no key", "\0\0x\0"s, true, "x", ""},
      {"IAC IAC is the data byte",
       "a\xFF\xFF"
       "b",
       true,
       "a\xFF"
       "b",
       ""},
      {"a transfer keeps CR LF, NUL and 0xFF", "\r\n\0\xFF\xFF\r\0"s, false, "\r\n\0\xFF\r\0"s, ""},
      {"NOP, GA and AYT are skipped", "a\xFF\xF1\xFF\xF9\xFF\xF6z", true, "az", ""},
      {"agreement to our offers is not answered", "\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x00x"s, true,
       "x", ""},
      {"an unknown option is refused", "\xFF\xFD\x05\xFF\xFB\x05", true, "",
       "\xFF\xFC\x05\xFF\xFE\x05"},
      {"the caller may not echo", "\xFF\xFB\x01", true, "", "\xFF\xFE\x01"},
      {"DONT ECHO on an agreed echo is answered WONT once", "\xFF\xFD\x01\xFF\xFE\x01\xFF\xFE\x01",
       true, "", "\xFF\xFC\x01"},
      {"a refused offer stays off", "\xFF\xFC\x01\xFF\xFC\x01", true, "", ""},
      {"the terminal type is asked for once agreed", "\xFF\xFB\x18", true, "",
       "\xFF\xFA\x18\x01\xFF\xF0"},
      {"a subnegotiation is no data",
       "a\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0"
       "b"s,
       true, "ab", ""},
      {"IAC and a command inside a subnegotiation end it", "\xFF\xFA\x18zz\xFF\xFB\x05q", true, "q",
       "\xFF\xFE\x05"},
      {"a line feed after CR in a transfer is data", "\r\n", false, "\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TelnetCodec codec = Connected();
    Decoded whole = DecodeIn(codec, c.in, c.keys);
    EXPECT_EQ(whole.data, c.data);
    EXPECT_EQ(whole.replies, c.replies);
    // The same at every split of the input over two reads.
    for (size_t split = 1; split < c.in.size(); ++split) {
      SCOPED_TRACE(split);
      TelnetCodec again = Connected();
      Decoded parts = DecodeIn(again, c.in, c.keys, split);
      EXPECT_EQ(parts.data, c.data);
      EXPECT_EQ(parts.replies, c.replies);
    }
  }
}

TEST(TelnetCodec, KeepsWindowSizeAndTerminalType) {
  TelnetCodec codec = Connected();
  DecodeIn(codec,
           "\xFF\xFB\x1F\xFF\xFA\x1F\x00\x84\x00\x2B\xFF\xF0"
           "\xFF\xFB\x18\xFF\xFA\x18\x00XTERM-256\x1B"
           "COLOR\xFF\xF0"s,
           true);
  EXPECT_TRUE(codec.RemoteOn(telnet::kWindowSize));
  EXPECT_EQ(codec.width(), 132);
  EXPECT_EQ(codec.height(), 43);
  EXPECT_EQ(codec.terminalType(), "XTERM-256COLOR");  // no control bytes kept
}

TEST(TelnetCodec, WithoutTelnetEveryByteIsData) {
  TelnetCodec codec(false);
  std::string data;
  const std::string in = "\xFF\xFD\x01\xFF\xFF"s;
  codec.DecodeBinary(Bytes(in), in.size(), data);
  EXPECT_EQ(data, in);
  std::string out;
  codec.Encode(Bytes(in), in.size(), out);
  EXPECT_EQ(out, in);
}

TEST(TelnetCodec, EncodesEveryByteValueAndDecodesItBack) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  all += std::string(1000, '\xFF');
  TelnetCodec codec(true);
  std::string sent;
  codec.Encode(Bytes(all), all.size(), sent);
  EXPECT_EQ(sent.size(), all.size() + 1001);
  for (size_t split : {size_t{0}, size_t{256}, size_t{257}, sent.size() - 1}) {
    TelnetCodec peer(true);
    EXPECT_EQ(DecodeIn(peer, sent, false, split).data, all);
  }
}

// Hostile callers: memory stays bounded however much they send, and the
// codec still reads the data that follows.
TEST(TelnetCodec, StaysBoundedUnderFloods) {
  TelnetCodec codec = Connected();
  std::string data;
  std::string flood;
  for (int i = 0; i < 100000; ++i) flood += i % 2 ? "\xFF\xFE\x01" : "\xFF\xFD\x01";
  codec.DecodeKeys(Bytes(flood), flood.size(), data);
  EXPECT_EQ(data, "");
  EXPECT_LE(codec.replies().size(), TelnetCodec::kMaxReplies);

  // A subnegotiation that never ends: nothing of it is data or kept.
  std::string endless = "\xFF\xFA\x18" + std::string(1 << 20, 'x');
  codec.DecodeKeys(Bytes(endless), endless.size(), data);
  EXPECT_EQ(data, "");
  const std::string after = "\xFF\xF0ok";
  codec.DecodeKeys(Bytes(after), after.size(), data);
  EXPECT_EQ(data, "ok");

  std::string nuls(1 << 20, '\0');
  codec.DecodeKeys(Bytes(nuls), nuls.size(), data);
  EXPECT_EQ(data, "ok");
}

}  // namespace
