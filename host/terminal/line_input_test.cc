// Typed lines: echo, editing, the length limit, file-name mode; yes/no.
#include "host/terminal/line_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/host.h"

namespace {

// Plays typed keys into the line and yes/no readers and compares both the result and the exact
// bytes echoed. Type joins the two sides: a string serves as the key source, and a pipe stands in
// for the caller's terminal. The tests are tables of cases run through it.
const uint8_t kColors[8] = {0x07, 0x0E, 0x0B, 0x0D, 0x0C, 0x0A, 0x0E, 0x07};

struct Typed {
  std::string line;
  std::string echoed;
};

// With yesNo given it runs ReadYesNo and leaves the line empty, and max and mode are not used;
// otherwise it runs ReadInputLine.
Typed Type(const std::string& keys, int max, int mode, bool* yesNo = nullptr,
           bool defaultYes = false, const char* language = "en") {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  TerminalOutput out(fds[1], false, kColors);
  size_t next = 0;
  KeySource source = [&]() -> int {
    // The cast keeps bytes from 0x80 up positive, so they are not mistaken for the -1 that marks
    // the end of the keys.
    return next < keys.size() ? static_cast<unsigned char>(keys[next++]) : -1;
  };
  Typed typed;
  if (yesNo)
    *yesNo = ReadYesNo(source, out, defaultYes, YesNoWordsOf(language));
  else
    typed.line = ReadInputLine(source, out, max, mode);
  out.Flush();
  // The write end must be closed before reading, or the read loop would wait for more instead of
  // seeing the end.
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) typed.echoed.append(buffer, n);
  close(fds[0]);
  // Drop the colour the first echo sends.
  if (typed.echoed.rfind("\x1b[", 0) == 0) typed.echoed.erase(0, typed.echoed.find('m') + 1);
  return typed;
}

TEST(ReadInputLine, EchoesEditsAndLimits) {
  struct Case {
    const char* keys;
    int max;
    int mode;
    const char* line;
    // Each backspace that removes something echoes "\b \b". In the second case "helo" loses its o,
    // gains an l, loses it again to 0x7F and takes the p: "help".
    const char* echoed;
  } cases[] = {
      {"hello\r", 40, kInputText, "hello", "hello"},
      {"helo\bl\x7Fp\r", 40, kInputText, "help", "helo\b \bl\b \bp"},
      {"\b\bab\r", 40, kInputText, "ab", "ab"},
      {"abcdef\r", 4, kInputText, "abcd", "abcd"},
      {"a\x01\x1b[Ab\r", 40, kInputText, "a[Ab", "a[Ab"},
      {"\r", 40, kInputText, "", ""},
      {"test.zip\r", 12, kInputFileName, "TEST.ZIP", "TEST.ZIP"},
      {"a b*?/\\:c.z;ip\r", 12, kInputFileName, "ABC.ZIP", "ABC.ZIP"},
      {"$(x)~1.zip\r", 12, kInputFileName, "$(X)~1.ZIP", "$(X)~1.ZIP"},
      {"cut", 40, kInputText, "cut", "cut"},  // the caller went
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Typed typed = Type(c.keys, c.max, c.mode);
    EXPECT_EQ(typed.line, c.line);
    EXPECT_EQ(typed.echoed, c.echoed);
  }
}

TEST(ReadYesNo, TakesYesNoOrTheDefault) {
  struct Case {
    const char* keys;
    bool defaultYes;
    bool yes;
  } cases[] = {
      {"y", false, true},   {"N", true, false},   {"\r", true, true},
      {"\r", false, false}, {"xqy", false, true}, {"", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Starts as the opposite of the expected answer, so a value left unset cannot pass.
    bool yes = !c.yes;
    Type(c.keys, 0, 0, &yes, c.defaultYes);
    EXPECT_EQ(yes, c.yes);
  }
}

// The answer's keys and echo follow the edition's language: J is no key of
// the English edition, and the German one echoes its own words.
TEST(ReadYesNo, KeysAndEchoFollowTheLanguage) {
  struct Case {
    const char* language;
    const char* keys;
    bool defaultYes;
    bool yes;
    const char* echoed;
  } cases[] = {
      {"de", "j", false, true, "Ja"},   {"de", "J", false, true, "Ja"},
      {"de", "n", true, false, "Nein"}, {"de", "\r", true, true, "Ja"},
      {"de", "y", false, true, "Ja"},   {"en", "jy", false, true, "Yes"},
      {"en", "jn", true, false, "No"},  {"en", "\r", false, false, "No"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.keys);
    bool yes = !c.yes;
    Typed typed = Type(c.keys, 0, 0, &yes, c.defaultYes, c.language);
    EXPECT_EQ(yes, c.yes);
    // The whole echo is compared, so a key passed over must leave no trace: "jy" in English echoes
    // just "Yes".
    EXPECT_EQ(typed.echoed, c.echoed);
  }
}

}  // namespace
