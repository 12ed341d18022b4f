// DOOR32.SYS as any bytes: the reader either refuses it with a reason or
// gives a caller that bbshost can serve.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/terminal/drop_file.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/temp_file.h"

namespace {

using fuzz::Check;
using fuzz::Printable;

}  // namespace

// The reader's return value decides what is checked. After a refusal only the reason counts, one
// line and not empty, and drop is not looked at. After a success the reason must be empty and
// every field below in range, so a caller delivered together with a reason aborts as well.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so one temporary file serves the whole process and each input is written to it anew.
  static const fuzz::TempFile file("DOOR32.SYS");
  DropFile drop;
  std::string error;
  if (!ReadDropFile(file.Write(data, size), drop, error)) {
    Check(!error.empty(), "a refusal says why");
    Check(error.find('\n') == std::string::npos, "the reason is one line");
    return 0;
  }
  Check(error.empty(), "no reason given for a good drop file");
  Check(drop.commType >= 0 && drop.commType <= 2, "comm type 0 to 2");
  Check(drop.baudRate >= 0 && drop.baudRate <= INT32_MAX, "speed fits the host's 32 bits");
  Check(drop.node >= 1 && drop.node <= 65535, "node 1 to 65535");
  Check(!drop.realName.empty() && drop.realName.size() <= 35, "name of 1 to 35 characters");
  Check(!drop.alias.empty() && drop.alias.size() <= 35, "alias of 1 to 35 characters");
  Check(Printable(drop.realName) && Printable(drop.alias), "names hold no control bytes");
  return 0;
}
