// The "/A" start argument: the uploads of this run go to the file area it
// names, in place of MOVEDIR and ULAREA of the configuration.
#include <cstdint>
#include <optional>
#include <string>

#include "config/file_area.h"
#include "config/startup_config_steps.h"
#include "core/check_config.h"
#include "core/debug_log.h"

namespace {

// The area number after "/A": its leading decimal digits. None when the
// argument does not begin with "/A", has no digits, or names no 16-bit area.
std::optional<int16_t> AreaOfArgument(const std::string& argument) {
  if (argument.rfind("/A", 0) != 0) return std::nullopt;
  long area = 0;
  size_t at = 2;
  for (; at < argument.size() && argument[at] >= '0' && argument[at] <= '9'; ++at) {
    area = area * 10 + (argument[at] - '0');
    if (area > INT16_MAX) return std::nullopt;
  }
  if (at == 2) return std::nullopt;
  return static_cast<int16_t>(area);
}

}  // namespace

void ApplyDirectoryOverride(int argc, char** argv) {
  if (argc < 2 || argv[1] == nullptr) return;
  std::optional<int16_t> area = AreaOfArgument(argv[1]);
  FileAreaRecord record;
  if (!area || ReadFileArea(*area, record) != 1) return;
  // A drive's root ("F:\") already ends in its backslash.
  std::string directory = record.Directory();
  checkConfig.moveDir =
      directory.empty() || directory.back() != '\\' ? directory + "\\" : directory;
  checkConfig.ulArea = *area;
  DebugLogF("Directory Override    = %d", *area);
}
