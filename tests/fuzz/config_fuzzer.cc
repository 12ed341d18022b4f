// UPSIEVE.CFG as any bytes: LoadConfig either reads it to its end or leaves
// through the exit service (wrong version), and every value it keeps fits its
// field.
#include "config/config_file.h"
#include "core/check_config.h"
#include "tests/fuzz/fuzz_setting.h"

namespace {

void CheckWidth(const std::string& text, size_t width, const char* what) {
  fuzz::Check(text.size() <= width, what);
}

// Reads the globals that LoadConfig fills, so it must run after a load and before the next
// FreshRun resets the module state.
void CheckLimits() {
  const CheckConfig& c = checkConfig;
  CheckWidth(c.maxAgeText, 12, "MAXAGE text within 12");
  CheckWidth(c.cfgVersion, 8, "VERSION within 8");
  for (const std::string* text : {&c.moveDir, &c.badDir, &c.includeFile, &c.scanner1, &c.scan1Para,
                                  &c.scanner2, &c.scan2Para, &c.banner}) {
    CheckWidth(*text, 79, "text value within 79");
  }
  // The node directories: 79 characters less the trailing one, ".1\".
  CheckWidth(c.testDir, 81, "TESTDIR within its field and the node suffix");
  // A full value of 79 loses its last character and gains three: 79 - 1 + 3 = 81. The suffix is
  // that short because FreshRun sets the node to "1"; a node of two digits would need 82.
  CheckWidth(c.ulDir, 81, "ULDIR within its field and the node suffix");
  CheckWidth(c.dlc, 7, "DLC within 7");
  CheckWidth(c.scan1Vers, 29, "SCAN1VERS within 29");
  CheckWidth(c.scan2Vers, 29, "SCAN2VERS within 29");
  CheckWidth(c.defaultExt, 4, "DEFAULTEXT within 4");
  struct List {
    const std::vector<std::string>* list;
    size_t capacity;
  };
  // Each list is paired with its own capacity, while the entry width of 20 is the same for all
  // four.
  for (const List& l : {List{&c.killFile, 20}, List{&c.descFile, 5}, List{&c.unwanted, 40},
                        List{&c.unchecked, 40}}) {
    fuzz::Check(l.list->size() <= l.capacity, "list within its capacity");
    for (const std::string& entry : *l.list) {
      CheckWidth(entry, 20, "list entry within 20");
      // The comparison with END is exact, so an entry such as "end" passes.
      fuzz::Check(!entry.empty() && entry != "END", "list entry neither empty nor END");
    }
  }
  fuzz::Check(protocolTable.size() <= kMaxProtocols, "protocols within 20");
  fuzz::Check(packerTable.size() <= kMaxPackers, "packers within 20");
  for (const PackerDef& p : packerTable) {
    CheckWidth(p.ext, 4, "packer extension within 4");
    CheckWidth(p.packProgram, 11, "pack program within 11");
    CheckWidth(p.unpackProgram, 11, "unpack program within 11");
    CheckWidth(p.unpackParams, 19, "unpack parameters within 19");
    CheckWidth(p.commentParams, 9, "comment parameters within 9");
  }
  for (const ProtocolDef& p : protocolTable) CheckWidth(p.name, 59, "protocol name within 59");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  scripted::Scenario& s = fuzz::FreshRun();
  s.WriteConfig(fuzz::Bytes(data, size));
  // Call gives false when LoadConfig leaves through ModuleExit. The limits are promised only for a
  // load that returned, so that case ends without a check.
  if (fuzz::Call([] { LoadConfig(); })) CheckLimits();
  return 0;
}
