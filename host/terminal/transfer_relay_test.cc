// The transfer relay between a caller's telnet line and a program: 8-bit
// clean both ways with the telnet escapes, the program ended when the line
// drops, and a transfer that moves nothing ended at the idle limit with the
// program's whole process group.
#include "host/terminal/transfer_relay.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>

#include "host/terminal/terminal_input.h"

namespace {

using namespace std::string_literals;

// A program in a process group of its own on one end of a socketpair; the
// other end is returned in `programFd`.
pid_t StartProgram(const char* shellLine, int& programFd) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    dup2(ends[1], 0);
    dup2(ends[1], 1);
    close_range(3, ~0U, 0);  // the test's other descriptors stay with the test
    execl("/bin/sh", "sh", "-c", shellLine, static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);
  close(ends[1]);
  programFd = ends[0];
  return pid;
}

struct Line {
  int caller = -1, host = -1;
  Line() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
    caller = ends[0];
    host = ends[1];
  }
  ~Line() {
    if (caller >= 0) close(caller);
    close(host);
  }
  std::string ReadAll() {
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(caller, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    return got;
  }
};

TEST(TransferRelay, CarriesEveryByteValueBothWays) {
  Line line;
  TerminalInput input(line.host, line.host, true);
  int programFd;
  // The program answers with what it was sent, then ends.
  pid_t pid = StartProgram("head -c 1792; printf '\\377\\015\\012'", programFd);
  std::string sent;
  for (int i = 0; i < 256; ++i) sent += static_cast<char>(i);
  sent += std::string(1536, '\xFF');
  std::string escaped;
  for (char c : sent) {
    escaped += c;
    if (c == '\xFF') escaped += c;
  }
  // Option talk in the middle of the data is answered and taken out.
  // (between two escaped 0xFF, the pairs beginning at 255).
  escaped.insert(301, "\xFF\xFB\x05"s);
  std::thread caller([&] {
    for (size_t at = 0; at < escaped.size(); at += 7)
      ASSERT_GT(write(line.caller, escaped.data() + at, std::min<size_t>(7, escaped.size() - at)),
                0);
  });
  TransferRelay relay(input, programFd, 10);
  int status = -1;
  ASSERT_TRUE(relay.Run(pid, status));
  caller.join();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(relay.callerGone());
  shutdown(line.host, SHUT_WR);
  std::string expected = "\xFF\xFE\x05"s;  // DONT for the option offered
  expected += escaped.substr(0, 301) + escaped.substr(304);
  expected += "\xFF\xFF\r\n";
  std::string got = line.ReadAll();
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected)
      << "the bytes differ at "
      << std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first -
             got.begin();
  close(programFd);
}

TEST(TransferRelay, ALineThatDropsEndsTheProgram) {
  Line line;
  TerminalInput input(line.host, line.host, true);
  int programFd;
  pid_t pid = StartProgram("trap '' PIPE; cat", programFd);
  close(line.caller);
  line.caller = -1;
  TransferRelay relay(input, programFd, 0);
  int status = -1;
  ASSERT_TRUE(relay.Run(pid, status));
  EXPECT_TRUE(relay.callerGone());
  EXPECT_TRUE(input.Gone());
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(programFd);
}

TEST(TransferRelay, ATransferThatMovesNothingIsEndedWithItsWholeGroup) {
  Line line;
  TerminalInput input(line.host, line.host, true);
  int programFd;
  // A program that waits for ever, and a child of its own that does too.
  pid_t pid = StartProgram("sleep 300 & sleep 300", programFd);
  TransferRelay relay(input, programFd, 1);
  long started = TerminalInput::NowMs();
  int status = -1;
  ASSERT_TRUE(relay.Run(pid, status));
  long took = TerminalInput::NowMs() - started;
  EXPECT_TRUE(relay.idleEnded());
  EXPECT_FALSE(relay.callerGone());
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_GE(took, 900);
  EXPECT_LT(took, 5000);
  // Nothing of the group is left (the orphan is reaped by init soon after).
  bool left = true;
  for (int i = 0; i < 200 && left; ++i) {
    left = kill(-pid, 0) == 0;
    if (left) usleep(10000);
  }
  EXPECT_FALSE(left);
  close(programFd);
}

}  // namespace
