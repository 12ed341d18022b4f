// What the terminal is sent for colours, colour codes, clears and cursor moves
// (read back by a real terminal emulator in the pty tests).
#include "host/terminal/terminal_output.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const uint8_t kColors[8] = {0x07, 0x0E, 0x0B, 0x0D, 0x0C, 0x0A, 0x0E, 0x07};

// Everything one output sends through a pipe.
class Sent {
 public:
  explicit Sent(bool utf8 = false) {
    if (pipe(fds_) != 0) std::abort();
    out = std::make_unique<TerminalOutput>(fds_[1], utf8, kColors);
  }
  ~Sent() {
    close(fds_[0]);
    close(fds_[1]);
  }
  std::string Take() {
    EXPECT_TRUE(out->Flush());
    close(fds_[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
    fds_[1] = dup(fds_[0]);  // keep the destructor's close harmless
    return text;
  }
  std::unique_ptr<TerminalOutput> out;

 private:
  int fds_[2];
};

TEST(AttributeToSgr, PcColoursBecomeAnsiColours) {
  struct Case {
    uint8_t attribute;
    const char* sgr;
  } cases[] = {
      {0x07, "\x1b[0;37;40m"},    // grey on black
      {0x1F, "\x1b[0;1;37;44m"},  // bright white on blue
      {0x4E, "\x1b[0;1;33;41m"},  // yellow on red
      {0x03, "\x1b[0;36;40m"},    // cyan: PC 3 is ANSI 6
      {0x61, "\x1b[0;34;43m"},    // blue on brown
      {0x8A, "\x1b[0;1;5;32;40m"},
  };
  for (const Case& c : cases) EXPECT_EQ(AttributeToSgr(c.attribute), c.sgr) << int(c.attribute);
}

TEST(SgrForChange, NamesOnlyWhatChangesUnlessAResetIsNeeded) {
  struct Case {
    int from;
    uint8_t to;
    const char* sgr;
  } cases[] = {
      {-1, 0x78, "\x1b[0;1;30;47m"},  // not known: everything named
      {0x7F, 0x7F, ""},
      {0x7F, 0x78, "\x1b[30m"},     // foreground only, bright kept
      {0x71, 0x7F, "\x1b[1;37m"},   // bright gained
      {0x70, 0x07, "\x1b[37;40m"},  // both colours
      {0x07, 0x8A, "\x1b[1;5;32m"},
      {0x78, 0x71, "\x1b[0;34;47m"},    // bright lost: reset, colours again
      {0x8F, 0x0F, "\x1b[0;1;37;40m"},  // blink lost
  };
  for (const Case& c : cases)
    EXPECT_EQ(SgrForChange(c.from, c.to), c.sgr) << c.from << " to " << int(c.to);
}

TEST(TerminalOutput, SendsAColourOnlyWhenItChanges) {
  Sent sent;
  sent.out->SetColor(0x1F);
  sent.out->Print("A");
  sent.out->SetColor(0x1F);
  sent.out->Print("B");
  sent.out->SetColor(0x07);  // never used: nothing sent
  sent.out->SetColor(0x1F);
  sent.out->Print("C");
  EXPECT_EQ(sent.Take(), "\x1b[0;1;37;44mABC");
}

TEST(TerminalOutput, ColourCodesClearAndLineEnds) {
  Sent sent;
  sent.out->SetColor(0x07);
  sent.out->Print(
      "a\x01"
      "b\x0C"
      "c\nd\x07"
      "e");
  EXPECT_EQ(sent.Take(), "\x1b[0;37;40ma\x1b[1;33mb\x1b[2J\x1b[1;1Hc\r\nd\x1b[0;37;40me");
}

TEST(TerminalOutput, Cp437RawOrUtf8) {
  Sent raw(false), utf8(true);
  for (Sent* s : {&raw, &utf8}) {
    s->out->SetColor(0x07);
    s->out->Print("\xDA\xC4\xBF\xFE");
  }
  EXPECT_EQ(raw.Take(), "\x1b[0;37;40m\xDA\xC4\xBF\xFE");
  EXPECT_EQ(utf8.Take(), "\x1b[0;37;40m\u250C\u2500\u2510\u25A0");
}

TEST(TerminalOutput, ScreenFilesEndAtTheEofByteAndForgetTheColour) {
  Sent sent;
  sent.out->SetColor(0x07);
  sent.out->PrintScreen(
      "\x1b[1;31mHI\x1A"
      "SAUCE");
  sent.out->Print("x");
  EXPECT_EQ(sent.Take(), "\x1b[0;37;40m\x1b[1;31mHI\x1b[0;37;40mx");
}

}  // namespace

namespace {

TEST(TerminalOutput, DoublesTheTelnetEscapeByteOnASocket) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  TerminalOutput out(fds[1], false, kColors);
  out.SetColor(0x07);
  out.Print(
      "a\xFF"
      "b");
  ASSERT_TRUE(out.Flush());
  char buffer[64];
  ssize_t n = read(fds[0], buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n > 0 ? n : 0),
            "\x1b[0;37;40ma\xFF\xFF"
            "b");
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
