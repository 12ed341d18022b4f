// The host services of bbshost; see terminal_host.h.
#include "host/terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "dos/dos.h"
#include "host/terminal/connection.h"
#include "host/terminal/line_input.h"
#include "host/terminal/log_line.h"
#include "host/terminal/program_runner.h"
#include "host/terminal/screens.h"
#include "host/terminal/transfer_relay.h"

namespace {

TerminalHost& Self(void* context) { return *static_cast<TerminalHost*>(context); }

// Output is sent at the latest when this much is waiting.
constexpr size_t kFlushAt = 4096;
// What an empty HostGetKey in a polling loop waits for a key at most.
constexpr int kGetKeySliceMs = 20;

}  // namespace

TerminalHost::TerminalHost(const Settings& settings, dos::Machine& machine, int inFd, int outFd,
                           int logFd, bool telnet)
    : settings_(settings),
      machine_(machine),
      input_(inFd, outFd, telnet),
      output_(outFd, settings.utf8, settings.textColors),
      logFd_(logFd) {
  output_.SetTelnet(telnet);
  input_.SetIdleLimit(settings.idleSeconds);
  HostServices& s = services_;
  s.context = this;
  s.print = [](void* c, const char* text) { Self(c).Print(text); };
  s.setColor = [](void* c, uint8_t attribute) { Self(c).output().SetColor(attribute); };
  s.setTextColor = [](void* c, int color) { Self(c).output().SetTextColor(color); };
  s.gotoXY = [](void* c, int column, int row) { Self(c).output().GotoXY(column, row); };
  s.getKey = [](void* c) { return Self(c).GetKey(); };
  s.waitKey = [](void* c) { return Self(c).WaitKey(); };
  s.askYesNo = [](void* c, int defaultYes) { return Self(c).AskYesNo(defaultYes); };
  s.inputLine = [](void* c, char* buffer, int maxLength, int mode) {
    Self(c).InputLine(buffer, maxLength, mode);
  };
  s.pause = [](void* c, uint32_t ms) { Self(c).Pause(ms); };
  s.showScreen = [](void* c, const char* name) { Self(c).ShowScreen(name); };
  s.msgTextStart = [](void* c, const char* text) { Self(c).messageText_ = text ? text : ""; };
  s.msgTextAdd = [](void* c, const char* text) {
    if (text) Self(c).messageText_ += text;
  };
  s.postMessage = [](void* c, const char* from, const char* to, const char* subject, int16_t area,
                     int isPrivate) { Self(c).PostMessage(from, to, subject, area, isPrivate); };
  s.menuFunction = [](void* c, int function, const char* data) {
    Self(c).MenuFunction(function, data);
  };
  s.runResult = [](void* c) { return Self(c).lastResult_; };
  s.preTransfer = [](void* c) { Self(c).PreTransfer(); };
  s.postTransfer = [](void* c) { Self(c).PostTransfer(); };
  s.callerGone = [](void* c) { return Self(c).CallerGone() ? 1 : 0; };
  s.countUpload = [](void* c, int32_t uploads, int32_t kilobytes, const char* key) {
    return Self(c).CountUpload(uploads, kilobytes, key);
  };
  s.countUploadFor = [](void* c, const char* name, int32_t uploads, int32_t kilobytes,
                        const char* key) {
    return Self(c).CountUploadFor(name, uploads, kilobytes, key);
  };
  s.logNote = [](void* c, const char* text) { Self(c).Log(std::string("module: ") + text); };
  s.user = &user;
  s.system = &system;
  s.dos = &machine_;
}

bool TerminalHost::CallerGone() { return input_.Gone(); }

int TerminalHost::CountUpload(int32_t uploads, int32_t kilobytes, const char* key) {
  if (!countUpload || key == nullptr || *key == '\0') return kCountNotKept;
  int result = countUpload(uploads, kilobytes, key);
  if (result == kCountedNow) {
    countedUploads_ += uploads;
    countedKb_ += kilobytes;
  }
  return result;
}

// Another caller's count; it is not in this run's record, so not in
// CountedUploads either.
int TerminalHost::CountUploadFor(const char* name, int32_t uploads, int32_t kilobytes,
                                 const char* key) {
  if (!countUploadFor || name == nullptr || *name == '\0' || key == nullptr || *key == '\0')
    return kCountNotKept;
  return countUploadFor(name, uploads, kilobytes, key);
}

void TerminalHost::Log(const std::string& text) { WriteLogLine(logFd_, text); }

void TerminalHost::SetMinutesLeft(int minutes) {
  input_.SetEndAt(TerminalInput::NowMs() + minutes * 60000L);
}

int TerminalHost::NextKey(int timeoutMs) {
  int key = input_.ReadKey(timeoutMs);
  if (key == TerminalInput::kIdle || key == TerminalInput::kTimeUp) {
    EndForLimit(key);
    return TerminalInput::kGone;
  }
  return key;
}

void TerminalHost::EndForLimit(int why) {
  bool idle = why == TerminalInput::kIdle;
  output_.SetColor(0x07);
  output_.Echo(idle ? "\nNo key for too long: the call ends.\n"
                    : "\nYour time is up: the call ends.\n");
  Flush();
  Log(idle ? "nothing from the caller for " + std::to_string(settings_.idleSeconds) +
                 " seconds: call ended"
           : "the caller's minutes are used up: call ended");
  DropLine();
  input_.MarkGone();
}

void TerminalHost::Print(const char* text) {
  if (!text) return;
  lastGetKeyEmpty_ = false;
  input_.Heard();
  output_.Print(text);
  if (output_.pending() >= kFlushAt) Flush();
}

void TerminalHost::Flush() {
  if (!output_.Flush() && !hungUp_) input_.MarkGone();
}

bool TerminalHost::ReadingAfterHangUp() {
  // Nobody is left to answer: the run ends as for a caller who hung up.
  if (hungUp_) input_.MarkGone();
  return hungUp_;
}

int TerminalHost::GetKey() {
  Flush();
  if (ReadingAfterHangUp()) return 0;
  // The module polls for a key in a loop: an empty poll right after another
  // gives up a short slice waiting for one, so the loop never spins.
  int key = NextKey(lastGetKeyEmpty_ ? kGetKeySliceMs : 0);
  lastGetKeyEmpty_ = key == 0;
  return key < 0 ? 0 : key;
}

int TerminalHost::WaitKey() {
  Flush();
  if (ReadingAfterHangUp()) return 0;
  int key = NextKey(-1);
  return key < 0 ? 0 : key;
}

int TerminalHost::AskYesNo(int defaultYes) {
  Flush();
  if (ReadingAfterHangUp()) return 0;
  return ReadYesNo([this] { return NextKey(-1); }, output_, defaultYes != 0,
                   YesNoWordsOf(settings_.language))
             ? 1
             : 0;
}

void TerminalHost::InputLine(char* buffer, int maxLength, int mode) {
  buffer[0] = '\0';
  Flush();
  if (ReadingAfterHangUp()) return;
  if (maxLength < 0) maxLength = 0;
  std::string line = ReadInputLine([this] { return NextKey(-1); }, output_, maxLength, mode);
  std::memcpy(buffer, line.data(), line.size());
  buffer[line.size()] = '\0';
}

void TerminalHost::Pause(uint32_t milliseconds) {
  Flush();
  lastGetKeyEmpty_ = false;
  input_.Wait(std::lround(milliseconds * settings_.pauseFactor));
}

void TerminalHost::ShowScreen(const char* name) {
  HostScreen screen;
  if (!name || !LoadHostScreen(settings_.text, name, screen)) return;
  if (screen.ansi)
    output_.PrintScreen(screen.bytes);
  else
    output_.Print(screen.bytes);
  Flush();
}

void TerminalHost::PostMessage(const char* from, const char* to, const char* subject, int16_t area,
                               int isPrivate) {
  OutgoingMessage message;
  message.from = from ? from : "";
  message.to = to ? to : "";
  message.subject = subject ? subject : "";
  message.area = area;
  message.isPrivate = isPrivate != 0;
  message.body = messageText_;
  std::string error;
  if (messages_.Store(settings_.messages, machine_, message, error))
    Log("message to " + message.to + " in area " + std::to_string(area));
  else
    Log("message to " + message.to + " lost: " + error);
}

void TerminalHost::MenuFunction(int function, const char* data) {
  if (function == 9) {
    HangUp();
    return;
  }
  if (function != 7) {
    Log("menu function " + std::to_string(function) + " is not offered");
    return;
  }
  Flush();
  RunOptions options;
  options.timeLimitSeconds = settings_.programSeconds;
  options.logFd = logFd_;
  // Only a remote caller's transfer has a line to hand over: for a local
  // caller the module runs no protocol, and it never ends that transfer. A
  // tty is handed over as it is; a socket is relayed.
  bool transfer = inTransfer_ && !hungUp_ && services_.baudRate != 0;
  Log("menu line: " + std::string(data ? data : ""));
  if (transfer && !isatty(input_.fd())) {
    lastResult_ = RunRelayedTransfer(data ? data : "", options);
    input_.Heard();
    return;
  }
  if (transfer) {
    options.inputFd = input_.fd();
    options.outputFd = output_.fd();
    options.errorToLog = true;
    options.foregroundTerminal = true;
    // A long upload on a slow line is no hung program: program_seconds is
    // not the transfer's limit. (On a tty bbshost sees none of its data, so
    // the transfer's idle limit needs the relay of a socket.)
    options.timeLimitSeconds = 0;
  } else {
    // Any other program runs detached from the caller's line, within the
    // limits of the settings.
    options.outputToLog = true;
    options.ownSession = true;
    options.limits = settings_.limits;
    options.limits.cpuSeconds = settings_.programSeconds;
  }
  lastResult_ = RunProgramLine(data ? data : "", machine_, settings_.programs, options);
  input_.Heard();
  if (inTransfer_) input_.EnterRawMode();
}

int TerminalHost::RunRelayedTransfer(const std::string& line, RunOptions options) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    Log(std::string("no socketpair for the transfer: ") + std::strerror(errno));
    return kRunNotStarted;
  }
  int programEnd = ends[1];
  options.inputFd = programEnd;
  options.outputFd = programEnd;
  options.errorToLog = true;
  options.timeLimitSeconds = 0;  // the transfer's own limit is the idle one
  TransferRelay relay(input_, ends[0], settings_.transferIdleSeconds);
  options.waitForChild = [&](pid_t pid, int& status) {
    // The program has its end; the relay must see it close when it ends.
    close(programEnd);
    programEnd = -1;
    return relay.Run(pid, status);
  };
  int result = RunProgramLine(line, machine_, settings_.programs, options);
  if (programEnd >= 0) close(programEnd);
  close(ends[0]);
  if (relay.idleEnded())
    Log("no data either way for " + std::to_string(settings_.transferIdleSeconds) +
        " seconds: the transfer was ended");
  if (relay.callerGone()) Log("the line dropped during the transfer");
  return result;
}

void TerminalHost::PreTransfer() {
  Flush();
  inTransfer_ = true;
  // Once the transfer begins, it and the checks after it run to their end.
  input_.SetEndAt(-1);
}

void TerminalHost::PostTransfer() {
  inTransfer_ = false;
  input_.EnterRawMode();
}

void TerminalHost::HangUp() {
  if (hungUp_) return;
  output_.Flush();
  DropLine();
  Log("call ended by the module");
}

void TerminalHost::DropLine() {
  if (hungUp_) return;
  int in = input_.fd(), out = output_.fd();
  if (isatty(out)) {
    // Back to the line's own mode, then speed 0: a modem line drops carrier.
    input_.Restore();
    termios mode;
    if (tcgetattr(out, &mode) == 0) {
      mode.c_cflag |= HUPCL;
      cfsetospeed(&mode, B0);
      cfsetispeed(&mode, B0);
      tcsetattr(out, TCSANOW, &mode);
    }
  } else if (IsSocket(out)) {
    shutdown(out, SHUT_RDWR);
  }
  // Let go of every descriptor of the connection, so its other end sees the
  // end of the call now and not when this process ends.
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int fd : {in, out, 2}) {
      if (fd == 2 && !isatty(2)) continue;
      dup2(fd == 2 && logFd_ >= 0 ? logFd_ : null, fd);
    }
    close(null);
  }
  hungUp_ = true;
  output_.Discard();
}
