// File and directory utilities shared by the module: the home directory,
// directory changes with their debug lines, and emptying a directory.
// Everything goes through the DOS layer.
#include "core/file_utils.h"

#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/module_state.h"
#include "dos/dos.h"

void SetHomeDir() {
  std::string current;
  dos::Current().GetCurrentDir(0, current);
  homeDir = "\\" + current;
}

int ChangeDir(const std::string& path) {
  if (dos::Current().ChangeDir(path) != dos::kErrNone) {
    if (checkConfig.debug) DebugLogF("change dir failed     : %s", path.c_str());
    return 1;
  }
  if (checkConfig.debug) DebugLogF("change dir successfull: %s", path.c_str());
  return 0;
}

void MakeDir(const std::string& path) {
  if (checkConfig.debug) DebugLogF("creating directory    : %s", path.c_str());
  dos::Current().MakeDir(path);
}

void RemoveDir(const std::string& path) { dos::Current().RemoveDir(path); }

void DeleteAllFiles(const std::string& directory) {
  // An empty name would make the pattern "\*.*", the root of the current
  // drive: never empty a directory nobody named.
  if (directory.empty()) return;
  std::string prefix = directory.back() == '\\' ? directory : directory + "\\";
  dos::Search search;
  dos::FindData found;
  for (bool more = search.First(prefix + "*.*", 0, found); more; more = search.Next(found)) {
    dos::Current().Delete(prefix + found.name);
  }
}

int DeleteFile(const std::string& path) {
  return dos::Current().Delete(path) == dos::kErrNone ? 0 : -1;
}
