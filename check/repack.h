// The stages that turn the unpacked upload into the archive that is filed:
// unwanted files out, the include file in, the repack into DEFAULTEXT inside
// MOVEDIR with the banner comment.
#pragma once

#include "check/filing_record.h"

// Deletes the KILLFILE entries from TESTDIR, then PROBOARD.LOG from the
// current directory.
void KillListedFiles();
// Copies INCLUDEFILE into TESTDIR under its own name: 0 copied, 1 include
// file not opened, 2 target not created.
int CopyIncludeFile();
enum class Repack { kDone, kFailed, kNameTaken };
// Packs TESTDIR with the packer of DEFAULTEXT into a fresh archive in
// MOVEDIR and moves it to the filed name, never over an existing file; draws
// the row 17 bar. kFailed is handled as a failed repack; kNameTaken (the
// filed name appeared meanwhile) leaves the caller to refuse a duplicate.
// The banner comment is set on the packed archive there, then the record is
// marked packed before the archive is moved, so that the next run can tell
// this upload's archive from another node's of the same name.
Repack RepackUpload(FilingRecord& record);
// Its two halves: the pack program and the banner (kDone: the archive is in
// the pack directory), then the archive's flush with the "packed" mark and
// its move to the filed name, which calls no program.
Repack PackUpload(FilingRecord& record);
Repack NameRepackedUpload(FilingRecord& record);
// Shows the SIV__PA screen and sets RejectRepackFailed.
void HandleRepackFailed();
// A received file that cannot be filed: renamed into BADDIR when that lies on
// the receive directory's drive, so that it is not lost. False when it stays.
bool MoveUnfiledToBadDir();
// Puts the BANNER text into `archive` as its comment, with the banner tool of
// DEFAULTEXT; its failure is not noticed. The repack calls it on the packed
// archive in the pack directory, before the archive takes its filed name.
void AddBanner(const std::string& archive);
