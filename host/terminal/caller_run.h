// One run of bbshost: the settings and the caller are read, the DOS machine
// and the module's environment are set up, the connection and its node are
// taken, the module is loaded and called on the caller's connection, and the
// caller's counters are written after it.
#pragma once

#include <string>
#include <vector>

#include "dos/dos.h"
#include "host/terminal/node_lock.h"
#include "host/terminal/settings.h"

struct CallerRunRequest {
  std::string settingsPath;
  std::string dropFile;  // DOOR32.SYS; empty for a local caller
  bool login = false;    // no drop file: the caller logs in against the user base
  std::string user;      // --local --user
  std::string alias;
  int node = 1;
  bool nodeGiven = false;  // --node given: it overrides the drop file's node
  bool nodeAuto = false;   // --node auto: the lowest free node of [nodes]
  bool telnet = false;     // --telnet: the connection speaks telnet whatever it is
  long baud = -1;          // -1: from the drop file, or 0 for a local caller
  std::string modulePath;
  std::vector<std::string> moduleArguments;
  int inFd = 0;
  int outFd = 1;
};

// The caller the module is run for.
struct Caller {
  std::string name, alias, port;
  long baud = 0;
  int node = 1;
  int connection = -1;   // the drop file's socket or line, when this process has it
  int minutesLeft = -1;  // from the drop file; -1 for no limit
};

// A call whose connection and node are taken, before the caller is known.
struct Call {
  Settings settings;
  dos::Machine machine;
  int logFd = -1;
  int inFd = 0, outFd = 1;
  bool telnet = false;
  int node = 1;
  NodeLock nodeLock;
  ~Call();
  // Writes a line to the host's log, with the time.
  void Log(const std::string& text) const;
  // One line to the caller (telnet offers not yet made); for a refusal.
  void Tell(const std::string& line) const;
};

// 0 after the module returned; else non-zero with the one-line reason in
// `error`. Every step below, in order.
int RunCaller(const CallerRunRequest& request, std::string& error);

// Reads the settings, sets up the DOS machine, opens the host's log, decides
// how the connection (`inFd`/`outFd`, or the drop file's `connection` when
// it is not -1) speaks, and takes the node: `node`, or with nodeAuto the
// lowest free one. Non-zero with a reason in `error`; 1 when every node
// is busy (the caller has been told).
int OpenCall(const CallerRunRequest& request, int connection, int node, Call& call,
             std::string& error);
// RunCaller's and OpenCall's result when every node is busy.
constexpr int kAllNodesBusy = 1;

// Runs the module for the caller on an open call (after his login with
// request.login); 0 after it returned.
int ServeCaller(Call& call, Caller caller, const CallerRunRequest& request, std::string& error);
