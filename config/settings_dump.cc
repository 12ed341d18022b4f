// The DEBUG detail lines of start-up: the settings dump after the directory
// override, and the maximum age and busy marker path once the run mode is known.
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

#include "config/startup_config_steps.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/module_state.h"
#include "core/run_state.h"

namespace {

// The pointer belongs to the string inside the optional and is good only while that stays
// unchanged. A value that is set but empty prints as nothing, not as "(not set)".
const char* Shown(const std::optional<std::string>& value) {
  return value ? value->c_str() : "(not set)";
}

// The memory still available, as a 32-bit number: the free physical memory.
long FreeMemory() {
  // sysconf gives -1 for a value it cannot tell; that is shown as 0.
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages < 0 || pageSize <= 0) return 0;
  // Dividing first keeps the product from overflowing where long has 32 bits. With pages of 4096
  // bytes the cap applies from 524288 pages on.
  if (pages > INT32_MAX / pageSize) return INT32_MAX;
  return pages * pageSize;
}

void WritePacker(int index, const PackerDef& packer) {
  DebugLogF("Packer Extension %02d   = %s", index, packer.ext.c_str());
  DebugLogF("Pack Command          = %s", packer.packProgram.c_str());
  DebugLogF("Unpack Command        = %s", packer.unpackProgram.c_str());
  DebugLogF("Pack Parameter        = %s", packer.packParams.c_str());
  DebugLogF("Unpack Parameter      = %s", packer.unpackParams.c_str());
  DebugLogF("Add Comment Para      = %s", packer.commentParams.c_str());
}

}  // namespace

// Prints the settings as they stand at the call: once ApplyDirectoryOverride has taken an area,
// the MOVE line shows that area's directory and not the configured MOVEDIR.
void WriteSettingsDump() {
  if (!checkConfig.debug) return;
  const CheckConfig& c = checkConfig;
  DebugLog("DEBUG MODE            = enabled");
  DebugLogF("Environment  PBPORT   = %s", Shown(runState.port));
  DebugLogF("Environment  PBNODE   = %s", Shown(runState.node));
  DebugLogF("Environment  PROBOARD = %s", Shown(runState.hostDir));
  DebugLogF("Environment  DSZLOG   = %s", Shown(runState.protocolLog));
  DebugLogF("Environment  CEXYZLOG = %s", Shown(runState.protocolLog2));
  DebugLogF("Home Directory        = %s", homeDir.c_str());
  DebugLogF("UPLOAD Directory      = %s", c.ulDir.c_str());
  DebugLogF("MOVE Directory        = %s", c.moveDir.c_str());
  DebugLogF("BAD Directory         = %s", c.badDir.c_str());
  DebugLogF("TEMP Directory        = %s", c.testDir.c_str());
  DebugLogF("free memory           = %ld", FreeMemory());
  // Packers are numbered from 0 in table order, so the first is "00"; an empty table adds no
  // lines.
  for (size_t i = 0; i < packerTable.size(); ++i) WritePacker(static_cast<int>(i), packerTable[i]);
  DebugLogF("Scanner 1 Programm    = %s", c.scanner1.c_str());
  DebugLogF("Scanner 1 Parameter   = %s", c.scan1Para.c_str());
  DebugLogF("Scanner 1 Version     = %s", c.scan1Vers.c_str());
  DebugLogF("Scanner 2 Programm    = %s", c.scanner2.c_str());
  DebugLogF("Scanner 2 Parameter   = %s", c.scan2Para.c_str());
  DebugLogF("Scanner 2 Version     = %s", c.scan2Vers.c_str());
}

void WriteStartupDetailLines() {
  if (!checkConfig.debug) return;
  // The date appears as written and as its packed number, cut to the 16 bits of a DOS date:
  // 01.01.90 gives 10 * 512 + 1 * 32 + 1 = 5153. An ignored MAXAGE keeps its text here beside a 0.
  DebugLogF("maximum age           = %s %u", checkConfig.maxAgeText.c_str(),
            static_cast<unsigned>(checkConfig.maxAge & 0xFFFF));
  DebugLogF("Semaphore             = %s", runState.busyMarkerPath.c_str());
}
