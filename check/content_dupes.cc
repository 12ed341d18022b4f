// Duplicates by content; see content_dupes.h. The description files, the
// KILLFILE names and the include file do not count: a filed archive holds
// the BBS's include file and perhaps a description the upload lacked, and
// the unwanted files are not filed at all.
#include "check/content_dupes.h"

#include "check/current_check.h"
#include "content/fingerprint_file.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/path_names.h"
#include "filebase/file_index.h"

namespace {

std::vector<std::string> LeftOutNames() {
  std::vector<std::string> names = checkConfig.descFile;
  names.insert(names.end(), checkConfig.killFile.begin(), checkConfig.killFile.end());
  if (!checkConfig.includeFile.empty()) {
    std::string include = FileNamePart(checkConfig.includeFile.c_str());
    for (char& c : include) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    names.push_back(include);
  }
  return names;
}

}  // namespace

bool IsContentDuplicate() {
  if (!checkConfig.contentDupes) return false;
  currentCheck.fingerprint = FingerprintTree(checkConfig.testDir, LeftOutNames());
  if (!currentCheck.fingerprint) {
    DebugLogF("no content fingerprint: %s", currentCheck.receivedName.c_str());
    return false;
  }
  if (checkConfig.debug) {
    DebugLogF("content fingerprint   : %s", currentCheck.fingerprint->Hex().c_str());
  }
  FingerprintRecord filed;
  if (!FindFingerprint(FingerprintIndexPath(), *currentCheck.fingerprint, filed)) return false;
  DebugLogF("content dupe          : %s holds the content of %s in area %d",
            currentCheck.receivedName.c_str(), filed.name.c_str(), filed.area);
  return true;
}
