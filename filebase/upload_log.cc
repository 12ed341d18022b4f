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
// disk, and a log this line made with its entry in the directory.
bool AppendLine(dos::File& log, const std::string& path, const std::string& line) {
  if (!log.Lock()) return log.Write(line) && log.Sync();
  const int64_t before = log.Size();
  if (log.Write(line) && log.Sync() &&
      (before > 0 || dos::Current().FlushDirectoryOf(path) == dos::kErrNone)) {
    return true;
  }
  if (before >= 0) {
    log.Truncate(before);
    log.Sync();
  }
  return false;
}

}  // namespace

void SetUploadClock(UploadClock clock) { gClock = clock ? clock : LocalTimeNow; }

std::string UploadMoment(const std::tm& time) { return LogMoment(time); }

int LogAndNotifyUpload(const std::string& filedName, const std::string& uploader) {
  dos::File log;
  if (!OpenUploadLog(log)) return kUploadLogNotOpened;
  const std::string moment = UploadMoment(gClock());
  std::string line =
      FormatText("%s Upload of %-13s by %s\n", moment.c_str(), filedName.c_str(), uploader.c_str());
  if (!AppendLine(log, LogPath(), line)) {
    DebugLogF("cannot write to UPLOAD.LOG%s : %s", log.DiskFull() ? " (disk full)" : "",
              filedName.c_str());
    return kUploadLogNotWritten;
  }
  log.Close();
  if (checkConfig.sysopArea != 0) PostSysopNotice(moment, filedName, uploader);
  if (checkConfig.userArea != 0) PostCallerThanks(filedName, uploader);
  return kUploadLogged;
}
