// The telnet codec on any bytes from a caller: however the bytes are split
// over reads, the data and the answers are the same; the answers are well
// formed and bounded; no data byte comes from nowhere; and what is encoded
// for the caller decodes back to itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/terminal/telnet_codec.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using fuzz::Check;

struct Result {
  std::string data, replies;
};

// Decodes `bytes` in reads of the sizes `cuts` gives (cycled), keys or binary.
Result Decode(const uint8_t* bytes, size_t size, const uint8_t* cuts, size_t cutCount, bool keys) {
  TelnetCodec codec(true);
  Result result;
  size_t at = 0;
  for (size_t i = 0; at < size; ++i) {
    size_t step = cutCount ? cuts[i % cutCount] % 17 + 1 : size;
    if (step > size - at) step = size - at;
    if (keys)
      codec.DecodeKeys(bytes + at, step, result.data);
    else
      codec.DecodeBinary(bytes + at, step, result.data);
    Check(codec.replies().size() <= TelnetCodec::kMaxReplies, "answers stay bounded");
    result.replies += codec.replies();
    codec.replies().clear();
    at += step;
  }
  return result;
}

void CheckAnswers(const std::string& replies) {
  const std::string askTerminalType = "\xFF\xFA\x18\x01\xFF\xF0";
  for (size_t i = 0; i < replies.size();) {
    if (replies.compare(i, askTerminalType.size(), askTerminalType) == 0) {
      i += askTerminalType.size();
      continue;
    }
    Check(i + 3 <= replies.size(), "an answer is whole");
    Check(static_cast<uint8_t>(replies[i]) == telnet::kIac, "an answer starts with IAC");
    uint8_t verb = static_cast<uint8_t>(replies[i + 1]);
    Check(verb >= telnet::kWill && verb <= telnet::kDont, "an answer is WILL, WONT, DO or DONT");
    i += 3;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t cutCount = data[0] % 8;
  if (cutCount + 1 > size) return 0;
  const uint8_t* cuts = data + 1;
  const uint8_t* bytes = data + 1 + cutCount;
  size_t length = size - 1 - cutCount;

  for (bool keys : {true, false}) {
    Result whole = Decode(bytes, length, nullptr, 0, keys);
    Result split = Decode(bytes, length, cuts, cutCount, keys);
    Check(whole.data == split.data, "data does not depend on the reads");
    Check(whole.replies == split.replies, "answers do not depend on the reads");
    Check(whole.data.size() <= length, "no data byte from nowhere");
    CheckAnswers(whole.replies);
    if (keys) Check(whole.data.find('\0') == std::string::npos, "a NUL is no key");
  }

  TelnetCodec sender(true);
  std::string encoded;
  sender.Encode(bytes, length, encoded);
  Result back = Decode(reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size(), cuts,
                       cutCount, false);
  Check(back.data == std::string(reinterpret_cast<const char*>(bytes), length),
        "encoded data decodes to itself");
  Check(back.replies.empty(), "encoded data holds no commands");
  return 0;
}
