// The caller's connection; see connection.h.
#include "host/terminal/connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsSocket(int fd) {
  struct stat st;
  // The file type is tested first, so a tty, pipe or file is turned away without a socket call.
  if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  sockaddr_storage address;
  socklen_t length = sizeof address;
  return getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
}

bool SpeaksTelnet(int fd, Settings::Telnet setting, bool forced) {
  if (forced) return true;
  switch (setting) {
    case Settings::Telnet::kAuto:
      return IsSocket(fd);
    case Settings::Telnet::kOn:
      // Pipes count as telnet here, unlike under kAuto, which takes sockets alone.
      return !isatty(fd);
    case Settings::Telnet::kOff:
      return false;
  }
  // Reached only by a value outside the enumeration.
  return false;
}

void SendAtOnce(int fd) {
  sockaddr_storage address;
  socklen_t length = sizeof address;
  // Fails on a tty or pipe, which is then left as it is.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
  // TCP_NODELAY belongs to TCP, so Unix sockets are passed over.
  if (address.ss_family != AF_INET && address.ss_family != AF_INET6) return;
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}
