// The filed-name test and the list of names filed in this run.
#include "check/filed_names.h"

#include <algorithm>

#include "core/check_config.h"
#include "core/run_state.h"
#include "dos/dos.h"
#include "filebase/file_index.h"

bool FiledNameTaken(const std::string& filedName, bool inIndexAsked) {
  const std::vector<std::string>& filed = runState.filedNames;
  if (std::find(filed.begin(), filed.end(), filedName) != filed.end()) return true;
  if (dos::KindOf(dos::Current(), checkConfig.moveDir + filedName) != dos::EntryKind::kMissing)
    return true;
  return !inIndexAsked && IsInFileIndex(filedName);
}

void NoteFiled(const std::string& filedName) { runState.filedNames.push_back(filedName); }
