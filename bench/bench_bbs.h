// The benchmark's BBS: laid out from the sample files of contrib/, with ZIP
// uploads waiting in the receive directories of its nodes and each node's
// busy marker, so that a local run of bbshost with the real module checks
// them at once (the caller answers the recovery menu with T).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct BbsLayout {
  int nodes = 1;              // nodes 1 to `nodes`
  int uploadsPerNode = 100;   // UPnnmmmm.ZIP in each node's receive directory
  long indexRecords = 10000;  // records of FILESIDX.PB before the run
  std::string clamdscan;      // the host command of CLAMDSCAN
  bool busyMarkers = true;    // each node's SIV_BUSY.n, so the run offers its uploads
  // The uploads in turn of the typical ones (typical_uploads.h) instead of
  // the one 20 KB sample.
  bool typicalUploads = false;
};

// Lays out the BBS under `root`; an error text, empty when it is done.
std::string LayOutBbs(const std::string& root, const BbsLayout& layout);

// One run of bbshost on a node, started and not yet waited for.
struct HostRun {
  pid_t pid = -1;
  int keys = -1;  // the caller's line, open while the run lasts
  double start = 0;
  double seconds = -1;  // wall time, -1 when the run failed
  double cpuSeconds = 0;
  double runQueueSeconds = 0;  // time it was ready to run and waited for a CPU
  double peakMib = 0;          // bbshost's peak resident memory (the module is in it)
};

HostRun StartHost(const std::string& root, int node);
// Waits for the run to end (killing it after a time limit) and fills in its
// times; `sample`, when given, is called about every `sampleSeconds` meanwhile.
void FinishHost(HostRun& run, const std::function<void()>& sample = nullptr,
                double sampleSeconds = 0.1);
// Waits for runs that go on at once, each timed to its own end.
void FinishHosts(std::vector<HostRun>& runs);

// The outside programs' seconds in the host's log ("exit N after T ms"), and
// how many ran.
double ProgramSeconds(const std::string& root, int& programs);
// The archives filed in the upload directory of the sample (C:\FILES\NEW).
int Accepted(const std::string& root);
// The host path of a place of drive C, such as "FILES/NEW/FILES.BBS".
std::string DrivePath(const std::string& root, const std::string& relative);
std::string ReadText(const std::string& path);
void WriteText(const std::filesystem::path& path, const std::string& text);
// The CPU time in seconds that process `pid` has spent itself (not its
// children); for a process that has ended, read before it is waited for.
double OwnCpuSeconds(pid_t pid);
// The seconds process `pid` waited for a CPU while ready to run
// (/proc/PID/schedstat), read as OwnCpuSeconds is; 0 where it is not kept.
double RunQueueSeconds(pid_t pid);
// The peak resident memory of a running process in MiB (VmHWM), 0 when gone.
double PeakMib(pid_t pid);
