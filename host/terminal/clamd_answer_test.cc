/*
 * Checks the three steps of asking clamd: picking the configuration file, finding the socket in
 * its text, and the PING exchange itself. The first two are tables of inputs and results. The
 * exchange runs against a thread that plays clamd on a Unix socket in a fresh temporary directory,
 * whose configuration file names that socket. A test calls Serve before AskClamd and joins the
 * thread afterwards.
 */
#include "host/terminal/clamd_answer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

TEST(ClamdConfigOf, TakesTheConfigFileOptionElseDebiansFile) {
  struct Case {
    std::vector<std::string> words;
    std::string config;
  } cases[] = {
      {{"/usr/bin/clamdscan", "--config-file=/srv/clamd.conf", "--fdpass"}, "/srv/clamd.conf"},
      {{"/usr/bin/clamdscan", "--fdpass", "--config-file", "/srv/c.conf"}, "/srv/c.conf"},
      {{"/usr/bin/clamdscan", "--fdpass", "--no-summary"}, "/etc/clamav/clamd.conf"},
      {{"/usr/bin/clamdscan", "--config-file"}, "/etc/clamav/clamd.conf"},
  };
  // The last word is printed on a failure to tell the cases apart.
  for (const Case& c : cases) EXPECT_EQ(ClamdConfigOf(c.words), c.config) << c.words.back();
}

TEST(ClamdSocketIn, TakesTheLocalSocketElseTheTcpAddress) {
  struct Case {
    const char* text;
    const char* socket;
  } cases[] = {
      {"# LocalSocket /commented\nLocalSocket /run/upsieve/clamd.ctl\nForeground yes\n",
       "/run/upsieve/clamd.ctl"},
      {"TCPSocket 3310\nTCPAddr 127.0.0.1\n", "127.0.0.1:3310"},
      {"TCPSocket 3310\n", "localhost:3310"},
      {"TCPSocket 3310\nLocalSocket /tmp/c.ctl\n", "/tmp/c.ctl"},
      {"Foreground yes\nLogSyslog yes\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ClamdSocketIn(c.text), c.socket) << c.text;
}

class AskClamdTest : public ::testing::Test {
 protected:
  // A directory of its own for each test keeps the socket paths of parallel runs apart.
  void SetUp() override {
    char pattern[] = "/tmp/clamd-answer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    socket_ = dir_ + "/clamd.ctl";
    config_ = dir_ + "/clamd.conf";
    std::ofstream(config_) << "LocalSocket " << socket_ << "\nForeground yes\n";
  }
  void TearDown() override {
    // The directory must be empty before rmdir can remove it. Closing a listener does not delete
    // its socket file.
    std::remove(socket_.c_str());
    std::remove(config_.c_str());
    rmdir(dir_.c_str());
  }

  // A listener on the socket that answers one connection with `reply`.
  std::thread Serve(const std::string& reply) {
    // Bound and listening before the thread starts, so AskClamd can connect at once and wait in
    // the backlog until accept. The socket file outlives the thread, so a second Serve in one test
    // would fail to bind.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(fd, 1), 0);
    // The reply is captured by value, as the caller's string is a temporary. The thread must be
    // joined before it is destroyed, or the program terminates.
    return std::thread([fd, reply] {
      int caller = accept(fd, nullptr, nullptr);
      char command[16] = {};
      ssize_t n = read(caller, command, sizeof command);
      // Six bytes: the five letters and the NUL.
      bool ping = n == 6 && std::memcmp(command, "zPING", 6) == 0;
      EXPECT_TRUE(ping);
      if (ping) {
        EXPECT_EQ(write(caller, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
      }
      // Closed after a wrong command too, so that AskClamd sees the end of the stream instead of
      // waiting out its time limit.
      close(caller);
      close(fd);
    });
  }

  std::string dir_, socket_, config_;
};

TEST_F(AskClamdTest, PongIsAnAnswer) {
  // The explicit length keeps the NUL that ends the answer; a string made from the bare literal
  // would stop before it.
  std::thread server = Serve(std::string("PONG\0", 5));
  ClamdAnswer answer = AskClamd(config_, 5);
  server.join();
  EXPECT_TRUE(answer.answers) << answer.why;
  EXPECT_EQ(answer.socket, socket_);
}

TEST_F(AskClamdTest, NoDaemonOrAnotherReplyIsNoAnswerAndSaysWhy) {
  // Must come before Serve: with no socket file yet, connect fails with the "No such file" error
  // expected below. After a server had gone, its leftover file would give a refused connection
  // instead.
  ClamdAnswer none = AskClamd(config_, 5);
  EXPECT_FALSE(none.answers);
  EXPECT_EQ(none.socket, socket_);
  EXPECT_EQ(none.why, "No such file or directory");

  // 15 characters and the NUL.
  std::thread server = Serve(std::string("UNKNOWN COMMAND\0", 16));
  ClamdAnswer other = AskClamd(config_, 5);
  server.join();
  EXPECT_FALSE(other.answers);
  EXPECT_EQ(other.why, "it answered \"UNKNOWN COMMAND\"");

  ClamdAnswer unread = AskClamd(dir_ + "/missing.conf", 5);
  EXPECT_FALSE(unread.answers);
  EXPECT_EQ(unread.socket, "");
  EXPECT_EQ(unread.why, "its configuration " + dir_ + "/missing.conf cannot be read");
}

}  // namespace
