// DOOR.SYS and DORINFOn.DEF as any bytes, under their own names and under a
// name that leaves the choice to the content: the readers either refuse the
// file with a one-line reason naming it or give a caller bbshost can serve.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/terminal/drop_file_choice.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/temp_file.h"

namespace {

using fuzz::Check;
using fuzz::Printable;

void ReadAs(const fuzz::TempFile& file, const uint8_t* data, size_t size) {
  DropFile drop;
  std::string error;
  const std::string& path = file.Write(data, size);
  if (!ReadAnyDropFile(path, drop, error)) {
    Check(error.find(path) != std::string::npos, "a refusal names the file");
    Check(error.find('\n') == std::string::npos, "the reason is one line");
    return;
  }
  Check(error.empty(), "no reason given for a good drop file");
  Check(drop.commType >= 0 && drop.commType <= 2, "comm type 0 to 2");
  Check(drop.baudRate >= 0 && drop.baudRate <= INT32_MAX, "speed fits the host's 32 bits");
  Check(drop.node >= 1 && drop.node <= 65535, "node 1 to 65535");
  Check(!drop.realName.empty() && drop.realName.size() <= 35, "name of 1 to 35 characters");
  Check(!drop.alias.empty() && drop.alias.size() <= 35, "alias of 1 to 35 characters");
  Check(Printable(drop.realName) && Printable(drop.alias), "names hold no control bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::TempFile door("DOOR.SYS");
  static const fuzz::TempFile info("DORINFO3.DEF");
  static const fuzz::TempFile other("CALLER.DAT");
  ReadAs(door, data, size);
  ReadAs(info, data, size);
  ReadAs(other, data, size);
  return 0;
}
