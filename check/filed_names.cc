// The filed-name test, the list of names filed in this run, and fresh names
// for new archives. Fresh names carry the node number, so nodes sharing one
// MOVEDIR never pick the same one.
#include "check/filed_names.h"

#include <algorithm>

#include "check/current_check.h"
#include "core/check_config.h"
#include "core/run_state.h"
#include "dos/dos.h"
#include "filebase/file_index.h"

bool FiledNameTaken(const std::string& filedName) {
  const std::vector<std::string>& filed = runState.filedNames;
  if (std::find(filed.begin(), filed.end(), filedName) != filed.end()) return true;
  if (dos::KindOf(dos::Current(), checkConfig.moveDir + filedName) != dos::EntryKind::kMissing)
    return true;
  return IsInFileIndex(filedName);
}

void NoteFiled(const std::string& filedName) { runState.filedNames.push_back(filedName); }

std::string FreshArchiveBase(const std::string& extension) {
  std::string prefix = "~S" + NodeText().substr(0, 3) + "_";
  size_t digits = 8 - prefix.size();
  size_t most = 1;
  for (size_t i = 0; i < digits; ++i) most *= 10;
  for (size_t n = 0; n < most; ++n) {
    std::string number = std::to_string(n);
    std::string base = prefix + std::string(digits - number.size(), '0') + number;
    std::string path = checkConfig.moveDir + base;
    if (dos::KindOf(dos::Current(), path) == dos::EntryKind::kMissing &&
        dos::KindOf(dos::Current(), path + extension) == dos::EntryKind::kMissing)
      return path;
  }
  return {};
}
