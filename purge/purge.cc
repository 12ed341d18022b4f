// The searches of PURG_SIV: find and delete one file, find one subdirectory.
#include "purge/purge.h"

#include <cstdio>

std::string homeDir;
std::string currDir;
bool VERBOSE = false;
bool PROBOARD = false;
bool PROMPT = true;
dos::FindData finfo;

int get_file_attrib(const std::string& filename) {
  uint8_t attrib = 0;
  if (dos::Current().GetAttributes(filename, attrib) != dos::kErrNone) return -1;
  return attrib;
}

int FileExist(const std::string& pathname) {
  dos::Search search;
  // Hidden and system files and directories are not found: they stay.
  if (!search.First(pathname + "*.*", dos::kAttrArchive, finfo)) return 0;
  std::string path = pathname + finfo.name;
  if (VERBOSE) std::printf("Kill   %s\n", path.c_str());
  dos::Machine& machine = dos::Current();
  if (machine.Delete(path) == dos::kErrNone) return 1;
  int attrib = get_file_attrib(path);
  if (attrib >= 0 && (attrib & dos::kAttrReadOnly) &&
      machine.SetAttributes(path, 0) == dos::kErrNone && machine.Delete(path) == dos::kErrNone) {
    return 1;
  }
  // Reporting it deleted would make the caller find it again forever.
  std::printf("Can't kill %s\n", path.c_str());
  return kUndeletable;
}

int DirExist(const std::string& pathname) {
  dos::Search search;
  // "*." finds the entries without an extension: a directory named OLD.DIR is
  // never entered, and neither is one with any attribute beside the directory
  // bit. Files without an extension are found too; the search goes on past
  // them, so that a README beside a subdirectory does not end the run.
  for (bool found = search.First(pathname + "*.", dos::kAttrDirectory, finfo); found;
       found = search.Next(finfo)) {
    if (finfo.attrib == dos::kAttrDirectory && finfo.name[0] != '.') return 1;
  }
  return 0;
}

void DoNothing() {}
