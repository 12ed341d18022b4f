// A line of the host's log; see log_line.h.
#include "host/terminal/log_line.h"

#include <time.h>
#include <unistd.h>

#include "host/log_text.h"

void WriteLogLine(int logFd, const std::string& text) {
  if (logFd < 0) return;
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
  std::string line = stamp + EscapeControlBytes(text) + "\n";
  if (write(logFd, line.data(), line.size()) < 0) {
    // Nothing to be done about a log that cannot be written.
  }
}
