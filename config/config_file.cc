// LoadConfig: reads "UPSIEVE.CFG" line by line and lets the first keyword that
// a line contains act on it. Keywords are tested in a fixed order as
// substrings of the upper-cased line, so "BANNER C:\TESTDIR\X" acts as TESTDIR.
#include "config/config_file.h"

#include <optional>
#include <vector>

#include "config/config_lines.h"
#include "config/definitions.h"
#include "config/list_block.h"
#include "core/catalogue.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "host/host.h"

namespace {

constexpr const char* kConfigName = "UPSIEVE.CFG";
// The bare name of the busy marker, deleted when the configuration is refused.
constexpr const char* kBareBusyMarker = "SIV_BUSY";

constexpr size_t kTextWidth = 79;

// The value of a line: after its first blank, with the blanks that follow that
// blank skipped, to the end of the line. None when the line has no blank.
std::optional<std::string> ValueOf(const std::string& text) {
  size_t blank = text.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  size_t start = text.find_first_not_of(kLeadingBlanks, blank);
  if (start == std::string::npos) return std::string();
  return text.substr(start);
}

void SetText(std::string& field, const std::optional<std::string>& value,
             size_t width = kTextWidth) {
  if (value) field = value->substr(0, width);
}

// A decimal number as the C run-time reads it: leading white space, a sign,
// digits up to the first other character; no digits give 0.
int16_t ReadNumber(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (value < 1000000) value = value * 10 + (text[at] - '0');
  }
  return static_cast<int16_t>(negative ? -value : value);
}

void SetNumber(int16_t& field, const std::optional<std::string>& value) {
  if (value) field = ReadNumber(*value);
}

// TESTDIR and ULDIR: one directory per node. The last character (the trailing
// backslash) goes, "." with the node and "\" come on. An empty value is taken
// as none, so that no directory ".N\" relative to wherever the run stands
// comes out of it.
void SetNodeDirectory(std::string& field, const std::optional<std::string>& value) {
  if (!value || value->empty()) return;
  std::string dir = value->substr(0, kTextWidth);
  dir.pop_back();
  field = dir + "." + NodeText() + "\\";
}

// MAXAGE: the text as written and its packed date. A date that no packed DOS
// date can hold gives no limit at all rather than one that rejects every
// upload (or none).
void SetMaxAge(const std::optional<std::string>& value) {
  if (!value || value->empty()) return;
  checkConfig.maxAgeText = value->substr(0, 12);
  if (IsPackableDate(checkConfig.maxAgeText)) {
    checkConfig.maxAge = ParseDosDate(checkConfig.maxAgeText);
  } else {
    checkConfig.maxAge = 0;
    AddConfigNote("MAXAGE " + checkConfig.maxAgeText + " ignored: not a date from 1980 to 2107");
  }
}

// Leaves the run: the home directory current, the bare busy marker deleted.
[[noreturn]] void LeaveForConfig() {
  ChangeDir(homeDir);
  DeleteFile(kBareBusyMarker);
  HostExit();
}

[[noreturn]] void RefuseVersion(ConfigLines& lines) {
  HostPrintf("\f");
  HostPrintf("\x07SysOp confused :-)), \x01%s\x07\n", MSG_WRONG_CFG_VERSION);
  HostPrintf("\n\n%s!! \n", MSG_INFORM_SYSOP);
  HostPrintf("\x07[\x03RETURN\x07] %s...", MSG_TO_CONTINUE);
  lines.Close();
  DeleteFile(kBareBusyMarker);
  HostWaitKey();
  HostExit();
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return UpperCase(a) == UpperCase(b);
}

// Acts on one line text. False when the file ended inside a block.
bool ApplyLine(ConfigLines& lines, const std::string& text) {
  const std::string upper = UpperCase(text);
  auto has = [&upper](const char* keyword) { return upper.find(keyword) != std::string::npos; };
  const std::optional<std::string> value = ValueOf(text);
  CheckConfig& c = checkConfig;

  if (has("MAXAGE")) {
    SetMaxAge(value);
  } else if (has("VERSION")) {
    SetText(c.cfgVersion, value, 8);
    if (!SameTextIgnoringCase(c.cfgVersion, kModuleVersion)) RefuseVersion(lines);
  } else if (has("TESTDIR")) {
    SetNodeDirectory(c.testDir, value);
  } else if (has("MOVEDIR")) {
    SetText(c.moveDir, value);
  } else if (has("BADDIR")) {
    SetText(c.badDir, value);
  } else if (has("ULDIR")) {
    SetNodeDirectory(c.ulDir, value);
  } else if (has("DLC")) {
    SetText(c.dlc, value, 7);
  } else if (has("REPLACEBLANK")) {
    if (value && !value->empty()) c.replaceBlank = (*value)[0];
  } else if (has("INCLUDEFILE")) {
    SetText(c.includeFile, value);
  } else if (has("SCANNER1")) {
    SetText(c.scanner1, value);
  } else if (has("SCAN1PARA")) {
    SetText(c.scan1Para, value);
  } else if (has("SCAN1VERS")) {
    SetText(c.scan1Vers, value, 29);
  } else if (has("SCANNER2")) {
    SetText(c.scanner2, value);
  } else if (has("SCAN2PARA")) {
    SetText(c.scan2Para, value);
  } else if (has("SCAN2VERS")) {
    SetText(c.scan2Vers, value, 29);
  } else if (has("BANNER")) {
    SetText(c.banner, value);
  } else if (has("KILLFILE")) {
    return ReadListBlock(lines, c.killFile, 20);
  } else if (has("DESCFILE")) {
    return ReadListBlock(lines, c.descFile, 5);
  } else if (upper == "UNWANTED") {
    return ReadListBlock(lines, c.unwanted, 40);
  } else if (upper == "UNCHECKED") {
    return ReadListBlock(lines, c.unchecked, 40);
  } else if (has("DEFAULTEXT")) {
    SetText(c.defaultExt, value, 4);
  } else if (has("PROTOCOL") && protocolTable.size() < kMaxProtocols) {
    return ReadProtocolBlock(lines);
  } else if (has("PACKER") && packerTable.size() < kMaxPackers) {
    return ReadPackerBlock(lines);
  } else if (has("ULAREA")) {
    SetNumber(c.ulArea, value);
  } else if (has("SYSOPAREA")) {
    SetNumber(c.sysopArea, value);
  } else if (has("USERAREA")) {
    SetNumber(c.userArea, value);
  } else if (has("ADDUPLOADERNAME")) {
    c.addUploader = 1;
  } else if (has("ADDUPLOADERALIAS")) {
    c.addUploader = 2;
  } else if (has("DEBUG")) {
    c.debug = true;
  } else if (has("CONTENTDUPES")) {
    c.contentDupes = true;
  }
  return true;
}

}  // namespace

void LoadConfig() {
  moduleState.configNotes.clear();
  ConfigLines lines;
  if (!lines.Open(kConfigName)) LeaveForConfig();
  std::string line;
  while (lines.Next(line)) {
    std::string text = LineText(line);
    if (text.empty()) continue;
    if (!ApplyLine(lines, text)) break;
  }
  // The pieces of an over-long line act as lines of their own: the sysop is
  // told, since a comment's tail may hold a keyword.
  if (lines.AnyLineCut()) {
    AddConfigNote("UPSIEVE.CFG: lines longer than 254 characters are read in pieces");
  }
  lines.Close();
}

void AddConfigNote(const std::string& text) { moduleState.configNotes.push_back(text); }

void WriteConfigNotes() {
  for (const std::string& note : moduleState.configNotes) DebugLog(note);
  moduleState.configNotes.clear();
}
