// bbshost's settings as any bytes: the reader either refuses them with a
// one-line reason or gives settings bbshost can run with.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/terminal/settings.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/temp_file.h"

namespace {

using fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::TempFile file("bbshost.toml");
  Settings settings;
  std::string error;
  if (!LoadSettings(file.Write(data, size), settings, error)) {
    Check(!error.empty(), "a refusal says why");
    return 0;
  }
  Check(!settings.drives.empty(), "a drive is mapped");
  Check(!settings.home.empty() && !settings.system.empty(), "home and system named");
  Check(settings.sysop.size() <= 35, "sysop within 35");
  Check(std::isfinite(settings.pauseFactor) && settings.pauseFactor >= 0,
        "pauses of a finite length");
  Check(settings.programSeconds >= 0, "a time limit of 0 or more");
  for (const auto& [name, entry] : settings.programs) {
    Check(!entry.command.empty(), "a program has a command");
  }
  return 0;
}
