// The upload log: one line per accepted file appended in text mode, with a
// few retries while another node holds the file, then the messages.
#include "filebase/upload_log.h"

#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/path_names.h"
#include "core/run_state.h"
#include "core/text_format.h"
#include "dos/dos.h"
#include "host/host.h"

namespace {

constexpr int kRetries = 5;

UploadClock gClock = LocalTimeNow;

std::string LogPath() { return JoinPath(runState.hostDir.value_or(""), "UPLOAD.LOG"); }

bool OpenUploadLog(dos::File& log) {
  const std::string path = LogPath();
  if (log.Open(path, dos::File::kAppend, true)) return true;
  for (int retry = 1; retry <= kRetries; ++retry) {
    HostPause(1000);
    if (log.Open(path, dos::File::kAppend, true)) return true;
  }
  return false;
}

// The line at the end of the log under its lock, so that a line cut back
// after a failed write takes no other node's line with it; flushed to the
// disk, and a log this line made with its entry in the directory, unless
// `appended` takes the flush.
bool AppendLine(dos::File& log, const std::string& path, const std::string& line,
                AppendedText* appended) {
  if (!log.Lock()) {
    if (appended != nullptr) *appended = {path, -1, -1};
    return log.Write(line) && (appended != nullptr || log.Sync());
  }
  const int64_t before = log.Size();
  bool written = log.Write(line);
  if (written && appended != nullptr) {
    *appended = {path, before, log.Size()};
    return true;
  }
  if (written && log.Sync() &&
      (before > 0 || dos::Current().FlushDirectoryOf(path) == dos::kErrNone)) {
    return true;
  }
  if (before >= 0) {
    log.Truncate(before);
    log.Sync();
  }
  return false;
}

int LogUpload(const std::string& filedName, const std::string& uploader, std::string& moment,
              AppendedText* appended) {
  dos::File log;
  if (!OpenUploadLog(log)) return kUploadLogNotOpened;
  moment = UploadMoment(gClock());
  std::string line =
      FormatText("%s Upload of %-13s by %s\n", moment.c_str(), filedName.c_str(), uploader.c_str());
  if (!AppendLine(log, LogPath(), line, appended)) {
    DebugLogF("cannot write to UPLOAD.LOG%s : %s", log.DiskFull() ? " (disk full)" : "",
              filedName.c_str());
    return kUploadLogNotWritten;
  }
  return kUploadLogged;
}

}  // namespace

void SetUploadClock(UploadClock clock) { gClock = clock ? clock : LocalTimeNow; }

std::string UploadMoment(const std::tm& time) { return LogMoment(time); }

int LogAndNotifyUpload(const std::string& filedName, const std::string& uploader) {
  std::string moment;
  int logged = LogUpload(filedName, uploader, moment, nullptr);
  if (logged == kUploadLogged) NotifyUpload(moment, filedName, uploader);
  return logged;
}

int LogUploadFlushingLater(const std::string& filedName, const std::string& uploader,
                           std::string& moment, AppendedText& appended) {
  return LogUpload(filedName, uploader, moment, &appended);
}

void NotifyUpload(const std::string& moment, const std::string& filedName,
                  const std::string& uploader) {
  if (checkConfig.sysopArea != 0) PostSysopNotice(moment, filedName, uploader);
  if (checkConfig.userArea != 0) PostCallerThanks(filedName, uploader);
}
