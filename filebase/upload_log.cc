// The upload log: one line per accepted file appended in text mode, with a
// few retries while another node holds the file, then the messages.
#include "filebase/upload_log.h"

#include <cstdio>
#include <cstring>

#include "config/check_config.h"
#include "dos/dos.h"
#include "host/host.h"
#include "run/catalogue.h"
#include "run/run_state.h"
#include "support/file_utils.h"

namespace {

constexpr int kRetries = 5;

std::tm SystemClock() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

UploadClock gClock = SystemClock;

std::string Format(const char* format, const std::string& a, const std::string& b,
                   const std::string& c) {
  int length = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str(), c.c_str());
  std::string text(length > 0 ? length : 0, '\0');
  std::snprintf(text.data(), text.size() + 1, format, a.c_str(), b.c_str(), c.c_str());
  return text;
}

bool OpenUploadLog(dos::File& log) {
  const std::string path = JoinPath(runState.hostDir.value_or(""), "UPLOAD.LOG");
  if (log.Open(path, dos::File::kAppend, true)) return true;
  for (int retry = 1; retry <= kRetries; ++retry) {
    HostPause(1000);
    if (log.Open(path, dos::File::kAppend, true)) return true;
  }
  return false;
}

}  // namespace

void SetUploadClock(UploadClock clock) { gClock = clock ? clock : SystemClock; }

std::string UploadMoment(const std::tm& time) {
  const char* months = MSG_MONTHS;
  int month = time.tm_mon >= 0 && time.tm_mon < 12 ? time.tm_mon : 0;
  std::string abbreviation(months + 3 * month, 3);
  char moment[64];
  std::snprintf(moment, sizeof moment, "%02d-%s-%02d %02d:%02d:%02d", time.tm_mday,
                abbreviation.c_str(), time.tm_year, time.tm_hour, time.tm_min, time.tm_sec);
  return moment;
}

int LogAndNotifyUpload(const std::string& filedName) {
  dos::File log;
  if (!OpenUploadLog(log)) return 1;
  const std::string moment = UploadMoment(gClock());
  const UserRecord& user = HostUser();
  const std::string caller(user.name, strnlen(user.name, sizeof user.name));
  log.Write(Format("%s Upload of %-13s by %s\n", moment, filedName, caller));
  log.Close();
  if (checkConfig.sysopArea != 0) PostSysopNotice(moment, filedName);
  if (checkConfig.userArea != 0) PostCallerThanks(filedName);
  return 0;
}
