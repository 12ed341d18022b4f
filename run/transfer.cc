// The transfer: the receive directory made current when a protocol is chosen,
// the protocol command split, the protocol run through the host.
#include "run/transfer.h"

#include <cctype>

#include "check/fault_point.h"
#include "core/catalogue.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "dos/dos.h"
#include "host/host.h"
#include "support/external.h"

namespace {
bool StartsWithDrive(const std::string& path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

std::string WithoutTrailingBackslash(std::string path) {
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}
}  // namespace

void PrepareReceiveDir() {
  std::string& ulDir = checkConfig.ulDir;
  // The receive directory lies on the current drive.
  if (StartsWithDrive(ulDir)) ulDir[0] = static_cast<char>('A' + dos::Current().CurrentDrive());
  std::string dir = WithoutTrailingBackslash(ulDir);
  if (ChangeDir(dir) != 0) {
    MakeDir(dir);
    ChangeDir(dir);
  }
}

void SplitProtocolCommand(const ProtocolDef& protocol) {
  const std::string& command = protocol.command;
  size_t start = command.find_first_not_of(' ');
  if (start == std::string::npos) start = command.size();
  size_t end = command.find(' ', start);
  if (end == std::string::npos) end = command.size();
  runState.protocolProgram = command.substr(start, end - start);

  std::string params;
  if (end < command.size()) {
    params = command.substr(end + 1);
    size_t lineEnd = params.find('\n');
    if (lineEnd != std::string::npos) params.resize(lineEnd);
  }
  for (char& c : params) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  runState.protocolParams = params + " ";
}

void RunTransfer() {
  if (!checkConfig.testDir.empty()) {
    std::string testDir = checkConfig.testDir;
    testDir.pop_back();
    MakeDir(testDir);
  }
  HostPreTransfer();
  if (HostBaudRate() != 0) {
    int result = RunExternal(runState.protocolProgram, runState.protocolParams);
    HostPostTransfer();
    if (result != 0) {
      // The marker and the received files stay: the next run offers recovery.
      // The home directory is current already, so the way out goes straight
      // to the exit service.
      ChangeDir(homeDir);
      DebugLog("protocol failure");
      HostExit();
    }
  }
  FaultPoint(kFaultTransferReturned);
  ChangeDir(homeDir);
  HostPrintf("\x0C\n\n%s\n", MSG_CHECKING_UPLOADS);
  ProcessReceivedFiles();
}
