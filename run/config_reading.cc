// UpsieveReadConfig: the module's own reading of UPSIEVE.CFG, handed to the
// host item by item, so that a set-up or check of a node sees the file exactly
// as a run would, without a caller and without a run.
#include <string>

#include "config/config_file.h"
#include "core/check_config.h"
#include "core/file_utils.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "dos/dos.h"
#include "host/host.h"
#include "run/environment.h"

namespace {

// Calls `item` once per setting, then once per protocol, packer and note, so those keys can repeat
// or be absent. Some values are temporaries: the host must copy what it wants to keep after its
// callback returns.
void ReportSettings(ConfigItemFunction item, void* context) {
  const CheckConfig& c = checkConfig;
  auto put = [&](const char* key, const std::string& value) { item(context, key, value.c_str()); };
  put("VERSION", c.cfgVersion);
  put("ULDIR", c.ulDir);
  put("TESTDIR", c.testDir);
  put("MOVEDIR", c.moveDir);
  put("BADDIR", c.badDir);
  put("BANNER", c.banner);
  put("INCLUDEFILE", c.includeFile);
  put("SCANNER1", c.scanner1);
  put("SCAN1PARA", c.scan1Para);
  put("SCANNER2", c.scanner2);
  put("SCAN2PARA", c.scan2Para);
  put("MAXAGE", c.maxAgeText);
  put("DEFAULTEXT", c.defaultExt);
  put("ULAREA", std::to_string(c.ulArea));
  put("SYSOPAREA", std::to_string(c.sysopArea));
  put("USERAREA", std::to_string(c.userArea));
  // Fields are joined by tabs in a fixed order, for example "Z", "Zmodem" and "RZ -b *D" for one
  // protocol.
  for (const ProtocolDef& p : protocolTable)
    put("PROTOCOL", std::string(1, p.key) + "\t" + p.name + "\t" + p.command);
  for (const PackerDef& p : packerTable)
    put("PACKER", p.ext + "\t" + p.packProgram + "\t" + p.unpackProgram + "\t" + p.packParams +
                      "\t" + p.unpackParams);
  for (const std::string& note : moduleState.configNotes) put("NOTE", note);
}

}  // namespace

// C linkage and default visibility let a host find this by its plain name in the loaded module.
extern "C" __attribute__((visibility("default"))) int UpsieveReadConfig(HostServices* host,
                                                                        ConfigItemFunction item,
                                                                        void* context) {
  SetHost(host);
  // Without DOS services from the host, the current ones stay in use.
  if (host->dos) dos::SetCurrent(host->dos);
  ResetModuleState();
  try {
    ReadEnvironment();
    SetHomeDir();
    LoadConfig();
  } catch (const ModuleExit&) {
    // The version read so far is still reported, so the host has it even for a refused file.
    item(context, "VERSION", checkConfig.cfgVersion.c_str());
    return kConfigRefused;
  } catch (...) {
    return kConfigRefused;
  }
  try {
    // A callback that throws also gives kConfigRefused, though earlier items have already been
    // handed over; that result does not mean nothing was reported.
    ReportSettings(item, context);
  } catch (...) {
    return kConfigRefused;
  }
  return kConfigRead;
}
