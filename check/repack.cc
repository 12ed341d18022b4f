// Unwanted files, include file, repack and banner. The repacked archive is the
// only copy of an accepted upload, so a repack counts as done only when the
// pack program ended with 0 and the archive is really there.
#include "check/repack.h"

#include <algorithm>

#include "check/bad_dir.h"
#include "check/check_result.h"
#include "check/current_check.h"
#include "check/pack_dir.h"
#include "check/step_sizes.h"
#include "config/definitions.h"
#include "core/background_work.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/module_state.h"
#include "core/path_names.h"
#include "core/status_screen.h"
#include "dos/dos.h"
#include "host/host.h"
#include "support/external.h"

void KillListedFiles() {
  for (const std::string& entry : checkConfig.killFile) {
    std::string path = checkConfig.testDir + entry;
    dos::Search search;
    dos::FindData found;
    if (search.First(path, 0, found)) DeleteFile(path);
  }
  DeleteFile("PROBOARD.LOG");
}

int CopyIncludeFile() {
  if (checkConfig.includeFile.empty()) return 1;
  dos::File source;
  if (!source.Open(checkConfig.includeFile, dos::File::kRead, false)) return 1;
  std::string target = checkConfig.testDir + FileNamePart(checkConfig.includeFile.c_str());
  dos::File copy;
  if (!copy.Open(target, dos::File::kWrite, false)) return 2;
  char block[4096];
  for (;;) {
    long count = source.Read(block, sizeof block);
    if (count <= 0) break;
    // A cut copy must not go into the archive as if it were the file.
    if (!copy.Write(block, static_cast<size_t>(count))) {
      copy.Close();
      DeleteFile(target);
      DebugLogF("include file not copied to %s", target.c_str());
      return 2;
    }
  }
  return 0;
}

bool MoveUnfiledToBadDir() {
  std::string source = checkConfig.ulDir + currentCheck.receivedName;
  const std::string& destination = checkConfig.badDir;
  if (source.empty() || destination.empty() || source[0] != destination[0]) return false;
  std::string storedAs;
  if (MoveToBadDir(source, currentCheck.receivedName, storedAs) != dos::kErrNone) return false;
  DebugLogF("%s moved to %s", currentCheck.receivedName.c_str(), checkConfig.badDir.c_str());
  return true;
}

void HandleRepackFailed() {
  HostShowScreen("SIV__PA");
  rejectReason = RejectRepackFailed;
}

namespace {

// A packer that fails on a full MOVEDIR (or at the file size limit) says
// only that it failed: a drive with less room than the upload took is named.
std::string FullDiskNote() {
  int64_t free = dos::Current().FreeSpace(checkConfig.moveDir + "FILES.BBS");
  if (free < 0 || free >= static_cast<int64_t>(currentCheck.size)) return {};
  return " (disk full: " + std::to_string(free) + " bytes free in " + checkConfig.moveDir + ")";
}

void RepackFailed(const std::string& why) {
  DebugLogF("repack of %s failed: %s", currentCheck.receivedName.c_str(), why.c_str());
  HandleRepackFailed();
  MoveUnfiledToBadDir();
  DrawStageBar(17, 0x7C);
}

}  // namespace

Repack PackUpload(FilingRecord& record) {
  const PackerDef* packer = nullptr;
  for (const PackerDef& candidate : packerTable) {
    if (checkConfig.debug) {
      DebugLogF("extension compare     : %s - %s", currentCheck.defaultExt.c_str(),
                candidate.ext.c_str());
    }
    if (candidate.ext == currentCheck.defaultExt) {
      packer = &candidate;
      break;
    }
  }
  if (packer == nullptr) {
    RepackFailed("no packer for " + currentCheck.defaultExt);
    return Repack::kFailed;
  }
  // A packer adds to an archive that exists; it writes into an empty directory.
  std::string packDir = PreparePackDir();
  if (packDir.empty()) {
    RepackFailed("no pack directory in " + checkConfig.moveDir);
    return Repack::kFailed;
  }
  std::string fresh = packDir + "UPLOAD";
  ChangeDir(homeDir);
  std::string parameters = packer->packParams;
  ReplaceFirst(parameters, "*a", fresh);
  int code = RunExternal(packer->packProgram, parameters);
  ChangeDir(homeDir);
  std::string packed = fresh + currentCheck.defaultExt;
  if (code != 0) {
    RemovePackDir();
    RepackFailed("exit code " + std::to_string(code) + FullDiskNote());
    return Repack::kFailed;
  }
  // The banner goes into the archive while it is still the node's own: the
  // packer rewrites it beside itself and renames the copy over it, and a
  // stop in that moment leaves nothing but the pack directory.
  if (DosFileExists(packed)) {
    AddBanner(packed);
    // The record's first write may have been the pack program's background
    // work.
    FinishBackgroundWork();
    MarkStepDone(record, kStepBanner);
  }
  return Repack::kDone;
}

Repack NameRepackedUpload(FilingRecord& record) {
  const std::string packed = PackedPathOf(record.filedName);
  const std::string archive = checkConfig.moveDir + record.filedName;
  if (!DosFileExists(packed)) {
    RemovePackDir();
    RepackFailed(packed + " missing");
    return Repack::kFailed;
  }
  // The archive's data, comment included, reach the disk before it takes its
  // name, so that no power loss leaves the name on an archive without them.
  // They are flushed together with the "packed" mark (and the record's first
  // write and its rename with it, and the sizes for a description the check
  // found): the disk may hold any of these without the
  // others, as the next run drops the pack directory, and the record with
  // it, until the archive has its name.
  dos::FlushGroup flushes(dos::Current());
  flushes.AddFile(packed, dos::FlushStart::kAtWait);
  MarkPackedAndDescribed(record, flushes);
  const std::vector<std::string> failed = flushes.Wait();
  NoteRecordFlushes(record, failed);
  if (std::find(failed.begin(), failed.end(), packed) != failed.end()) {
    RemovePackDir();
    RepackFailed(packed + " not flushed to the disk" + FullDiskNote());
    return Repack::kFailed;
  }
  // The rename never replaces: a file of the filed name that appeared
  // during the repack stays as it is.
  int renamed = dos::Current().Rename(packed, archive);
  // Kept for the next upload of the run once the archive has its name.
  if (renamed == dos::kErrNone)
    EmptyPackDir();
  else
    RemovePackDir();
  if (renamed != dos::kErrNone) {
    if (dos::KindOf(dos::Current(), archive) != dos::EntryKind::kMissing) {
      DebugLogF("%s appeared during the repack", archive.c_str());
      return Repack::kNameTaken;
    }
    RepackFailed("cannot name it " + archive);
    return Repack::kFailed;
  }
  if (dos::Current().FlushDirectoryOf(archive) != dos::kErrNone) {
    DeleteFile(archive);
    RepackFailed(archive + " not flushed to the disk");
    return Repack::kFailed;
  }
  DrawStageBar(17, 0x7A);
  return Repack::kDone;
}

Repack RepackUpload(FilingRecord& record) {
  Repack packed = PackUpload(record);
  return packed == Repack::kDone ? NameRepackedUpload(record) : packed;
}

void AddBanner(const std::string& archive) {
  const std::string& ext = currentCheck.defaultExt;
  if (std::string(".ZIP").find(ext) != std::string::npos) {
    RunExternal("PKZIP.EXE ", archive + " -z<" + checkConfig.banner);
  } else if (std::string(".ARJ").find(ext) != std::string::npos) {
    RunExternal("ARJ.EXE ", "c " + archive + " -z" + checkConfig.banner);
  }
}
