// Reads a base we wrote through jamnntpd, a JAM news server, on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/terminal/jam/jam_base.h"

namespace fs = std::filesystem;

namespace jam {
namespace {

// Writes six messages into a JAM base, starts the news server on that directory and checks over
// NNTP that the articles it serves equal what was written. The fixture owns the temporary
// directory and the server process, the client one connection. The base goes out of scope before
// the server starts. Without the server binary the test is skipped, not failed.
constexpr char kServer[] = "/usr/sbin/jamnntpd";

// A free port on loopback, as the kernel hands one out.
int FreePort() {
  // The zeroed address asks for port 0, so bind makes the kernel choose and getsockname reads the
  // choice back. Closing the socket lets the server bind that number.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

// One NNTP conversation: commands out, CRLF lines back.
class NntpClient {
 public:
  // The server needs time to start after the fork, so a refused connection is tried again with a
  // new socket, 100 times at 100 ms, about ten seconds. Resetting fd_ keeps the destructor from
  // closing it twice.
  bool Connect(int port) {
    for (int tries = 0; tries < 100; ++tries) {
      fd_ = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(static_cast<uint16_t>(port));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
      close(fd_);
      fd_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  ~NntpClient() {
    if (fd_ >= 0) close(fd_);
  }
  // Takes one byte per recv so nothing beyond the line feed is swallowed and the next call starts
  // at the next line. At the end of the connection it returns what it has and sets eof_.
  std::string Line() {
    std::string line;
    char ch;
    for (;;) {
      if (recv(fd_, &ch, 1, 0) != 1) {
        eof_ = true;
        break;
      }
      if (ch == '\n') break;
      if (ch != '\r') line += ch;
    }
    return line;
  }
  // Returns the status line alone; the rest of a multi-line answer must be taken with Block before
  // the next command, or it would pass for that command's answer.
  std::string Command(const std::string& text) {
    std::string out = text + "\r\n";
    send(fd_, out.data(), out.size(), MSG_NOSIGNAL);
    return Line();
  }
  // The lines of a multi-line answer, up to the closing ".".
  std::vector<std::string> Block() {
    std::vector<std::string> lines;
    // On a closed connection Line returns an empty string at once, so without eof_ this loop would
    // not end.
    for (std::string line = Line(); line != "." && !eof_; line = Line()) {
      lines.push_back(line.rfind("..", 0) == 0 ? line.substr(1) : line);
    }
    return lines;
  }

 private:
  int fd_ = -1;
  bool eof_ = false;
};

class JamNntpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kServer, X_OK) != 0)
      GTEST_SKIP() << kServer << " is not installed (package jamnntpd)";
    char tmpl[] = "/tmp/jam_nntp_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // TearDown runs after a skip too, when there is neither server nor directory. Waiting first
    // makes sure the server has ended before its files are removed.
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  void StartServer(int port) {
    // Each temporary stream is closed at the end of its statement, so the files are complete
    // before the fork.
    std::ofstream(dir_ + "/groups") << "$SYSOP A 2:1/1 " << dir_ << "/SYSOP\n";
    std::ofstream(dir_ + "/allow") << "127.0.0.1 * *\n";
    std::ofstream(dir_ + "/users") << "";
    // No character set translation: the bytes as they are stored.
    std::ofstream(dir_ + "/xlat") << "read * unknown-8bit\npost * \"\"\n";
    server_ = fork();
    if (server_ == 0) {
      std::string p = std::to_string(port);
      std::string g = dir_ + "/groups", a = dir_ + "/allow", u = dir_ + "/users",
                  x = dir_ + "/xlat", l = dir_ + "/log";
      execl(kServer, kServer, "-p", p.c_str(), "-g", g.c_str(), "-a", a.c_str(), "-u", u.c_str(),
            "-x", x.c_str(), "-l", l.c_str(), "-noecholog", static_cast<char*>(nullptr));
      // Reached only when execl fails; _exit keeps the child from running the test program's exit
      // handlers.
      _exit(127);
    }
  }

  std::string dir_;
  pid_t server_ = -1;
};

TEST_F(JamNntpTest, ServerReadsOurHeadersAndTexts) {
  constexpr int kCount = 6;
  std::vector<Message> written;
  {
    Base base;
    ASSERT_TRUE(base.Open(dir_ + "/SYSOP")) << base.Error();
    for (int i = 1; i <= kCount; ++i) {
      Message m;
      m.from = "UPSIEVE";
      m.to = i % 2 ? "Sysop Name" : "John Caller";
      m.subject = "Upload number " + std::to_string(i);
      m.lines = {"First line of message " + std::to_string(i), "", "Last line"};
      m.isPrivate = i % 2 == 1;
      m.dateWritten = LocalUnixTime(std::time(nullptr));
      ASSERT_TRUE(base.Append(m)) << base.Error();
      written.push_back(m);
    }
  }
  int port = FreePort();
  StartServer(port);
  NntpClient nntp;
  ASSERT_TRUE(nntp.Connect(port)) << "jamnntpd did not listen on port " << port;
  // The greeting has to be read here, or the first Command would return it as its answer.
  EXPECT_EQ(nntp.Line().substr(0, 3), "200");

  // "211 count first last SYSOP ...". The Debian amd64 build counts 16 bytes
  // per index record, so it serves half of the messages; every one it serves
  // must be one of ours, whole.
  std::string group = nntp.Command("GROUP SYSOP");
  ASSERT_EQ(group.substr(0, 3), "211") << group;
  // For "211 3 1 3 SYSOP", substr(4) starts at the first 3 and stoi stops at the space, giving 3.
  int count = std::stoi(group.substr(4));
  EXPECT_GE(count, kCount / 2) << group;
  EXPECT_LE(count, kCount) << group;

  for (int article = 1; article <= count; ++article) {
    SCOPED_TRACE("article " + std::to_string(article));
    std::string answer = nntp.Command("ARTICLE " + std::to_string(article));
    ASSERT_EQ(answer.substr(0, 3), "220") << answer;
    std::vector<std::string> lines = nntp.Block();
    auto header = [&](const std::string& name) {
      for (const std::string& l : lines) {
        if (l.empty()) break;
        if (l.rfind(name + ": ", 0) == 0) return l.substr(name.size() + 2);
      }
      return std::string();
    };
    std::string subject = header("Subject");
    const Message* match = nullptr;
    for (const Message& m : written) {
      if (m.subject == subject) match = &m;
    }
    ASSERT_NE(match, nullptr) << "unknown subject \"" << subject << "\"";
    EXPECT_EQ(header("X-JAM-From"), match->from);
    EXPECT_EQ(header("X-JAM-To"), match->to);
    EXPECT_EQ(header("X-JAM-Attributes").find("Private") != std::string::npos, match->isPrivate);
    // The first empty line ends the headers; the message's own empty second line comes later and
    // stays in the text.
    auto body = std::find(lines.begin(), lines.end(), std::string());
    ASSERT_NE(body, lines.end());
    std::vector<std::string> text(body + 1, lines.end());
    EXPECT_EQ(text, match->lines);
  }
  nntp.Command("QUIT");
}

}  // namespace
}  // namespace jam
