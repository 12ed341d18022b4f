// The debug log. Every line is appended in text mode through the DOS layer to
// SIV_29.LOG in the home directory; errors drop the whole line and never stop
// a run.
#include "core/debug_log.h"

#include <cstdarg>
#include <cstdio>

#include "core/catalogue.h"
#include "core/module_state.h"
#include "core/path_names.h"
#include "core/text_format.h"
#include "dos/dos.h"
#include "host/host.h"
#include "host/log_text.h"

namespace {

DebugLogClock gClock = LocalTimeNow;

}  // namespace

std::tm LocalTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

void SetDebugLogClock(DebugLogClock clock) { gClock = clock ? clock : LocalTimeNow; }

std::string LogMoment(const std::tm& time) {
  int month = time.tm_mon >= 0 && time.tm_mon < 12 ? time.tm_mon : 0;
  std::string abbreviation(MSG_MONTHS + 3 * month, 3);
  char moment[64];
  std::snprintf(moment, sizeof moment, "%02d-%s-%02d %02d:%02d:%02d", time.tm_mday,
                abbreviation.c_str(), time.tm_year, time.tm_hour, time.tm_min, time.tm_sec);
  return moment;
}

std::string DebugLogStamp(const std::tm& time) { return LogMoment(time) + " "; }

int DebugLog(const std::string& text) {
  dos::File log;
  if (!log.Open(JoinPath(homeDir, "SIV_29.LOG"), dos::File::kAppend, true)) return 0;
  // A text may carry names from an archive; no byte of it may end, forge
  // or hide a line.
  const std::string line = DebugLogStamp(gClock()) + EscapeControlBytes(text) + "\n";
  // A line that does not fit is cut back whole, under the lock, so that the
  // next one starts a line of its own.
  const bool locked = log.Lock();
  const int64_t before = log.Size();
  if (log.Write(line)) return 0;
  if (locked && before >= 0) log.Truncate(before);
  // Lost here, the line goes to the host's log, so the sysop learns of it.
  HostLogNote(std::string("SIV_29.LOG") + (log.DiskFull() ? " is full" : " not written") + ": " +
              EscapeControlBytes(text));
  return 0;
}

void DebugLogF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatTextV(format, args);
  va_end(args);
  DebugLog(text);
}
