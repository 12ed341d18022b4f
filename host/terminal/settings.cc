// Reading bbshost's TOML settings; see settings.h.
#include "host/terminal/settings.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

namespace {

// The line of the value an error is about, 0 when there is none (a key that
// is missing): LoadSettings puts it in front of the reason.
int errorLine = 0;

// Call this before returning false for a value that exists; without it the reason would carry no
// line number.
void At(const toml::node& node) { errorLine = static_cast<int>(node.source().begin.line); }

// Gives drive letters and program names one spelling. The cast is needed because toupper is
// undefined for negative char values.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// An absent key is no error and leaves `out` as it was, so the caller's default stands; a key of
// another type fails. `section` serves only the wording of the reason.
bool ReadString(const toml::table& table, const char* key, std::string& out, std::string& error,
                const char* section) {
  const toml::node* node = table.get(key);
  if (!node) return true;
  if (auto value = node->value<std::string>()) {
    out = *value;
    return true;
  }
  At(*node);
  error = std::string("[") + section + "] " + key + " must be a text";
  return false;
}

bool ReadDrives(const toml::table& root, Settings& settings, std::string& error) {
  const toml::table* drives = root["drives"].as_table();
  // as_table gives null both when the section is missing and when drives is not a table. There is
  // no single value to point at, so the reason goes out without a line.
  if (!drives || drives->empty()) {
    error = "[drives] maps no drive letter";
    return false;
  }
  for (auto&& [key, node] : *drives) {
    std::string letter = Upper(std::string(key.str()));
    auto dir = node.value<std::string>();
    // The length is tested first: "c" has become 'C' and passes, while "CD" and "1" are refused,
    // as is a letter whose value is not a text.
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z' || !dir) {
      At(node);
      error = "[drives] " + std::string(key.str()) + " must be a drive letter with a directory";
      return false;
    }
    settings.drives.emplace_back(letter[0], *dir);
  }
  return true;
}

// An entry is either a plain text, which is the command, or a table with `command` and an optional
// `dos`. The whole section may be missing.
bool ReadPrograms(const toml::table& root, Settings& settings, std::string& error) {
  const toml::table* programs = root["programs"].as_table();
  if (!programs) return true;
  for (auto&& [key, node] : *programs) {
    std::string name = Upper(std::string(key.str()));
    ProgramEntry entry;
    if (auto command = node.value<std::string>()) {
      entry.command = *command;
    } else if (const toml::table* t = node.as_table()) {
      entry.command = (*t)["command"].value_or(std::string());
      entry.dos = (*t)["dos"].value_or(false);
    }
    // Catches every way to end up without a command: an empty text, a value that is neither text
    // nor table, or a table whose command is missing or not a text.
    if (entry.command.empty()) {
      At(node);
      error = "[programs] " + std::string(key.str()) + " names no command";
      return false;
    }
    // Stored under the upper-case name, so a key written `edit` is found only as EDIT.
    settings.programs[name] = entry;
  }
  return true;
}

bool ReadMessages(const toml::table& root, Settings& settings, std::string& error) {
  const toml::table* messages = root["messages"].as_table();
  if (!messages) return true;
  for (auto&& [key, node] : *messages) {
    std::string number(key.str());
    auto base = node.value<std::string>();
    char* end = nullptr;
    long area = std::strtol(number.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "12a" leaves `end` at the 'a' and is
    // refused. "40000" parses but lies above 32767, and a number too large for long comes back as
    // LONG_MAX and fails the same test.
    if (number.empty() || *end != '\0' || area < 1 || area > 32767 || !base) {
      At(node);
      error = "[messages] " + number + " must be an area number with a message base";
      return false;
    }
    settings.messages[static_cast<int>(area)] = *base;
  }
  return true;
}

bool ReadTerminal(const toml::table& root, Settings& settings, std::string& error) {
  const toml::table* terminal = root["terminal"].as_table();
  if (!terminal) return true;
  // Records that the key is there, whatever it says: even charset = "cp437" keeps ApplyRunDefaults
  // from switching a local caller to UTF-8.
  settings.charsetNamed = terminal->get("charset") != nullptr;
  // When absent, language is not touched, so that ApplyRunDefaults can still fill an empty one
  // from the module's name.
  if (const toml::node* language = terminal->get("language")) {
    auto value = language->value<std::string>();
    if (!value || (*value != "en" && *value != "de")) {
      At(*language);
      error = "[terminal] language must be \"en\" or \"de\"";
      return false;
    }
    settings.language = *value;
  }
  std::string charset = (*terminal)["charset"].value_or(std::string("cp437"));
  if (charset == "utf8" || charset == "utf-8" || charset == "UTF-8")
    settings.utf8 = true;
  else if (charset != "cp437") {
    // The pointer cannot be null here: a missing key would have given "cp437" above and never
    // reached this branch.
    At(*terminal->get("charset"));
    error = "[terminal] charset must be \"cp437\" or \"utf8\"";
    return false;
  }
  std::string telnet = (*terminal)["telnet"].value_or(std::string("auto"));
  if (telnet == "auto")
    settings.telnet = Settings::Telnet::kAuto;
  else if (telnet == "on")
    settings.telnet = Settings::Telnet::kOn;
  else if (telnet == "off")
    settings.telnet = Settings::Telnet::kOff;
  else {
    // As with charset, only a key that is present can differ from the default "auto", so get finds
    // it.
    At(*terminal->get("telnet"));
    error = "[terminal] telnet must be \"auto\", \"on\" or \"off\"";
    return false;
  }
  if (const toml::node* node = terminal->get("colors")) {
    const toml::array* colors = node->as_array();
    if (!colors || colors->size() != 7) {
      At(*node);
      error = "[terminal] colors must list seven PC attributes";
      return false;
    }
    for (size_t i = 0; i < 7; ++i) {
      auto value = (*colors)[i].value<int64_t>();
      // The value is checked while still 64 bits wide; the cast to uint8_t below would turn 256
      // into 0 unnoticed.
      if (!value || *value < 0 || *value > 255) {
        At((*colors)[i]);
        error = "[terminal] colors must list seven PC attributes";
        return false;
      }
      // The list's first colour goes to index 1 and its seventh to index 7; index 0 is not set
      // from the file.
      settings.textColors[i + 1] = static_cast<uint8_t>(*value);
    }
  }
  return true;
}

bool ReadLogin(const toml::table& root, Settings& settings, std::string& error) {
  const toml::table* login = root["login"].as_table();
  if (!login) return true;
  if (const toml::node* node = login->get("new_users")) {
    auto value = node->value<bool>();
    if (!value) {
      At(*node);
      error = "[login] new_users must be true or false";
      return false;
    }
    settings.login.newUsers = *value;
  }
  // Both keys share one range and one check. The pairs must have the same type for the loop to
  // compile, so a field added here must be an int like these two.
  for (auto [key, field] : {std::pair{"new_user_level", &settings.login.newUserLevel},
                            std::pair{"new_user_minutes", &settings.login.newUserMinutes}}) {
    const toml::node* node = login->get(key);
    if (!node) continue;
    auto value = node->value<int64_t>();
    if (!value || *value < 0 || *value > 65535) {
      At(*node);
      error = std::string("[login] ") + key + " must be a whole number from 0 to 65535";
      return false;
    }
    *field = static_cast<int>(*value);
  }
  if (const toml::node* node = login->get("seconds")) {
    auto value = node->value<int64_t>();
    // Unlike the two numbers above, 0 is refused here; the range starts at 1.
    if (!value || *value < 1 || *value > 3600) {
      At(*node);
      error = "[login] seconds must be a whole number from 1 to 3600";
      return false;
    }
    settings.login.seconds = static_cast<int>(*value);
  }
  return true;
}

// A whole number in `low`..`high` at `path`, left as it is when absent.
bool ReadNumber(const toml::table& root, const char* path, long low, long high, int& out,
                std::string& error) {
  // The path is section and key joined by a dot; a missing section and a missing key both give
  // null and count as absent.
  const toml::node* node = root.at_path(path).node();
  if (!node) return true;
  auto value = node->value<int64_t>();
  if (!value || *value < low || *value > high) {
    At(*node);
    std::string name = path;
    // Splits the path for the message: "nodes.first" becomes "[nodes] first". The path must
    // therefore hold a dot.
    size_t dot = name.find('.');
    error = "[" + name.substr(0, dot) + "] " + name.substr(dot + 1) +
            " must be a whole number of " + std::to_string(low) +
            (high == INT_MAX ? " or more" : " to " + std::to_string(high));
    return false;
  }
  out = static_cast<int>(*value);
  return true;
}

bool ReadCallLimits(const toml::table& root, Settings& settings, std::string& error) {
  // The upper bound is 2147483 seconds, so the value still fits an int when multiplied by 1000.
  return ReadNumber(root, "limits.idle_seconds", 0, INT_MAX / 1000, settings.idleSeconds, error) &&
         ReadNumber(root, "limits.transfer_idle_seconds", 0, INT_MAX / 1000,
                    settings.transferIdleSeconds, error);
}

bool ReadNodes(const toml::table& root, Settings& settings, std::string& error) {
  if (!ReadNumber(root, "nodes.first", 1, 65535, settings.firstNode, error) ||
      !ReadNumber(root, "nodes.last", 1, 65535, settings.lastNode, error))
    return false;
  // With first = 5 and no last, the range becomes 5 to 5. Otherwise the old lastNode would stay
  // and could lie below the new first.
  if (root.at_path("nodes.first").node() && !root.at_path("nodes.last").node())
    settings.lastNode = settings.firstNode;
  if (settings.lastNode < settings.firstNode) {
    At(*root.at_path("nodes.last").node());
    error = "[nodes] last must not be below first";
    return false;
  }
  return true;
}

}  // namespace

namespace {

// A whole number of 0 or more, at most `most`, into `field`.
bool ReadCount(const toml::table& root, const char* key, int64_t most, uint64_t& field,
               std::string& error) {
  const toml::node* node = root.at_path(std::string("limits.") + key).node();
  if (!node) return true;
  // Read as signed so that a negative number is seen and refused; cast straight to uint64_t, -1
  // would become an enormous limit.
  auto value = node->value<int64_t>();
  if (!value || *value < 0 || *value > most) {
    At(*node);
    error = std::string("[limits] ") + key + " must be a whole number of 0 or more";
    return false;
  }
  field = static_cast<uint64_t>(*value);
  return true;
}

bool ReadLimits(const toml::table& root, Settings& settings, std::string& error) {
  // The locals start from the present settings, converted to the file's units, so a key that is
  // absent writes back what was there. They are 64 bits wide because ReadCount fills a uint64_t;
  // their upper bounds make the narrowing casts below fit.
  uint64_t seconds = static_cast<uint64_t>(settings.programSeconds);
  uint64_t memoryMb = settings.limits.memoryBytes >> 20;
  uint64_t depth = static_cast<uint64_t>(settings.limits.unpackedDepth);
  ProgramLimits& limits = settings.limits;
  // The bounds also protect the arithmetic below: 2^40 megabytes shifted left by 20 is 2^60 bytes,
  // and half of INT64_MAX plus an eighth of itself still fits 64 bits.
  if (!ReadCount(root, "program_seconds", INT_MAX, seconds, error) ||
      !ReadCount(root, "program_memory_mb", int64_t{1} << 40, memoryMb, error) ||
      !ReadCount(root, "unpacked_bytes", INT64_MAX / 2, limits.unpackedBytes, error) ||
      !ReadCount(root, "unpacked_files", INT64_MAX, limits.unpackedEntries, error) ||
      !ReadCount(root, "unpacked_depth", INT_MAX, depth, error))
    return false;
  settings.programSeconds = static_cast<int>(seconds);
  limits.memoryBytes = memoryMb << 20;
  limits.unpackedDepth = static_cast<int>(depth);
  // A repacked archive of incompressible files is a little larger than they are.
  limits.fileBytes = limits.unpackedBytes + limits.unpackedBytes / 8;
  return true;
}

}  // namespace

// Gives 4 GiB of memory, 1 GiB unpacked and 1207959552 bytes for a file, which is 1 GiB plus an
// eighth. ReadLimits derives fileBytes by the same formula, so change both together.
ProgramLimits DefaultProgramLimits() {
  ProgramLimits limits;
  limits.memoryBytes = uint64_t{4096} << 20;
  limits.unpackedBytes = uint64_t{1} << 30;
  limits.unpackedEntries = 10000;
  limits.unpackedDepth = 64;
  limits.fileBytes = limits.unpackedBytes + limits.unpackedBytes / 8;
  return limits;
}

namespace {

// Stops at the first fault, so one reason is reported per run. Values are written as they are
// read, which means settings may be partly filled when this returns false.
bool ReadSettings(const toml::table& root, Settings& settings, std::string& error) {
  if (!ReadDrives(root, settings, error)) return false;
  const toml::table empty;
  const toml::table* host = root["host"].as_table();
  // An absent [host] is read as an empty one, so the lookups below need no null check and the test
  // for home and system reports the lack.
  if (!host) host = &empty;
  for (auto [key, field] :
       {std::pair{"home", &settings.home}, std::pair{"system", &settings.system},
        std::pair{"sysop", &settings.sysop}, std::pair{"text", &settings.text},
        std::pair{"users", &settings.users}, std::pair{"log", &settings.log}}) {
    if (!ReadString(*host, key, *field, error, "host")) return false;
  }
  // Tested after the loop because ReadString accepts absent keys; these two have no default made
  // up for them here.
  if (settings.home.empty() || settings.system.empty()) {
    error = "[host] home and system must name DOS directories";
    return false;
  }
  if (settings.sysop.size() > 35) {
    error = "[host] sysop is longer than 35 characters";
    return false;
  }
  // Needs system to be known already: with system C:\BBS the text directory becomes C:\BBS\TEXT.
  if (settings.text.empty()) settings.text = settings.system + "\\TEXT";
  if (const toml::node* factor = host->get("pause_factor")) {
    auto value = factor->value<double>();
    // nan or inf would make every pause endless.
    if (!value || !std::isfinite(*value) || *value < 0) {
      At(*factor);
      error = "[host] pause_factor must be a number of 0 or more";
      return false;
    }
    settings.pauseFactor = *value;
  }
  if (!ReadLimits(root, settings, error)) return false;
  return ReadCallLimits(root, settings, error) && ReadNodes(root, settings, error) &&
         ReadMessages(root, settings, error) && ReadPrograms(root, settings, error) &&
         ReadTerminal(root, settings, error) && ReadLogin(root, settings, error);
}

}  // namespace

// Every reason names the file and, where a value is at fault, its line:
// "bbshost.toml:12: [host] pause_factor must be a number of 0 or more".
bool LoadSettings(const std::string& path, Settings& settings, std::string& error) {
  toml::table root;
  try {
    root = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    error = path + ":";
    // A line of 0 means the error has no place in the text, and the number is then left out.
    if (e.source().begin.line) error += std::to_string(e.source().begin.line) + ":";
    error += " " + std::string(e.description());
    return false;
  }
  // The variable outlives the call, so without this a missing key could be reported with the line
  // of an earlier load's fault.
  errorLine = 0;
  if (ReadSettings(root, settings, error)) return true;
  error = path + ":" + (errorLine ? std::to_string(errorLine) + ":" : "") + " " + error;
  return false;
}

namespace {

// The sections and their keys; a section whose keys are names of the sysop's
// own (drives, message areas, programs) has none listed.
const std::map<std::string, std::vector<std::string>>& KnownKeys() {
  // Keep this in step with the readers above: a key they read but that is not listed here would be
  // reported as unknown. The map is built once, so iterators from separate calls can be compared.
  static const std::map<std::string, std::vector<std::string>> known = {
      {"drives", {}},
      {"messages", {}},
      {"programs", {}},
      {"host", {"home", "system", "sysop", "text", "users", "log", "pause_factor"}},
      {"terminal", {"charset", "colors", "telnet", "language"}},
      {"limits",
       {"program_seconds", "transfer_idle_seconds", "idle_seconds", "program_memory_mb",
        "unpacked_bytes", "unpacked_files", "unpacked_depth"}},
      {"nodes", {"first", "last"}},
      {"login", {"new_users", "new_user_level", "new_user_minutes", "seconds"}},
  };
  return known;
}

std::string LineOf(const toml::node& node) { return std::to_string(node.source().begin.line); }

}  // namespace

// Gives entries such as "7: [login] second" and judges names only, not values. A file that cannot
// be parsed gives an empty list; LoadSettings is the one that reports why.
std::vector<std::string> UnknownSettingsKeys(const std::string& path) {
  std::vector<std::string> unknown;
  toml::table root;
  try {
    root = toml::parse_file(path);
  } catch (const toml::parse_error&) {
    return unknown;
  }
  for (auto&& [section, node] : root) {
    std::string name(section.str());
    auto it = KnownKeys().find(name);
    const toml::table* table = node.as_table();
    // A known name that is not a table is listed too, as is a key written above the first section,
    // for example a lone sysop = "x".
    if (it == KnownKeys().end() || !table) {
      unknown.push_back(LineOf(node) + ": [" + name + "]");
      continue;
    }
    // An empty list stands for a section whose keys are free, so nothing in it can be unknown.
    if (it->second.empty()) continue;
    for (auto&& [key, value] : *table) {
      std::string keyName(key.str());
      if (std::find(it->second.begin(), it->second.end(), keyName) == it->second.end())
        unknown.push_back(LineOf(value) + ": [" + name + "] " + keyName);
    }
  }
  return unknown;
}
