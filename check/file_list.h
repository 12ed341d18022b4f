// The entry of a filed upload in FILES.BBS, or FILES.PVT for a private upload.
#pragma once

#include <string>

#include "check/descriptions.h"
#include "filebase/appended_text.h"

// Whom the uploader line (ADDUPLOADERNAME, ADDUPLOADERALIAS) names.
struct Uploader {
  std::string name;
  std::string alias;
};
// The caller of this run.
Uploader CallerAsUploader();

// The entry's text, with LF line ends (the list is written in text mode).
std::string BuildListEntry(const std::string& filedName, const Description& description,
                           const Uploader& uploader = CallerAsUploader());
// Appends the entry to MOVEDIR + FILES.BBS or FILES.PVT and flushes it to the
// disk. False when it cannot be written whole: the list is then cut back to
// what it held before, and `diskFull` tells whether the disk was full.
bool AppendListEntry(const std::string& filedName, const Description& description,
                     const Uploader& uploader = CallerAsUploader(), bool* diskFull = nullptr);
// The same without the flush: the list's lock is held for the write alone,
// and `appended` says where the entry went, for the caller's flush (another
// node's flush of the list later writes this entry too) and for a cut back
// when that flush fails.
bool AppendListEntryFlushingLater(const std::string& filedName, const Description& description,
                                  const Uploader& uploader, AppendedText& appended);
