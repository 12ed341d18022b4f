// UPSIEVE.CFG as the module reads it, for setup and check: the module's
// shared object is loaded and its own reader run on the settings' home
// directory for one node, with a silent host behind it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace dos {
class Machine;
}

struct ModuleConfig {
  bool refused = false;                             // a run would end at the file
  std::map<std::string, std::string> values;        // ULDIR, TESTDIR, ... as the module took them
  std::vector<std::vector<std::string>> protocols;  // key, name, command
  std::vector<std::vector<std::string>> packers;    // ext, pack, unpack, pack and unpack parameters
  std::vector<std::string> notes;                   // what a run would log about the file
  std::string shown;                                // what a caller would have seen

  std::string Value(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  }
};

// Loads `modulePath` and reads UPSIEVE.CFG in the current DOS directory of
// `machine` (the home directory), as node `node` whose system directory is
// `systemDir`. False with a reason when the module cannot be used.
bool ReadModuleConfig(const std::string& modulePath, dos::Machine& machine, int node,
                      const std::string& systemDir, ModuleConfig& out, std::string& error);
