// UPLOAD.LOG in the host's system directory, and the notification messages
// to the sysop and the caller about an accepted file.
#pragma once

#include <ctime>
#include <string>

#include "filebase/appended_text.h"

enum : int {
  kUploadLogged = 0,
  kUploadLogNotOpened = 1,   // UPLOAD.LOG could not be opened: nothing written or posted
  kUploadLogNotWritten = 2,  // the line could not be written: cut back, nothing posted
};
// Appends the log line for the accepted file, flushed to the disk, and posts
// the messages that SYSOPAREA and USERAREA ask for, naming `uploader` (the
// caller whose upload it is, who may have left before another caller's run
// finished filing it).
int LogAndNotifyUpload(const std::string& filedName, const std::string& uploader);
// The log line alone, not flushed: `appended` says where it went, for the
// caller's flush and for a cut back when that flush fails, and `moment` is
// the line's moment, for NotifyUpload once the line is on the disk.
int LogUploadFlushingLater(const std::string& filedName, const std::string& uploader,
                           std::string& moment, AppendedText& appended);
// The messages that SYSOPAREA and USERAREA ask for.
void NotifyUpload(const std::string& moment, const std::string& filedName,
                  const std::string& uploader);

// The local calendar time of the log line and the sysop message. Tests set
// their own clock; nullptr puts back the system clock.
using UploadClock = std::tm (*)();
void SetUploadClock(UploadClock clock);

// "07-Mar-94 21:05:33": the moment as the log line and the sysop message show
// it, with the month from MSG_MONTHS of the edition.
std::string UploadMoment(const std::tm& time);

// The messages, each posted privately from "Up Sieve".
void PostSysopNotice(const std::string& moment, const std::string& filedName,
                     const std::string& uploader);
void PostCallerThanks(const std::string& filedName, const std::string& uploader);
