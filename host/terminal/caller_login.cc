// The login step of a run; see caller_login.h.
#include "host/terminal/caller_login.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "host/terminal/connection.h"
#include "host/terminal/terminal_input.h"

namespace {

// "address port" of a socket's other end; empty for other connections.
std::string PeerOf(int fd) {
  // sockaddr_storage has room for either family, and ss_family decides which of the two casts
  // below is valid. A Unix socket matches neither and gives an empty string.
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return "";
  char text[INET6_ADDRSTRLEN] = {};
  int port = 0;
  if (peer.ss_family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&peer);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    // The port arrives in network byte order; without ntohs, port 23 would be logged as 5888 on a
    // little-endian machine.
    port = ntohs(in->sin_port);
  } else if (peer.ss_family == AF_INET6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&peer);
    inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    port = ntohs(in6->sin6_port);
  } else {
    return "";
  }
  return std::string(text) + " port " + std::to_string(port);
}

}  // namespace

// LogIn does the asking; this function lends it keys, output, waiting and logging as callbacks,
// then turns the way the login ended into a message and a log line.
LoginOutcome LogInCaller(TerminalHost& host, UserBase& users, const Settings& settings,
                         DropFile& drop, std::string& error) {
  const int seconds = settings.login.seconds;
  // The deadline is set once for the whole login, not per key: with 120 seconds allowed and 50
  // gone, the next ReadKey waits at most 70000 ms.
  long deadline = TerminalInput::NowMs() + seconds * 1000L;
  bool timeUp = false, idle = false;
  auto keys = [&]() -> int {
    host.Flush();
    long left = deadline - TerminalInput::NowMs();
    int key = left > 0 ? host.input().ReadKey(static_cast<int>(left)) : 0;
    // 0 is a NUL typed, or the time running out.
    if (key == 0 && TerminalInput::NowMs() >= deadline) {
      // LogIn sees the same -1 for a timeout and for an idle caller, so these flags keep the
      // reason for the messages below.
      timeUp = true;
      return -1;
    }
    if (key == TerminalInput::kIdle) {
      idle = true;
      return -1;
    }
    return key;
  };
  // The connection is served while the caller waits: telnet is answered.
  auto wait = [&](int waitSeconds) {
    host.Flush();
    host.input().Wait(waitSeconds * 1000L);
  };
  LoginIo io{keys, host.output(), wait, [&](const std::string& line) { host.Log(line); },
             PeerOf(host.input().fd())};
  LoginRecord caller;
  LoginOutcome outcome = LogIn(io, users, settings.login, caller, error);
  if (timeUp) {
    host.output().Echo("\nNo login within " + std::to_string(seconds) + " seconds. Goodbye.\n");
    host.Log("login: no login within " + std::to_string(seconds) + " seconds" +
             (io.peer.empty() ? "" : " from " + io.peer));
  } else if (idle) {
    host.output().Echo("\nNo key for too long: the call ends.\n");
    host.Log("login: nothing from the caller for " + std::to_string(settings.idleSeconds) +
             " seconds" + (io.peer.empty() ? "" : " from " + io.peer));
  } else if (outcome == LoginOutcome::kGone) {
    host.Log("login: the caller hung up" + (io.peer.empty() ? "" : " (" + io.peer + ")"));
  } else if (outcome == LoginOutcome::kFailed) {
    host.output().Echo("\nNo login is possible at the moment.\n");
  }
  host.Flush();
  // Up to here `drop` is untouched, so a caller who did not log in leaves nothing in it.
  if (outcome != LoginOutcome::kLoggedIn) return outcome;
  int fd = host.input().fd();
  // Neither value is 0, which CallerFromDropFile would take for a local caller with no speed and
  // port "0".
  drop.commType = IsSocket(fd) ? 2 : 1;
  drop.handle = fd;
  drop.baudRate = kLoginBaud;
  drop.realName = caller.name;
  drop.alias = caller.alias;
  drop.securityLevel = caller.securityLevel;
  drop.minutesLeft = caller.minutesPerCall;
  return outcome;
}
