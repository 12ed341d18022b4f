// A clamd of the benchmark's own: in the foreground, its socket, database and
// log in a directory of the benchmark, stopped when the object goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class ScannerDaemon {
 public:
  // Starts clamd on the signature files `databases` (copied into its database
  // directory) and waits until it answers; Error() says why not.
  ScannerDaemon(const std::string& dir, const std::vector<std::string>& databases);
  ~ScannerDaemon();
  ScannerDaemon(const ScannerDaemon&) = delete;
  ScannerDaemon& operator=(const ScannerDaemon&) = delete;

  const std::string& Error() const { return error_; }
  // The configuration file that clamdscan is pointed at.
  const std::string& Config() const { return config_; }
  // The host command of CLAMDSCAN for bbshost's [programs].
  std::string ClamdscanCommand() const { return "clamdscan --config-file=" + config_; }
  // clamd's peak resident memory so far, in MiB.
  double PeakMib() const;
  // clamd's CPU time so far, in seconds.
  double CpuSeconds() const;
  // Whether clamd answers PING on its socket.
  bool Answers() const;

 private:
  std::string config_, socket_, error_;
  pid_t pid_ = -1;
};
