// The login step of a run; see caller_login.h.
#include "host/terminal/caller_login.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>

#include "host/terminal/terminal_input.h"

namespace {

long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// "address port" of a socket's other end; empty for other connections.
std::string PeerOf(int fd) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return "";
  char text[INET6_ADDRSTRLEN] = {};
  int port = 0;
  if (peer.ss_family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&peer);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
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

// Waits, but not past a hang-up.
void WaitSeconds(int seconds) {
  long end = NowMs() + seconds * 1000L;
  for (long left; !HangupSignalled() && (left = end - NowMs()) > 0;) {
    long step = left < 200 ? left : 200;
    timespec sleep{0, step * 1000000L};
    nanosleep(&sleep, nullptr);
  }
}

bool IsSocket(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

LoginOutcome LogInCaller(TerminalHost& host, UserBase& users, const Settings& settings,
                         DropFile& drop, std::string& error) {
  const int seconds = settings.login.seconds;
  long deadline = NowMs() + seconds * 1000L;
  bool timeUp = false;
  LoginIo io{[&]() -> int {
               host.Flush();
               long left = deadline - NowMs();
               int key = left > 0 ? host.input().ReadKey(static_cast<int>(left)) : 0;
               // 0 is a NUL typed, or the time running out.
               if (key == 0 && NowMs() >= deadline) {
                 timeUp = true;
                 return -1;
               }
               return key;
             },
             host.output(), WaitSeconds, [&](const std::string& line) { host.Log(line); },
             PeerOf(host.input().fd())};
  LoginRecord caller;
  LoginOutcome outcome = LogIn(io, users, settings.login, caller, error);
  if (timeUp) {
    host.output().Echo("\nNo login within " + std::to_string(seconds) + " seconds. Goodbye.\n");
    host.Log("login: no login within " + std::to_string(seconds) + " seconds" +
             (io.peer.empty() ? "" : " from " + io.peer));
  } else if (outcome == LoginOutcome::kGone) {
    host.Log("login: the caller hung up" + (io.peer.empty() ? "" : " (" + io.peer + ")"));
  } else if (outcome == LoginOutcome::kFailed) {
    host.output().Echo("\nNo login is possible at the moment.\n");
  }
  host.Flush();
  if (outcome != LoginOutcome::kLoggedIn) return outcome;
  int fd = host.input().fd();
  drop.commType = IsSocket(fd) ? 2 : 1;
  drop.handle = fd;
  drop.baudRate = kLoginBaud;
  drop.realName = caller.name;
  drop.alias = caller.alias;
  drop.securityLevel = caller.securityLevel;
  drop.minutesLeft = caller.minutesPerCall;
  return outcome;
}
