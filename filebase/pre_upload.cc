// Taking one pre-entered name: the duplicate test, the description prompt,
// and the record appended to the node's SIV_DESC file.
#include "filebase/pre_upload.h"

#include "core/catalogue.h"
#include "core/debug_log.h"
#include "core/run_state.h"
#include "dos/dos.h"
#include "filebase/file_index.h"
#include "host/host.h"

namespace {

constexpr int kLineLength = 40;

std::string ReadDescriptionLine() {
  char line[kLineLength + 1] = {};
  HostInputLine(line, kLineLength, kInputText);
  HostPrintf("\n");
  return line;
}

void AppendPreDescRecord(const PreDescRecord& record) {
  const std::string path = PreDescPath();
  dos::File file;
  if (!file.Open(path, dos::File::kAppend, false) || !file.Write(EncodePreDescRecord(record))) {
    // The caller is asked for the description again when the file is checked.
    DebugLogF("cannot append to %s, description of %s not stored", path.c_str(),
              record.name.c_str());
  }
}

}  // namespace

std::string PreDescPath() {
  if (!runState.descFilePath.empty()) return runState.descFilePath;
  return std::string(HostSystem().directory) + "SIV_DESC." + NodeText();
}

int PreEnterFile(const std::string& name) {
  if (IsInFileIndex(name)) {
    HostPrintf("\x01%s %s\x07\n\n", name.c_str(), MSG_ALREADY_HERE);
    return 1;
  }
  PreDescRecord record;
  record.name = name;
  HostPrintf("\x07%s %s \x03%s \x07%s\n", MSG_ENTER_DESCRIPTION, MSG_FOR, name.c_str(),
             MSG_DIZ_CHOICE_1);
  HostPrintf("%s\n", MSG_DIZ_CHOICE_2);

  record.lines[0] = ReadDescriptionLine();
  if (record.lines[0].empty()) {
    HostPrintf("\n");
    return 0;
  }
  for (int i = 1; i < 4; ++i) {
    record.lines[i] = ReadDescriptionLine();
    if (record.lines[i].empty()) break;
    if (i == 3) HostPrintf("\n");
  }
  AppendPreDescRecord(record);
  HostPrintf("\n");
  return 0;
}
