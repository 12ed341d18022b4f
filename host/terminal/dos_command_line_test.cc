// Splitting DOS command lines into words and redirections.
#include "host/terminal/dos_command_line.h"

#include <gtest/gtest.h>

namespace {

// The flags go whether a blank follows them or not, and a line of nothing else becomes empty. In
// "PKZIP *.*" the star is not in front, so it stays.
TEST(DropHostFlags, RemovesTheLeadingFlagsOnly) {
  EXPECT_EQ(DropHostFlags("*Q*Z*X PKZIP.EXE -ex"), "PKZIP.EXE -ex");
  EXPECT_EQ(DropHostFlags("*Q*Z*XPKZIP"), "PKZIP");
  EXPECT_EQ(DropHostFlags("PKZIP *.*"), "PKZIP *.*");
  EXPECT_EQ(DropHostFlags("*Q*Z*X "), "");
}

// One line and the split expected of it; `error` says only whether there is a reason.
struct SplitCase {
  const char* line;
  std::vector<std::string> words;
  const char* input;
  const char* output;
  bool append;
  bool error;
};

// Covers signs glued to words, an argument after the output file, quoted signs and an empty quoted
// word. "CMD < > X" shows that splitting goes on after an error: the output is still X.
TEST(SplitDosCommandLine, WordsAndRedirections) {
  const SplitCase cases[] = {
      {"ZIP  A.ZIP\t*.*", {"ZIP", "A.ZIP", "*.*"}, "", "", false, false},
      {"ZIP A.ZIP -z<C:\\X\\BANNER.TXT",
       {"ZIP", "A.ZIP", "-z"},
       "C:\\X\\BANNER.TXT",
       "",
       false,
       false},
      {"ZIP A.ZIP -z < C:\\B.TXT", {"ZIP", "A.ZIP", "-z"}, "C:\\B.TXT", "", false, false},
      {"LIST>OUT.TXT", {"LIST"}, "", "OUT.TXT", false, false},
      {"LIST >>OUT.TXT X", {"LIST", "X"}, "", "OUT.TXT", true, false},
      {"CMD \"two words\" \"\"", {"CMD", "two words", ""}, "", "", false, false},
      {"CMD \"a<b\"", {"CMD", "a<b"}, "", "", false, false},
      {"CMD A;B.ZIP $(X).ZIP", {"CMD", "A;B.ZIP", "$(X).ZIP"}, "", "", false, false},
      {"CMD <", {"CMD"}, "", "", false, true},
      {"CMD < > X", {"CMD"}, "", "X", false, true},
  };
  for (const SplitCase& c : cases) {
    // Names the line in a failure message, as all cases share the checks below.
    SCOPED_TRACE(c.line);
    DosCommandLine split = SplitDosCommandLine(c.line);
    EXPECT_EQ(split.words, c.words);
    EXPECT_EQ(split.input, c.input);
    EXPECT_EQ(split.output, c.output);
    EXPECT_EQ(split.append, c.append);
    // The wording of the reason is left free.
    EXPECT_EQ(!split.error.empty(), c.error);
  }
}

}  // namespace
