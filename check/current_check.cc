// The working values of the check of one received file.
#include "check/current_check.h"

#include <cctype>

#include "dos/dos.h"

namespace {

// The cast matters for bytes from 0x80 up: as negative char values they would be undefined input
// to toupper.
std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void BeginCheck(const std::string& receivedName, uint32_t size) {
  currentCheck = CurrentCheck{};
  currentCheck.receivedName = receivedName;
  currentCheck.size = size;
  // The extension keeps its dot: TEST.ZIP gives "TEST" and ".ZIP". Without a dot, substr(0, npos)
  // takes the whole name.
  size_t dot = receivedName.find('.');
  currentCheck.baseName = receivedName.substr(0, dot);
  currentCheck.extension = dot == std::string::npos ? "" : receivedName.substr(dot);
  currentCheck.packer.ext = "???";
  currentCheck.defaultExt = UpperCase(checkConfig.defaultExt);
}

// Needs currentCheck.unchecked, which the caller sets after BeginCheck.
std::string FiledName() {
  if (currentCheck.unchecked) return UpperCase(currentCheck.receivedName);
  return UpperCase(currentCheck.baseName) + currentCheck.defaultExt;
}

bool DosFileExists(const std::string& path) {
  dos::EntryKind kind = dos::KindOf(dos::Current(), path);
  return kind != dos::EntryKind::kMissing && kind != dos::EntryKind::kDirectory;
}
