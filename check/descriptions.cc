// Descriptions. The work file lives from its write (during the pack program)
// to the record that takes its lines in (or the upload's rejection); nothing
// of it carries over to the next upload.
#include "check/descriptions.h"

#include <algorithm>

#include "check/description_text.h"
#include "core/catalogue.h"
#include "core/check_config.h"
#include "core/check_state.h"
#include "core/file_utils.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "dos/dos.h"
#include "filebase/pre_upload.h"
#include "host/host.h"

namespace {

constexpr size_t kReadLimit = 255;  // a read gives at most 254 characters
constexpr int kBoxLines = 14;
constexpr size_t kBoxWidth = 35;
constexpr int kTypedLines = 4;
constexpr int kTypedWidth = 40;

std::string WorkDir() { return "DIZ__" + NodeText(); }

// The lines ExtractDescFile read, until WriteWorkFile writes them.
std::vector<std::string>& WorkFileLines() { return moduleState.check.descWorkLines; }
bool& WorkFilePending() { return moduleState.check.descWorkPending; }

// The first DESCFILE entry present in TESTDIR, empty when none is.
std::string FindDescFile() {
  for (const std::string& entry : checkConfig.descFile) {
    std::string path = checkConfig.testDir + entry;
    dos::Search search;
    dos::FindData found;
    if (search.First(path, 0, found)) return path;
  }
  return {};
}

}  // namespace

void ExtractDescFile() {
  descWorkFilePath.clear();
  WorkFileLines().clear();
  WorkFilePending() = false;
  std::string found = FindDescFile();
  if (found.empty()) return;
  dos::File source;
  // A description file that cannot be read leaves the description to the
  // next source.
  if (!source.Open(found, dos::File::kRead, false)) return;
  std::string raw(kDescriptionFileLimit, '\0');
  long got = source.Read(raw.data(), raw.size());
  raw.resize(got > 0 ? static_cast<size_t>(got) : 0);
  const std::string text = DescriptionText(raw);
  HostSetColor(0x78);
  int shown = 0;
  for (size_t at = 0; at < text.size();) {
    // As a line read of 255 gives it: at most 254 characters, line end included.
    size_t end = text.find('\n', at);
    size_t length =
        std::min(end == std::string::npos ? text.size() - at : end - at + 1, kReadLimit - 1);
    std::string line = text.substr(at, length);
    at += length;
    if (shown < kBoxLines) {
      std::string text = line.size() > kBoxWidth - 1 ? line.substr(0, kBoxWidth) : line;
      HostGotoXY(41, 6 + shown);
      HostPrintf("%s", text.c_str());
      ++shown;
    }
    WorkFileLines().push_back(line);
  }
  descWorkFilePath = WorkDir() + "\\DIZ.SIV";
  WorkFilePending() = true;
}

void WriteWorkFile() {
  if (!WorkFilePending()) return;
  WorkFilePending() = false;
  MakeDir(WorkDir());
  dos::File work;
  // A work file that cannot be made leaves the description to the next
  // source.
  if (!work.Open(descWorkFilePath, dos::File::kWrite, true)) {
    RemoveDir(WorkDir());
    descWorkFilePath.clear();
  } else {
    for (const std::string& line : WorkFileLines()) work.Write(line);
  }
  WorkFileLines().clear();
}

void DiscardWorkFile() {
  // Read but never written: nothing to delete.
  if (WorkFilePending()) {
    WorkFilePending() = false;
    WorkFileLines().clear();
    descWorkFilePath.clear();
  }
  if (descWorkFilePath.empty()) return;
  DeleteFile(descWorkFilePath);
  RemoveDir(WorkDir());
  descWorkFilePath.clear();
}

namespace {

bool ReadWorkFile(Description& description) {
  WriteWorkFile();
  dos::File work;
  if (!work.Open(descWorkFilePath, dos::File::kRead, true)) return false;
  description.source = DescSource::WorkFile;
  std::string line;
  while (work.ReadLine(line, kReadLimit)) description.lines.push_back(line);
  return true;
}

std::string ReadTypedLine() {
  char buffer[kTypedWidth + 1] = {};
  HostInputLine(buffer, kTypedWidth, kInputText);
  return DescriptionLine(buffer);
}

void TypeDescription(const std::string& filedName, Description& description) {
  description.source = DescSource::Typed;
  HostPrintf("\f");
  HostSetTextColor(7);
  HostPrintf("%s, %s\n\n", MSG_NO_DIZ, MSG_ENTER_DESCRIPTION);
  HostPrintf("\n");
  HostPrintf("%s %s ", MSG_ENTER_DESCRIPTION, MSG_FOR);
  HostSetTextColor(3);
  HostPrintf("%s ", filedName.c_str());
  HostSetTextColor(7);
  HostPrintf(". max. %s\n", MSG_FOUR_LINES);
  HostPrintf("%s\n", MSG_PRIVATE_HINT);
  HostPrintf("%s ", MSG_WITH_A);
  HostSetTextColor(6);
  HostPrintf("'/'\n");
  HostSetTextColor(7);
  HostPrintf("%s\n\n", MSG_FINISH_DESCRIPTION);

  std::string line = ReadTypedLine();
  while (line.empty()) {
    HostPrintf("\n");
    HostSetTextColor(1);
    HostPrintf("%s\n\n", MSG_ONE_LINE_MINIMUM);
    HostSetTextColor(7);
    line = ReadTypedLine();
  }
  description.isPrivate = line[0] == '/';
  description.lines.push_back(line);
  HostPrintf("\n");
  while (description.lines.size() < kTypedLines) {
    line = ReadTypedLine();
    HostPrintf("\n");
    if (line.empty()) break;
    description.lines.push_back(line);
  }
}

}  // namespace

std::optional<Description> FoundDescription(const std::string& filedName) {
  Description description;
  if (!descWorkFilePath.empty()) {
    bool read = ReadWorkFile(description);
    DiscardWorkFile();
    if (read) return description;
    description = Description{};
  }
  if (std::optional<PreDescRecord> record = FindPreDescription(runState.descFilePath, filedName)) {
    description.source = DescSource::PreEntered;
    description.lines.push_back(DescriptionLine(record->lines[0]));
    for (int i = 1; i < 4; ++i) {
      std::string line = DescriptionLine(record->lines[i]);
      if (!line.empty()) description.lines.push_back(line);
    }
    return description;
  }
  return std::nullopt;
}

Description TakeDescription(const std::string& filedName) {
  if (std::optional<Description> found = FoundDescription(filedName)) return *found;
  Description description;
  TypeDescription(filedName, description);
  return description;
}
