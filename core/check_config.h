// The loaded configuration: CheckConfig with the protocol and packer tables.
// Filled once per run by LoadConfig; fields are named after their keywords.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One PROTOCOL block.
struct ProtocolDef {
  char key = 0;         // selection key, upper case
  std::string name;     // shown in the menu, at most 59 characters
  std::string command;  // program and parameters, placeholders put in
  bool operator==(const ProtocolDef&) const = default;
};

// One PACKER block.
struct PackerDef {
  std::string ext;            // with its dot, ".ZIP"; at most 4 characters
  std::string packProgram;    // at most 11 characters
  std::string unpackProgram;  // at most 11 characters
  std::string packParams;     // lower case, "*a" left for the repack
  std::string unpackParams;   // at most 19 characters
  std::string commentParams;  // at most 9 characters
  bool operator==(const PackerDef&) const = default;
};

// Table capacities.
inline constexpr size_t kMaxProtocols = 20;
inline constexpr size_t kMaxPackers = 20;

struct CheckConfig {
  int32_t maxAge = 0;  // packed DOS date; 0 means no age limit
  std::string maxAgeText;
  std::string cfgVersion;
  std::string testDir;  // the node's test directory, ends in a backslash
  std::string moveDir;
  std::string badDir;
  std::string ulDir;  // the node's receive directory, ends in a backslash
  std::string dlc = "[00]";
  char replaceBlank = ' ';
  std::string includeFile;
  std::string scanner1, scan1Para, scan1Vers;
  std::string scanner2, scan2Para, scan2Vers;
  std::string banner;
  std::vector<std::string> killFile;   // capacity 20
  std::vector<std::string> descFile;   // capacity 5
  std::vector<std::string> unwanted;   // capacity 40
  std::vector<std::string> unchecked;  // capacity 40
  std::string defaultExt = ".ZIP";
  int16_t ulArea = 0;
  int16_t sysopArea = 0;
  int16_t userArea = 0;
  uint8_t addUploader = 0;  // 1 name, 2 alias
  bool debug = false;
  bool contentDupes = false;  // CONTENTDUPES: uploads are also compared by content
  bool operator==(const CheckConfig&) const = default;
};

// Members of the module state (core/module_state.h).
extern CheckConfig& checkConfig;
extern std::vector<ProtocolDef>& protocolTable;
extern std::vector<PackerDef>& packerTable;

// The module version that VERSION must name.
inline constexpr const char* kModuleVersion = "2.10";
