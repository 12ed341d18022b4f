// The PROTOCOL and PACKER block readers. A block fills its positions in a
// cycle (three for a protocol, seven for a packer); a blank or comment line
// starts the cycle again, "END" closes the block.
#include "config/definitions.h"

#include <cstdio>
#include <cstring>

#include "config/config_lines.h"
#include "core/check_config.h"
#include "core/run_state.h"
#include "host/host.h"

size_t ReplaceFirst(std::string& text, const std::string& placeholder, const std::string& value) {
  size_t at = text.find(placeholder);
  if (at == std::string::npos) return at;
  text.replace(at, placeholder.size(), value);
  return at + value.size();
}

namespace {

// Field widths (characters, terminator not counted).
constexpr size_t kNameWidth = 59;
constexpr size_t kExtWidth = 4;
constexpr size_t kProgramWidth = 11;
constexpr size_t kPackParamsWidth = 79;
constexpr size_t kUnpackParamsWidth = 19;
constexpr size_t kCommentParamsWidth = 9;

std::string Cut(const std::string& text, size_t width) { return text.substr(0, width); }

// A field that a placeholder made longer than its width is kept whole: a
// command line is never cut silently.
std::string CutUnlessGrown(const std::string& line, const std::string& filled, size_t width) {
  return filled.size() > line.size() ? filled : Cut(filled, width);
}

// The receive directory without its trailing backslash, as "*D" puts it in.
std::string ReceiveDirForCommand() {
  const std::string& dir = checkConfig.ulDir;
  return dir.empty() ? dir : dir.substr(0, dir.size() - 1);
}

std::string ProtocolCommand(std::string line) {
  char baud[24];
  std::snprintf(baud, sizeof baud, "%ld", static_cast<long>(HostBaudRate()));
  ReplaceFirst(line, "*P", runState.port.value_or(""));
  ReplaceFirst(line, "*B", baud);
  const UserRecord& user = HostUser();
  ReplaceFirst(line, "*U",
               CallerNameForCommand(std::string(user.name, strnlen(user.name, sizeof user.name))));
  ReplaceFirst(line, "*D", ReceiveDirForCommand());
  return line;
}

std::string PackParams(const std::string& line) {
  std::string params = line;
  ReplaceFirst(params, "*P", checkConfig.testDir);
  ReplaceFirst(params, "*F", "????????.???");
  return CutUnlessGrown(line, LowerCase(params), kPackParamsWidth);
}

}  // namespace

std::string CallerNameForCommand(const std::string& name) {
  std::string text = name;
  // The name must stay one word of the protocol's command line and must not
  // redirect its output, merge the words after it or pass itself as a switch:
  // every blank (not only the first) becomes "_", and so do the host program
  // runner's redirections and quotes, and a leading dash.
  for (char& c : text) {
    if (c == ' ' || c == '\t' || c == '<' || c == '>' || c == '|' || c == '"') c = '_';
  }
  if (!text.empty() && (text[0] == '-' || text[0] == '/')) text[0] = '_';
  return text;
}

bool ReadProtocolBlock(ConfigLines& lines) {
  ProtocolDef def;
  int position = 0;
  std::string line;
  while (lines.Next(line)) {
    std::string text = UpperCase(LineText(line));
    if (text.empty()) {
      position = 0;
      continue;
    }
    if (text == "END") {
      protocolTable.push_back(def);
      return true;
    }
    switch (position) {
      case 0:
        def.key = text[0];
        break;
      case 1:
        def.name = Cut(text, kNameWidth);
        break;
      case 2:
        def.command = ProtocolCommand(text);
        break;
    }
    position = (position + 1) % 3;
  }
  return false;
}

bool ReadPackerBlock(ConfigLines& lines) {
  PackerDef def;
  int position = 0;
  std::string line;
  while (lines.Next(line)) {
    std::string text = UpperCase(LineText(line));
    if (text.empty()) {
      if (position == 5) def.commentParams.clear();
      position = 0;
      continue;
    }
    if (text == "END") {
      packerTable.push_back(def);
      return true;
    }
    switch (position) {
      case 0:
        def.ext = Cut(text, kExtWidth);
        break;
      case 1:
        def.packProgram = Cut(text, kProgramWidth);
        break;
      case 2:
        def.unpackProgram = Cut(text, kProgramWidth);
        break;
      case 3:
        def.packParams = PackParams(text);
        break;
      case 4:
        def.unpackParams = Cut(text, kUnpackParamsWidth);
        break;
      case 5:
        def.commentParams = Cut(text, kCommentParamsWidth);
        break;
      default:
        break;  // a seventh line is dropped
    }
    position = (position + 1) % 7;
  }
  return false;
}
