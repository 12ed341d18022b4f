// Asking clamd; see clamd_answer.h.
#include "host/terminal/clamd_answer.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Used by ClamdConfigOf when the words name no configuration file.
constexpr char kDefaultConfig[] = "/etc/clamav/clamd.conf";

// A connected stream socket to `socket` (a path or "host:port"), -1 with
// `why` set when there is none.
int Connect(const std::string& socket, std::string& why) {
  // The first character picks the kind: a slash is a Unix socket path, anything else is split as
  // host and port. The name must not be empty here; AskClamd returns before this call when it is.
  if (socket[0] == '/') {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its closing NUL must both fit in sun_path. The copy below brings no NUL and
    // relies on the zeroed struct for it, so a path that fills the array exactly is refused too.
    if (socket.size() >= sizeof address.sun_path) {
      why = "the socket path is too long";
      return -1;
    }
    std::memcpy(address.sun_path, socket.c_str(), socket.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      return fd;
    // Taken before close, which may change errno.
    why = std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  // Splits at the last colon, so "::1:3310" gives host "::1" and port "3310".
  size_t colon = socket.rfind(':');
  addrinfo hints{}, *found = nullptr;
  hints.ai_socktype = SOCK_STREAM;
  int error = getaddrinfo(socket.substr(0, colon).c_str(), socket.substr(colon + 1).c_str(), &hints,
                          &found);
  if (error != 0) {
    why = gai_strerror(error);
    return -1;
  }
  int fd = -1;
  why = "no address";
  // Tries the addresses in order until one connects. A failed connect puts fd back to -1, which
  // keeps the loop going and makes -1 the result when none is left.
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      why = std::strerror(errno);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}

// PING on a connected socket; empty when clamd said PONG, else why not.
std::string Ping(int fd, int seconds) {
  // The z form: the command and the answer end with a NUL.
  static const char kPing[] = "zPING";
  // sizeof counts the literal's NUL, so six bytes go out. MSG_NOSIGNAL turns a closed peer into an
  // error return instead of a SIGPIPE that would end the process.
  if (send(fd, kPing, sizeof kPing, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof kPing))
    return std::strerror(errno);
  std::string answer;
  // A stream may bring the answer in pieces, so they are gathered up to the NUL. The size test
  // ends the loop for a peer that never sends one.
  while (answer.find('\0') == std::string::npos && answer.size() < 64) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, seconds * 1000) != 1) return "no answer in " + std::to_string(seconds) + " s";
    char buffer[64];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return "it closed the connection";
    answer.append(buffer, static_cast<size_t>(n));
  }
  if (answer.rfind("PONG", 0) == 0) return "";
  return "it answered \"" + answer.substr(0, answer.find('\0')) + "\"";
}

}  // namespace

std::string ClamdConfigOf(const std::vector<std::string>& words) {
  const std::string option = "--config-file";
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i].rfind(option + "=", 0) == 0) return words[i].substr(option.size() + 1);
    // The option as the last word has no value to take, so it falls through to the default.
    if (words[i] == option && i + 1 < words.size()) return words[i + 1];
  }
  return kDefaultConfig;
}

std::string ClamdSocketIn(const std::string& configText) {
  std::istringstream lines(configText);
  std::string line, local, port, host = "localhost";
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key, value;
    // Lines with fewer than two words are skipped. When a key comes twice, the later line wins.
    if (!(words >> key >> value) || key[0] == '#') continue;
    if (key == "LocalSocket") local = value;
    if (key == "TCPSocket") port = value;
    if (key == "TCPAddr") host = value;
  }
  // Decided after the whole text is read, so LocalSocket wins wherever it stands.
  if (!local.empty()) return local;
  return port.empty() ? "" : host + ":" + port;
}

ClamdAnswer AskClamd(const std::string& config, int seconds) {
  ClamdAnswer result;
  std::ifstream in(config);
  if (!in) {
    result.why = "its configuration " + config + " cannot be read";
    return result;
  }
  std::stringstream text;
  text << in.rdbuf();
  result.socket = ClamdSocketIn(text.str());
  if (result.socket.empty()) {
    result.why = config + " names no LocalSocket and no TCPSocket";
    return result;
  }
  int fd = Connect(result.socket, result.why);
  if (fd < 0) return result;
  // Overwrites whatever Connect left in `why`: an address that failed before another one connected
  // leaves its error there.
  result.why = Ping(fd, seconds);
  close(fd);
  result.answers = result.why.empty();
  return result;
}
