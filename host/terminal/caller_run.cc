// One run of bbshost; see caller_run.h.
#include "host/terminal/caller_run.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "dos/dos.h"
#include "host/host.h"
#include "host/terminal/caller_login.h"
#include "host/terminal/connection.h"
#include "host/terminal/drop_file.h"
#include "host/terminal/drop_file_choice.h"
#include "host/terminal/filing_count.h"
#include "host/terminal/host_paths.h"
#include "host/terminal/log_line.h"
#include "host/terminal/run_defaults.h"
#include "host/terminal/settings.h"
#include "host/terminal/terminal_host.h"
#include "host/terminal/user_base.h"

namespace {

void CopyField(char* field, size_t size, const std::string& text) {
  std::strncpy(field, text.c_str(), size - 1);
  field[size - 1] = '\0';
}

// An empty variable counts as absent, as on DOS.
void SetWhenAbsent(const char* name, const std::string& value) {
  const char* present = std::getenv(name);
  if (!present || *present == '\0') setenv(name, value.c_str(), 1);
}

// A door on Linux usually gets its caller on stdin and stdout; a BBS that
// hands the socket (or the serial line) itself names it in the drop file.
int InheritedConnection(const DropFile& drop) {
  if (drop.commType == 0 || drop.handle <= 2 || drop.handle > 65535) return -1;
  int fd = static_cast<int>(drop.handle);
  return IsSocket(fd) || isatty(fd) ? fd : -1;
}

bool SameFile(int a, int b) {
  struct stat x, y;
  return fstat(a, &x) == 0 && fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

void CallerFromDropFile(const DropFile& drop, Caller& caller) {
  caller.name = drop.realName;
  caller.alias = drop.alias;
  caller.baud = drop.commType == 0 ? 0 : drop.baudRate;
  caller.node = drop.node;
  caller.port = drop.commType == 0 ? "0" : std::to_string(drop.handle);
  caller.connection = InheritedConnection(drop);
  caller.minutesLeft = drop.minutesLeft;
}

bool ReadCaller(const CallerRunRequest& request, Caller& caller, std::string& error) {
  if (request.login) {
    caller.node = request.node;  // the rest is known after the login
    return true;
  }
  if (!request.dropFile.empty()) {
    DropFile drop;
    if (!ReadAnyDropFile(request.dropFile, drop, error)) return false;
    CallerFromDropFile(drop, caller);
  } else {
    if (request.user.empty() || request.user.size() > 35) {
      error = "--local needs --user with a name of at most 35 characters";
      return false;
    }
    caller.name = request.user;
    caller.alias = request.user;
    caller.node = request.node;
    caller.port = "0";
  }
  if (!request.alias.empty()) caller.alias = request.alias;
  if (caller.alias.size() > 35) {
    error = "the alias is longer than 35 characters";
    return false;
  }
  if (request.baud >= 0) caller.baud = request.baud;
  if (request.nodeGiven || request.dropFile.empty()) caller.node = request.node;
  return true;
}

}  // namespace

Call::~Call() {
  if (logFd >= 0) close(logFd);
}

void Call::Log(const std::string& text) const { WriteLogLine(logFd, text); }

void Call::Tell(const std::string& line) const {
  std::string text = line + "\r\n";
  if (write(outFd, text.data(), text.size()) < 0) {
    // A caller who cannot be told is gone already.
  }
}

int OpenCall(const CallerRunRequest& request, int connection, int node, Call& call,
             std::string& error) {
  if (!LoadSettings(request.settingsPath, call.settings, error)) return 2;
  // Only a --local caller sits at this console; the others call in on a line.
  ApplyRunDefaults(call.settings, request.dropFile.empty() && !request.login, request.modulePath);
  if (!SetUpMachine(call.settings, call.machine, error)) return 2;
  dos::SetCurrent(&call.machine);
  std::string logPath = HostLogPath(call.settings, call.machine);
  call.logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (call.logFd < 0) {
    error = "cannot open the host's log " + logPath;
    return 2;
  }
  call.inFd = connection >= 0 ? connection : request.inFd;
  call.outFd = connection >= 0 ? connection : request.outFd;
  call.telnet = SpeaksTelnet(call.inFd, call.settings.telnet, request.telnet);
  SendAtOnce(call.outFd);

  std::string lockPath = NodeLockPath(call.settings, call.machine);
  if (request.nodeAuto) {
    int free =
        call.nodeLock.TakeFree(lockPath, call.settings.firstNode, call.settings.lastNode, error);
    if (free < 0) return 2;
    if (free == 0) {
      call.Tell("all nodes busy");
      call.Log("all nodes busy: a caller was turned away");
      error = "all nodes busy";
      return kAllNodesBusy;
    }
    call.node = free;
  } else {
    // A node given by number is held too, so that --node auto never takes
    // it; another call on it is the sysop's choice, and logged.
    call.node = node;
    std::string lockError;
    if (!call.nodeLock.Take(lockPath, node, lockError))
      call.Log("node " + std::to_string(node) + " is in use by another call" +
               (lockError.empty() ? "" : ": " + lockError));
  }
  return 0;
}

int RunCaller(const CallerRunRequest& request, std::string& error) {
  Caller caller;
  if (!ReadCaller(request, caller, error)) return 2;
  Call call;
  if (int result = OpenCall(request, caller.connection, caller.node, call, error)) return result;
  caller.node = call.node;
  return ServeCaller(call, caller, request, error);
}

int ServeCaller(Call& call, Caller caller, const CallerRunRequest& request, std::string& error) {
  const Settings& settings = call.settings;
  dos::Machine& machine = call.machine;
  int logFd = call.logFd;
  UserBase users;
  if (!users.Open(UserBasePath(settings, machine), error)) return 2;
  TerminalHost host(settings, machine, call.inFd, call.outFd, logFd, call.telnet);
  // The module's own messages on stderr would land on the caller's screen
  // (a terminal, or the caller's own socket as inetd hands it over).
  if ((isatty(2) || SameFile(2, call.outFd)) && logFd >= 0) dup2(logFd, 2);
  InstallHangupHandlers();
  host.input().EnterRawMode();
  host.input().Start();
  if (request.login) {
    DropFile drop;
    LoginOutcome outcome = LogInCaller(host, users, settings, drop, error);
    if (outcome != LoginOutcome::kLoggedIn) {
      host.input().Restore();
      return outcome == LoginOutcome::kFailed ? 2 : 0;
    }
    drop.node = call.node;
    if (request.baud >= 0) drop.baudRate = request.baud;
    CallerFromDropFile(drop, caller);
    caller.connection = -1;  // the host has it already
  }
  UserCounters before;
  if (!users.Fetch(caller.name, caller.alias, before, error)) return 2;

  void* module = dlopen(request.modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    error = std::string("cannot load module: ") + dlerror();
    return 3;
  }
  auto entry = reinterpret_cast<UpsieveEntryFunction>(dlsym(module, "UpsieveEntry"));
  if (!entry) {
    error = "module " + request.modulePath + " has no UpsieveEntry";
    dlclose(module);
    return 3;
  }

  std::string systemDir = machine.FullPath(settings.system);
  if (systemDir.empty()) systemDir = settings.system;
  if (systemDir.back() == '\\') systemDir.pop_back();
  SetWhenAbsent("PBNODE", std::to_string(caller.node));
  SetWhenAbsent("PBPORT", caller.port);
  SetWhenAbsent("PROBOARD", systemDir);

  CopyField(host.user.name, sizeof host.user.name, caller.name);
  CopyField(host.user.alias, sizeof host.user.alias, caller.alias);
  host.user.uploads = static_cast<int32_t>(before.uploads);
  host.user.uploadKb = static_cast<int32_t>(before.uploadKb);
  CopyField(host.system.sysopName, sizeof host.system.sysopName, settings.sysop);
  CopyField(host.system.directory, sizeof host.system.directory, systemDir + "\\");
  host.services().baudRate = static_cast<BaudRate>(caller.baud);
  if (caller.minutesLeft >= 0) host.SetMinutesLeft(caller.minutesLeft);
  host.Log("node " + std::to_string(caller.node) + ": " + caller.name + " at " +
           std::to_string(caller.baud) + " baud runs " + request.modulePath +
           (call.telnet ? " (telnet)" : ""));

  std::vector<std::string> arguments{request.modulePath};
  arguments.insert(arguments.end(), request.moduleArguments.begin(), request.moduleArguments.end());
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Each filed upload is counted in the base as it is filed, in the row of
  // whoever uploaded it.
  host.countUploadFor = [&users, &host](const std::string& name, int32_t uploads, int32_t kilobytes,
                                        const std::string& key) {
    return CountFiledUpload(
        users, [&host](const std::string& line) { host.Log(line); }, name, uploads, kilobytes, key);
  };
  host.countUpload = [&host, name = caller.name](int32_t uploads, int32_t kilobytes,
                                                 const std::string& key) {
    return host.countUploadFor(name, uploads, kilobytes, key);
  };
  int how = entry(&host.services(), static_cast<int>(arguments.size()), argv.data());

  host.Flush();
  host.input().Restore();
  host.Log(how == kEntryCallerGone ? "the caller hung up" : "module returned");
  // What the module raised in memory and the base has not seen yet.
  int64_t addedUploads = host.user.uploads - before.uploads - host.CountedUploads();
  int64_t addedKb = host.user.uploadKb - before.uploadKb - host.CountedKb();
  std::string counterError;
  if ((addedUploads != 0 || addedKb != 0) &&
      !users.AddCounters(caller.name, addedUploads, addedKb, counterError))
    host.Log(counterError);
  // The module stays loaded: objects it registered for exit must find it.
  return 0;
}
