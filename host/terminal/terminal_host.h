// The host services of bbshost for one caller on one connection: the table
// the module's entry gets, filled with the terminal, the program runner, the
// host screens, the message bases and the hang-up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/host.h"
#include "host/terminal/message_store.h"
#include "host/terminal/program_runner.h"
#include "host/terminal/settings.h"
#include "host/terminal/terminal_input.h"
#include "host/terminal/terminal_output.h"

namespace dos {
class Machine;
}

class TerminalHost {
 public:
  // `inFd`/`outFd` are the caller's connection, `telnet` whether it speaks
  // telnet; `logFd` the host's log.
  TerminalHost(const Settings& settings, dos::Machine& machine, int inFd, int outFd, int logFd,
               bool telnet = false);
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // The table for the module; user, system and baud rate point at this host.
  HostServices& services() { return services_; }
  UserRecord user;
  SystemConfig system;

  TerminalInput& input() { return input_; }
  TerminalOutput& output() { return output_; }
  bool CallerGone();
  // Counts a filed upload in the stored record at once (the user base), under
  // the filing's key; returns kCountedNow, kCountedBefore or kCountNotKept.
  // Unset, the module's counts are saved after the run.
  std::function<int(int32_t uploads, int32_t kilobytes, const std::string& key)> countUpload;
  // The same in the stored record of the caller `name`, for the upload of
  // another caller that this run finishes.
  std::function<int(const std::string& name, int32_t uploads, int32_t kilobytes,
                    const std::string& key)>
      countUploadFor;
  // What countUpload added to the stored record in this run.
  int64_t CountedUploads() const { return countedUploads_; }
  int64_t CountedKb() const { return countedKb_; }
  // Writes a line to the host's log, with the time.
  void Log(const std::string& text);

  // The services, one member each.
  void Print(const char* text);
  int GetKey();
  int WaitKey();
  int AskYesNo(int defaultYes);
  void InputLine(char* buffer, int maxLength, int mode);
  void Pause(uint32_t milliseconds);
  void ShowScreen(const char* name);
  void PostMessage(const char* from, const char* to, const char* subject, int16_t area,
                   int isPrivate);
  void MenuFunction(int function, const char* data);
  void PreTransfer();
  void PostTransfer();
  void HangUp();
  int CountUpload(int32_t uploads, int32_t kilobytes, const char* key);
  int CountUploadFor(const char* name, int32_t uploads, int32_t kilobytes, const char* key);
  // Sends the waiting output; a connection that takes no more is a hang-up.
  void Flush();
  // The caller's time: the call ends at the first wait for input after
  // `minutes` from now, unless a transfer has begun by then.
  void SetMinutesLeft(int minutes);

 private:
  bool ReadingAfterHangUp();
  // A key as ReadKey gives it; a limit reached ends the call (-1, gone).
  int NextKey(int timeoutMs);
  void EndForLimit(int why);
  // Lets go of the connection so the caller's end sees the end of the call.
  void DropLine();
  // Runs a transfer program with the caller's (socket) line relayed to it.
  int RunRelayedTransfer(const std::string& line, RunOptions options);
  const Settings& settings_;
  dos::Machine& machine_;
  TerminalInput input_;
  TerminalOutput output_;
  int logFd_;
  bool inTransfer_ = false;
  bool hungUp_ = false;
  bool lastGetKeyEmpty_ = false;  // the module polls: the next empty poll may wait a slice
  int lastResult_ = 0;
  std::string messageText_;
  MessageStore messages_;
  int64_t countedUploads_ = 0;
  int64_t countedKb_ = 0;
  HostServices services_;
};
