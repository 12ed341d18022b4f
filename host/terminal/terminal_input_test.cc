// Keys from the connection: Enter as CR LF or CR NUL, cursor keys, and the
// end of the connection.
#include "host/terminal/terminal_input.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::vector<int> KeysOf(const std::string& typed, bool close_after) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  if (write(fds[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) std::abort();
  if (close_after) close(fds[1]);
  TerminalInput input(fds[0]);
  std::vector<int> keys;
  for (int key; (key = input.ReadKey(100)) > 0;) keys.push_back(key);
  if (input.ReadKey(0) < 0) keys.push_back(-1);
  close(fds[0]);
  if (!close_after) close(fds[1]);
  return keys;
}

TEST(TerminalInput, KeysAsTheModuleWantsThem) {
  struct Case {
    std::string typed;
    std::vector<int> keys;
  } cases[] = {
      {"ab\r\nc", {'a', 'b', '\r', 'c'}},
      {std::string("a\r\0b", 4), {'a', '\r', 'b'}},
      {"\r\r", {'\r', '\r'}},
      {"\x1b[Ax\x1b[11~y\x1bOPz", {'x', 'y', 'z'}},
      {"\x1bq", {0x1b, 'q'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(KeysOf(c.typed, false), c.keys);
  }
}

TEST(TerminalInput, EndOfInputIsACallerWhoWent) {
  EXPECT_EQ(KeysOf("y", true), (std::vector<int>{'y', -1}));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[1]);
  TerminalInput input(fds[0]);
  EXPECT_TRUE(input.Gone());
  EXPECT_EQ(input.ReadKey(-1), -1);
  close(fds[0]);
}

TEST(TerminalInput, ALineThatDropsLaterIsStillFound) {
  // Asked again and again, as the module does: the asks right after an
  // answer may be spared, but the drop must show up soon after it happens.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TerminalInput input(fds[0]);
  EXPECT_FALSE(input.Gone());
  EXPECT_FALSE(input.Gone());
  close(fds[1]);
  bool gone = false;
  for (int i = 0; i < 1000 && !gone; ++i) {
    gone = input.Gone();
    if (!gone) usleep(1000);
  }
  EXPECT_TRUE(gone);
  close(fds[0]);
}

}  // namespace

namespace {

TEST(TerminalInput, TelnetCommandsOnASocketAreNoKeys) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  using namespace std::string_literals;
  const std::string typed =
      "\xFF\xFB\x01"                          // IAC WILL ECHO
      "a"                                     //
      "\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0"  // IAC SB NAWS 80x25 IAC SE
      "b\xFF\xFF"                             // a data byte 0xFF
      "\xFF\xF1"                              // IAC NOP
      "c"s;
  ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  TerminalInput input(fds[0], fds[0], true);
  std::vector<int> keys;
  for (int key; (key = input.ReadKey(100)) > 0;) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<int>{'a', 'b', 0xFF, 'c'}));
  close(fds[0]);
  close(fds[1]);
}

}  // namespace

namespace {

using namespace std::string_literals;

TEST(TerminalInput, KeysTypedDuringAWaitAreKeptAndTelnetIsAnswered) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  TerminalInput input(fds[0], fds[0], true);
  const std::string typed =
      "a\xFF\xFD\x05"
      "b"s;
  ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  input.Wait(50);
  char answer[8];
  ASSERT_EQ(read(fds[1], answer, sizeof answer), 3);  // WONT for an unknown option, during the wait
  EXPECT_EQ(std::string(answer, 3), "\xFF\xFC\x05");
  EXPECT_EQ(input.ReadKey(0), 'a');
  EXPECT_EQ(input.ReadKey(0), 'b');
  EXPECT_EQ(input.ReadKey(0), 0);
  close(fds[0]);
  close(fds[1]);
}

TEST(TerminalInput, IdleLimitCountsKeysOnlyAndTheEndOfTimeIsSeen) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  TerminalInput input(fds[0], fds[0], true);
  input.SetIdleLimit(1);
  // NULs and option talk are no keys: they do not keep the caller in.
  std::string noise = std::string(1000, '\0') + "\xFF\xF1\xFF\xFA\x18xx\xFF\xF0"s;
  ASSERT_EQ(write(fds[1], noise.data(), noise.size()), static_cast<ssize_t>(noise.size()));
  long started = TerminalInput::NowMs();
  EXPECT_EQ(input.ReadKey(-1), TerminalInput::kIdle);
  long took = TerminalInput::NowMs() - started;
  EXPECT_GE(took, 950);
  EXPECT_LT(took, 1500);
  // A key restarts the idle clock.
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  EXPECT_EQ(input.ReadKey(-1), 'k');
  EXPECT_EQ(input.ReadKey(100), 0);
  input.SetEndAt(TerminalInput::NowMs() + 100);
  EXPECT_EQ(input.ReadKey(-1), TerminalInput::kTimeUp);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
