// The program runner against a temporary DOS drive, with small shell-free
// host programs standing in for archivers.
#include "host/terminal/program_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "dos/dos.h"

namespace fs = std::filesystem;

namespace {

// Gives an empty string for a file that cannot be opened, which the process checks below use to
// tell that a /proc entry has vanished.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates the missing parent directories first. The stream is a temporary, so the file is written
// and closed before the function returns and a script can be run at once.
void WriteAll(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Gives each test a drive C in root_/c and a directory for scripts in root_/bin, outside the
// drive. Tests change the program map, the current DOS directory and the scripts, then run a line
// and read what the program left in a file.
class ProgramRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/runner_test.XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "c");
    fs::create_directories(root_ / "bin");
    ASSERT_TRUE(machine_.MapDrive('C', (root_ / "c").string()));
    // A program that writes each argument on its own line, then its working
    // directory, then its standard input, into the file named by ARGS_OUT.
    WriteScript("showargs",
                "#!/bin/sh\n"
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$ARGS_OUT\"\n"
                "printf 'cwd=%s\\n' \"$(pwd -P)\" >> \"$ARGS_OUT\"\n"
                "printf 'drives=%s\\n' \"$UPSIEVE_DRIVES\" >> \"$ARGS_OUT\"\n"
                "printf 'stdin=%s\\n' \"$(cat)\" >> \"$ARGS_OUT\"\n");
    // Both names lead to the same script; they differ in the flag. PKZIP gets its DOS paths
    // translated, PURG_SIV gets its words as they stand and the drive map as well.
    programs_["PKZIP"] = {(root_ / "bin/showargs").string(), false};
    programs_["PURG_SIV"] = {(root_ / "bin/showargs").string(), true};
    // The command is split at blanks, so sleep is looked up on PATH and 30 comes before any words
    // of the line.
    programs_["SLEEPER"] = {"sleep 30", false};
    programs_["FAILER"] = {"false", false};
    // The script learns its output file from the environment, so its arguments hold nothing but
    // the words under test.
    setenv("ARGS_OUT", (root_ / "args.txt").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ARGS_OUT");
    fs::remove_all(root_);
  }

  void WriteScript(const std::string& name, const std::string& text) {
    WriteAll(root_ / "bin" / name, text);
    // A mapped or found program must be a regular file with execute permission, or the lookup
    // treats it as missing.
    fs::permissions(root_ / "bin" / name, fs::perms::owner_all);
  }

  // The lines the stand-in program wrote.
  std::vector<std::string> Args() {
    std::vector<std::string> lines;
    std::istringstream in(ReadAll(root_ / "args.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Joins text only: the name must have the case and the slashes of the host file, and it need not
  // exist.
  std::string C(const std::string& relative) { return (root_ / "c" / relative).string(); }

  fs::path root_;
  dos::Machine machine_;
  ProgramMap programs_;
};

struct LineCase {
  const char* name;
  const char* line;
  std::vector<std::string> expected;  // the stand-in's argument lines; "@c/" is drive C
};

TEST_F(ProgramRunnerTest, WordsReachTheProgramTranslated) {
  WriteAll(C("UPLOAD.1/TEST.ZIP"), "zip");
  WriteAll(C("UPLOAD.1/long name file.zip"), "zip");
  WriteAll(C("A;B.ZIP"), "x");
  WriteAll(C("$(X).ZIP"), "x");
  // The current DOS directory becomes the program's working directory. It also decides about the
  // bare names below: A;B.ZIP and $(X).ZIP count as DOS paths because they hold a dot and exist
  // here.
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  // A path with a mapped drive is translated even when nothing exists there. In
  // -zC:\UPLOAD.1\TEST.ZIP the drive letter stands at index 2 with a colon and a backslash behind
  // it, so the first two characters are kept and the rest is translated. -zQ:\X has the same
  // shape, but drive Q is not mapped, and -x:y is too short to hold a switch letter and a drive
  // path.
  const LineCase cases[] = {
      {"flags dropped, switches kept", "*Q*Z*X PKZIP.EXE -ex /p", {"-ex", "/p"}},
      {"drive path translated", "*Q*Z*X pkzip C:\\UPLOAD.1\\TEST.ZIP", {"@c/UPLOAD.1/TEST.ZIP"}},
      {"not yet existing path translated", "*Q*Z*X PKZIP C:\\NEW\\OUT.ZIP", {"@c/NEW/OUT.ZIP"}},
      {"alias resolved to the host name",
       "*Q*Z*X PKZIP C:\\UPLOAD.1\\LONGNA~1.ZIP",
       {"@c/UPLOAD.1/long name file.zip"}},
      {"semicolon name is one word", "*Q*Z*X PKZIP A;B.ZIP", {"@c/A;B.ZIP"}},
      {"dollar name is one word", "*Q*Z*X PKZIP $(X).ZIP", {"@c/$(X).ZIP"}},
      {"quoted blanks stay one word", "*Q*Z*X PKZIP \"a b\"", {"a b"}},
      {"path glued to a switch translated",
       "*Q*Z*X PKZIP -zC:\\UPLOAD.1\\TEST.ZIP -oC:\\NEW\\",
       {"-z@c/UPLOAD.1/TEST.ZIP", "-o@c/NEW"}},
      {"switch with a colon but no drive path kept",
       "*Q*Z*X PKZIP -x:y -zQ:\\X",
       {"-x:y", "-zQ:\\X"}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this a run that wrote nothing could pass on the lines of the case before.
    fs::remove(root_ / "args.txt");
    EXPECT_EQ(RunProgramLine(c.line, machine_, programs_, {}), 0);
    std::vector<std::string> args = Args();
    ASSERT_GE(args.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      std::string want = c.expected[i];
      size_t at = want.find("@c/");
      // What stands before the mark is kept: "-o@c/NEW" has it at 2 and becomes -o followed by the
      // host path of NEW.
      if (at != std::string::npos) want = want.substr(0, at) + C(want.substr(at + 3));
      EXPECT_EQ(args[i], want);
    }
    // The working directory right behind the last expected argument shows that no further argument
    // was passed. The script prints it with links resolved, hence the canonical path.
    EXPECT_EQ(args[c.expected.size()], "cwd=" + fs::canonical(root_ / "c").string());
  }
}

TEST_F(ProgramRunnerTest, SemicolonInAWordRunsNothingElse) {
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  std::string marker = (root_ / "pwned").string();
  // No shell reads the line, so the semicolon and the $( ) are plain characters in arguments of
  // PKZIP and no touch is run.
  EXPECT_EQ(RunProgramLine("*Q*Z*X PKZIP X;touch " + marker + " $(touch " + marker + ")", machine_,
                           programs_, {}),
            0);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ProgramRunnerTest, WildcardsExpandInDosOrderOrPassThrough) {
  WriteAll(C("UPTEST.1/B.TXT"), "b");
  WriteAll(C("UPTEST.1/A.TXT"), "a");
  WriteAll(C("UPTEST.1/C.DAT"), "c");
  // Seen under an alias that sorts second; the program gets its host name.
  WriteAll(C("UPTEST.1/a long name.txt"), "l");
  // Hidden and system entries are left out, as a DOS search leaves them.
  WriteAll(C("UPTEST.1/.dotfile"), "d");
  WriteAll(C("UPTEST.1/HIDDEN.TXT"), "h");
  WriteAll(C("UPTEST.1/SYSTEM.DAT"), "s");
  ASSERT_EQ(machine_.SetAttributes("C:\\UPTEST.1\\HIDDEN.TXT", dos::kAttrHidden), 0);
  ASSERT_EQ(machine_.SetAttributes("C:\\UPTEST.1\\SYSTEM.DAT", dos::kAttrSystem), 0);
  // Where the file system keeps no extended attributes they cannot be hidden.
  uint8_t attrib = 0;
  // The attribute is read back because the call above can succeed without the bit being kept, and
  // the expected list depends on it.
  ASSERT_EQ(machine_.GetAttributes("C:\\UPTEST.1\\HIDDEN.TXT", attrib), 0);
  const bool stored = (attrib & dos::kAttrHidden) != 0;
  ASSERT_EQ(machine_.ChangeDir("C:\\UPTEST.1"), 0);
  std::vector<std::string> order = {C("UPTEST.1/A.TXT"), C("UPTEST.1/a long name.txt"),
                                    C("UPTEST.1/B.TXT"), C("UPTEST.1/C.DAT")};
  if (!stored) {
    order.insert(order.begin() + 3, C("UPTEST.1/HIDDEN.TXT"));
    order.push_back(C("UPTEST.1/SYSTEM.DAT"));
  }

  // The first pattern names its directory and the second relies on the current one; both must give
  // the same full host paths. The long name fits the eight and three question marks through its
  // DOS alias.
  for (const char* line : {"PKZIP C:\\UPTEST.1\\*.*", "PKZIP ????????.???"}) {
    SCOPED_TRACE(line);
    ASSERT_EQ(RunProgramLine(line, machine_, programs_, {}), 0);
    std::vector<std::string> args = Args();
    // The words end where the stand-in's own lines begin.
    args.erase(std::find_if(args.begin(), args.end(),
                            [](const std::string& a) { return a.starts_with("cwd="); }),
               args.end());
    EXPECT_EQ(args, order);
  }
  // With no match the word is translated as it stands, wildcard included, and the program has to
  // deal with the missing files itself.
  ASSERT_EQ(RunProgramLine("PKZIP C:\\UPTEST.1\\*.ARJ", machine_, programs_, {}), 0);
  EXPECT_EQ(Args()[0], C("UPTEST.1/*.ARJ"));
}

TEST_F(ProgramRunnerTest, GluedRedirectionsUseDosFiles) {
  WriteAll(C("X/BANNER.TXT"), "the banner");
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  ASSERT_EQ(RunProgramLine("*Q*Z*X PKZIP ARCH.ZIP -z<C:\\X\\BANNER.TXT", machine_, programs_, {}),
            0);
  std::vector<std::string> args = Args();
  // Two arguments and the script's three lines of its own make five, so the input is at index 4.
  ASSERT_GE(args.size(), 5u);
  // A bare name is translated only when it exists in the current directory. ARCH.ZIP does not, so
  // it arrives unchanged.
  EXPECT_EQ(args[0], "ARCH.ZIP");
  EXPECT_EQ(args[1], "-z");
  EXPECT_EQ(args[4], "stdin=the banner");

  programs_["ECHO"] = {"echo", false};
  // The redirection sign ends the word even without a blank before it, and the file name is a DOS
  // path. A single sign starts the file, the double one in the next line adds to it.
  ASSERT_EQ(RunProgramLine("ECHO one>C:\\OUT.TXT", machine_, programs_, {}), 0);
  ASSERT_EQ(RunProgramLine("ECHO two >>C:\\OUT.TXT", machine_, programs_, {}), 0);
  EXPECT_EQ(ReadAll(C("OUT.TXT")), "one\ntwo\n");
}

TEST_F(ProgramRunnerTest, DosProgramGetsItsWordsAndTheDriveMap) {
  WriteAll(C("UPTEST.1/A.TXT"), "a");
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  ASSERT_EQ(RunProgramLine("*Q*Z*X PURG_SIV.EXE C:\\UPTEST.1\\ /p /n /v", machine_, programs_, {}),
            0);
  std::vector<std::string> args = Args();
  // Four words, then the working directory at index 4 and the drive map at index 5.
  ASSERT_GE(args.size(), 6u);
  // The drive letter and the closing backslash are both still there, while a translated word would
  // be a host path.
  EXPECT_EQ(args[0], "C:\\UPTEST.1\\");
  EXPECT_EQ(args[1], "/p");
  EXPECT_EQ(args[5], "drives=" + machine_.MapText());
}

// PURG_SIV takes DOS paths only: handed a host path it would ignore it as a
// switch and purge its current directory instead. So it gets its words
// untouched however the sysop's map names it, and also when found on PATH.
TEST_F(ProgramRunnerTest, PurgeToolAlwaysGetsItsDosWords) {
  WriteAll(C("UPTEST.1/A.TXT"), "a");
  // Lower case on purpose: the search along PATH tries PURG_SIV first and then purg_siv, so the
  // third case also covers the second try.
  WriteScript("purg_siv", ReadAll(root_ / "bin/showargs"));
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The script directory goes in front, and the old PATH stays behind it because the script itself
  // needs cat.
  setenv("PATH", ((root_ / "bin").string() + ":" + path).c_str(), 1);
  struct Case {
    const char* name;
    bool mapped, dos;
  } cases[] = {{"mapped as DOS program", true, true},
               {"mapped as plain command", true, false},
               {"found on PATH", false, false}};
  for (const Case& c : cases) {
    // Each case starts without an entry, so the last one has to find the tool on PATH.
    programs_.erase("PURG_SIV");
    if (c.mapped) programs_["PURG_SIV"] = {(root_ / "bin/purg_siv").string(), c.dos};
    ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
    fs::remove(root_ / "args.txt");
    EXPECT_EQ(
        RunProgramLine("*Q*Z*X PURG_SIV.EXE C:\\UPTEST.1\\ /p /n /v", machine_, programs_, {}), 0)
        << c.name;
    std::vector<std::string> args = Args();
    ASSERT_GE(args.size(), 6u) << c.name;
    EXPECT_EQ(args[0], "C:\\UPTEST.1\\") << c.name;
    EXPECT_EQ(args[5], "drives=" + machine_.MapText()) << c.name;
  }
  // The environment belongs to the whole process, so a changed PATH would reach the tests after
  // this one.
  setenv("PATH", path.c_str(), 1);
}

TEST_F(ProgramRunnerTest, FailuresGiveNonZeroResults) {
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  // In neither the map nor PATH, so the line is refused before a process is started.
  EXPECT_EQ(RunProgramLine("*Q*Z*X NOSUCHPROGRAM_XYZ.EXE A B", machine_, programs_, {}),
            kRunNotStarted);
  // Once the host flags are dropped no word is left to name a program.
  EXPECT_EQ(RunProgramLine("*Q*Z*X", machine_, programs_, {}), kRunNotStarted);
  EXPECT_EQ(RunProgramLine("PKZIP <", machine_, programs_, {}), kRunNotStarted);
  // This program did start, so its own exit code comes back and not the code for a failed start.
  EXPECT_EQ(RunProgramLine("FAILER", machine_, programs_, {}), 1);
  // The name is in the map, but its command has a slash and is checked at that place only. A
  // mapped name whose command is missing is not searched for on PATH under its DOS name.
  programs_["BROKEN"] = {(root_ / "bin/missing").string(), false};
  EXPECT_EQ(RunProgramLine("BROKEN", machine_, programs_, {}), kRunNotStarted);
}

TEST_F(ProgramRunnerTest, UnmappedProgramsComeFromPath) {
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  // The extension is cut off, and when TRUE is not on PATH the lower case name true is tried.
  EXPECT_EQ(RunProgramLine("*Q*Z*X TRUE.EXE", machine_, programs_, {}), 0);
  EXPECT_EQ(RunProgramLine("*Q*Z*X false", machine_, programs_, {}), 1);
}

// Where a name was found on PATH is remembered, as a shell does: looked up
// again once that program is gone or PATH has changed.
TEST_F(ProgramRunnerTest, APathLookupHoldsUntilItsProgramGoesOrPathChanges) {
  for (const char* dir : {"bin1", "bin2"}) {
    WriteAll(root_ / dir / "findme", "#!/bin/sh\n");
    fs::permissions(root_ / dir / "findme", fs::perms::owner_all);
  }
  std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  std::string both = (root_ / "bin1").string() + ":" + (root_ / "bin2").string();
  setenv("PATH", both.c_str(), 1);
  // Prepares the line without running it; the first word of the result is the path the lookup
  // chose, and an empty text means that none was found.
  auto found = [&] {
    PreparedProgram prepared = PrepareProgramLine("FINDME", machine_, programs_);
    return prepared.argv.empty() ? std::string() : prepared.argv[0];
  };
  EXPECT_EQ(found(), (root_ / "bin1/findme").string());
  fs::remove(root_ / "bin1/findme");
  // The remembered path is checked before it is used. It is no longer executable, so PATH is
  // walked again and bin2 is next.
  EXPECT_EQ(found(), (root_ / "bin2/findme").string());
  WriteAll(root_ / "bin1/findme", "#!/bin/sh\n");
  fs::permissions(root_ / "bin1/findme", fs::perms::owner_all);
  // bin1 comes first on PATH and has the program again, but the remembered one in bin2 still works
  // and no new walk is made.
  EXPECT_EQ(found(), (root_ / "bin2/findme").string());
  // The text of PATH is part of the key under which a find is remembered, so another PATH starts
  // without the find in bin2.
  setenv("PATH", (root_ / "bin1").string().c_str(), 1);
  EXPECT_EQ(found(), (root_ / "bin1/findme").string());
  fs::remove(root_ / "bin1/findme");
  // With the program gone and no other directory to try, the lookup fails and the old find is
  // forgotten.
  EXPECT_EQ(found(), "");
  setenv("PATH", saved.c_str(), 1);
}

// The directories among a line's words are watched while the program runs,
// those a wildcard brings in too, but never a link to one.
TEST_F(ProgramRunnerTest, DirectoryWordsAreWatchedButNoLink) {
  WriteAll(C("UPTEST.1/A.TXT"), "a");
  WriteAll(C("UPTEST.1/SUB/B.TXT"), "b");
  WriteAll(root_ / "outside/C.TXT", "c");
  fs::create_directory_symlink(root_ / "outside", C("UPTEST.1/LNK"));
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  // The line is only prepared, since the list of watched directories is complete before anything
  // runs.
  PreparedProgram prepared = PrepareProgramLine(
      "PKZIP C:\\UPTEST.1\\*.* C:\\UPTEST.1 C:\\UPTEST.1\\LNK", machine_, programs_);
  // SUB comes from the wildcard and UPTEST.1 from the second word. LNK turns up in both ways and
  // is left out each time, as the directory check does not follow links.
  EXPECT_EQ(prepared.watchedDirs, (std::vector<std::string>{C("UPTEST.1/SUB"), C("UPTEST.1")}));
  // The program, three matches of the wildcard (A.TXT, SUB and LNK) and the two words behind it.
  EXPECT_EQ(prepared.argv.size(), 6u);
}

TEST_F(ProgramRunnerTest, TimeLimitKillsTheProcessGroup) {
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  RunOptions options;
  options.timeLimitSeconds = 1;
  // Left alone the program would sleep for 30 seconds and give 0. A program ended by a signal
  // gives the base value plus the signal number instead.
  EXPECT_EQ(RunProgramLine("SLEEPER", machine_, programs_, options), kRunKilledBase + SIGKILL);

  // A program that leaves a sleeping child of its own: the child goes too.
  std::string pidFile = (root_ / "grandchild.pid").string();
  // The script notes the process number of its background sleep and then waits, so both are alive
  // when the limit is reached.
  WriteScript("spawner", "#!/bin/sh\nsleep 30 &\necho $! > " + pidFile + "\nwait\n");
  programs_["SPAWNER"] = {(root_ / "bin/spawner").string(), false};
  EXPECT_EQ(RunProgramLine("SPAWNER", machine_, programs_, options), kRunKilledBase + SIGKILL);
  pid_t grandchild = std::stoi(ReadAll(pidFile));
  // A killed process keeps its /proc entry in state Z until its parent, or whoever has inherited
  // it, collects it. It runs no more, so it counts as gone like one without an entry.
  auto gone = [&] {
    std::string stat = ReadAll("/proc/" + std::to_string(grandchild) + "/stat");
    size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0);
  };
  // The kill and the collecting take a moment after the run has returned; 200 rounds of 10 ms
  // allow two seconds.
  for (int i = 0; i < 200 && !gone(); ++i) usleep(10000);
  EXPECT_TRUE(gone());
}

TEST_F(ProgramRunnerTest, UnderATimeLimitAQuickProgramGivesItsOwnExit) {
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  WriteScript("exit3", "#!/bin/sh\nexit 3\n");
  programs_["EXIT3"] = {(root_ / "bin/exit3").string(), false};
  RunOptions options;
  options.timeLimitSeconds = 5;
  // The limit of five seconds is not reached, so what comes back must be the program's own exit
  // code and no kill result.
  for (const auto& [line, exit] : std::vector<std::pair<std::string, int>>{
           {"*Q*Z*X TRUE.EXE", 0}, {"FAILER", 1}, {"EXIT3", 3}}) {
    EXPECT_EQ(RunProgramLine(line, machine_, programs_, options), exit) << line;
  }
}

TEST_F(ProgramRunnerTest, NoDescriptorOfTheHostReachesTheProgram) {
  // Open without close-on-exec, low and above 1023: the program sees neither.
  int low = open("/dev/null", O_RDONLY);
  // Descriptors 0 to 2 are the program's standard streams and are open in it anyway, so the test
  // needs a higher one.
  ASSERT_GE(low, 3);
  // The copy made by dup2 does not inherit close-on-exec. The call fails when the limit on open
  // files is not above 1500.
  ASSERT_EQ(dup2(low, 1500), 1500);
  WriteScript("fds", "#!/bin/sh\n[ -e /proc/$$/fd/" + std::to_string(low) +
                         " ] && exit 7\n[ -e /proc/$$/fd/1500 ] && exit 15\nexit 0\n");
  // The exit code tells which descriptor got through: 7 for the low one, 15 for 1500.
  programs_["FDS"] = {(root_ / "bin/fds").string(), false};
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  EXPECT_EQ(RunProgramLine("FDS", machine_, programs_, {}), 0);
  close(1500);
  close(low);
}

TEST_F(ProgramRunnerTest, NoTimeLimitByDefault) {
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  // Longer than the one second that ends the sleeper in the kill test, so a limit of that length
  // left on by default would show.
  programs_["NAP"] = {"sleep 1.5", false};
  EXPECT_EQ(RunProgramLine("NAP", machine_, programs_, {}), 0);
}

TEST_F(ProgramRunnerTest, OutputGoesWhereTheHostSays) {
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  programs_["ECHO"] = {"echo", false};
  std::string logPath = (root_ / "host.log").string();
  int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  RunOptions options;
  // One descriptor serves as the program's output and as the log, so the text of both is looked
  // for in the same file. Opened for appending, it keeps one writer from overwriting the other.
  options.outputFd = log;
  options.logFd = log;
  ASSERT_EQ(RunProgramLine("ECHO hello", machine_, programs_, options), 0);
  close(log);
  std::string text = ReadAll(logPath);
  EXPECT_NE(text.find("hello\n"), std::string::npos);
  EXPECT_NE(text.find("run: "), std::string::npos);
}

TEST_F(ProgramRunnerTest, TheLogGivesEachProgramsExitAndTime) {
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  programs_["NAP"] = {"sleep 0.2", false};
  std::string logPath = (root_ / "host.log").string();
  int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  RunOptions options;
  options.logFd = log;
  ASSERT_EQ(RunProgramLine("NAP", machine_, programs_, options), 0);
  close(log);
  std::string text = ReadAll(logPath);
  size_t at = text.find("exit 0 after ");
  ASSERT_NE(at, std::string::npos) << text;
  // "exit 0 after " has 13 characters, so the number starts right behind it, and atof stops at the
  // blank before ms: "exit 0 after 203.417 ms" gives 203.417.
  double ms = std::atof(text.c_str() + at + 13);
  // The sleep sets the lower bound of 200 ms; the upper one is wide, so that a slow machine does
  // not fail the test.
  EXPECT_GE(ms, 200.0) << text;
  EXPECT_LT(ms, 20000.0) << text;
  // Milliseconds with three places, which the benchmark reads back.
  EXPECT_TRUE(std::regex_search(text, std::regex("\nexit 0 after [1-9][0-9]*\\.[0-9]{3} ms\n$")))
      << text;
}

// The options bbshost gives every program but the transfer.
RunOptions Detached(int logFd, const ProgramLimits& limits = {}) {
  RunOptions options;
  options.logFd = logFd;
  options.outputToLog = true;
  options.ownSession = true;
  options.limits = limits;
  return options;
}

bool ProcessGone(pid_t pid) {
  std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  // The name stands in parentheses and may hold one itself, so the last one is searched for. In
  // "123 (sleep) Z 1" the state is two characters behind it.
  size_t close = stat.rfind(')');
  return stat.empty() || (close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0);
}

TEST_F(ProgramRunnerTest, NothingAProgramStartedOutlivesItsRun) {
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  std::string pidFile = (root_ / "left.pid").string();
  // Ends at once, leaving a sleeper behind with the output pipe open.
  WriteScript("leaver", "#!/bin/sh\nsleep 300 &\necho $! > " + pidFile + "\nexit 0\n");
  programs_["LEAVER"] = {(root_ / "bin/leaver").string(), false};
  // The result is the script's own 0, and it has to come although the sleeper still holds the
  // output pipe. No time limit is set, so waiting for the end of that pipe would take 300 seconds.
  EXPECT_EQ(RunProgramLine("LEAVER", machine_, programs_, Detached(-1)), 0);
  pid_t left = std::stoi(ReadAll(pidFile));
  for (int i = 0; i < 200 && !ProcessGone(left); ++i) usleep(10000);
  EXPECT_TRUE(ProcessGone(left));
}

TEST_F(ProgramRunnerTest, ADetachedProgramHasNoTerminalAndItsLimits) {
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  std::string out = (root_ / "seen.txt").string();
  // The script sends its own output to a file, so what it reports does not pass through the
  // runner's log. Its last command copies standard input, which ends at once only when there is
  // none.
  WriteScript("looker", "#!/bin/sh\nexec > " + out +
                            "\ncat /proc/$$/stat\nulimit -t\nulimit -v\nulimit -f\n"
                            "cat; echo end-of-input\n");
  programs_["LOOKER"] = {(root_ / "bin/looker").string(), false};
  ProgramLimits limits;
  limits.cpuSeconds = 7;
  limits.memoryBytes = uint64_t{600} << 20;
  limits.fileBytes = uint64_t{5} << 20;
  ASSERT_EQ(RunProgramLine("LOOKER", machine_, programs_, Detached(-1, limits)), 0);
  std::istringstream seen(ReadAll(out));
  std::string stat, cpu, memory, file, input;
  std::getline(seen, stat);
  std::getline(seen, cpu);
  std::getline(seen, memory);
  std::getline(seen, file);
  std::getline(seen, input);
  // Fields after the name: state, parent, group, session, terminal.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string state;
  // The terminal starts at -1, so a line that could not be read to its end is not taken for one
  // with terminal 0.
  long parent = 0, group = 0, session = 0, terminal = -1;
  fields >> state >> parent >> group >> session >> terminal;
  // stol stops at the first blank, and the stat line begins with the process number.
  long pid = std::stol(stat);
  // A process whose session and group both bear its own number leads them, as one does after
  // setsid; terminal 0 means that it has no controlling terminal.
  EXPECT_EQ(session, pid) << stat;
  EXPECT_EQ(group, pid) << stat;
  EXPECT_EQ(terminal, 0) << stat;
  EXPECT_EQ(cpu, "7");
  // The shell gives the memory limit in units of 1024 bytes: 600 MiB are 614400 of them.
  EXPECT_EQ(memory, std::to_string(600 * 1024));
  // The file size limit is given in blocks of 512 bytes, so 5 MiB show as 10240.
  EXPECT_EQ(std::stoull(file) * 512, uint64_t{5} << 20);
  EXPECT_EQ(input, "end-of-input");  // standard input is empty
}

TEST_F(ProgramRunnerTest, OutputReachesTheLogWithControlBytesEscaped) {
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  // Standard output carries escape, bell, carriage return and delete, standard error a zero byte
  // and no line end.
  WriteScript("noisy",
              "#!/bin/sh\nprintf 'one\\033[2J\\a\\rtwo\\177\\n' \nprintf 'err\\000x' >&2\n");
  programs_["NOISY"] = {(root_ / "bin/noisy").string(), false};
  std::string logPath = (root_ / "host.log").string();
  int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  ASSERT_EQ(RunProgramLine("NOISY", machine_, programs_, Detached(log)), 0);
  close(log);
  std::string text = ReadAll(logPath);
  EXPECT_NE(text.find("one\\x1B[2J\\x07\\x0Dtwo\\x7F\n"), std::string::npos) << text;
  // The zero byte does not cut the text short, and the unfinished line is given an end in the log.
  EXPECT_NE(text.find("err\\x00x\n"), std::string::npos) << text;
  // Checks the whole log, the runner's own lines included: the line end is the one control byte
  // allowed in it. Bytes from 0x80 up pass.
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte != 0x7F)) << int{byte};
  }
}

// Output is read in gathered blocks while the program runs: lines written
// one by one, a burst larger than the pipe holds and a last line without its
// end all reach the log whole and in order, before the program's exit line.
TEST_F(ProgramRunnerTest, OutputGatheredWhileTheProgramRunsReachesTheLogWholeAndInOrder) {
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  // The scripts number their lines from 0, so the count is also the number after the last one. The
  // 30000 lines of the burst come to about 319 kB, several times the 64 KiB a Linux pipe holds by
  // default, so the program can finish only if the log is fed while it runs.
  struct Case {
    const char* what;
    const char* script;
    int lines;
  } cases[] = {
      {"a line now and then",
       "i=0; while [ $i -lt 40 ]; do echo \"line $i\"; sleep 0.003; i=$((i+1)); done", 40},
      {"more than the pipe holds at once", "seq -f 'line %g' 0 29999", 30000},
      {"a last line without its end", "echo 'line 0'; printf 'line 1'", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteScript("talker", std::string("#!/bin/sh\n") + c.script + "\n");
    programs_["TALKER"] = {(root_ / "bin/talker").string(), false};
    std::string logPath = (root_ / "host.log").string();
    // Truncated for each case, so the first line read back belongs to this run.
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    ASSERT_EQ(RunProgramLine("TALKER", machine_, programs_, Detached(log)), 0);
    close(log);
    std::istringstream text(ReadAll(logPath));
    std::string line;
    std::getline(text, line);  // what ran
    for (int i = 0; i < c.lines; ++i) {
      ASSERT_TRUE(std::getline(text, line));
      ASSERT_EQ(line, "line " + std::to_string(i));
    }
    ASSERT_TRUE(std::getline(text, line));
    // Searching backwards from position 0 can match only there, so this tests how the line begins.
    EXPECT_EQ(line.rfind("exit 0 after ", 0), 0u) << line;
  }
}

TEST_F(ProgramRunnerTest, StandardErrorAloneReachesTheLogInLinesOfItsOwn) {
  // A transfer's standard output is the caller's; its standard error goes
  // to the log, also while some other wait (the relay's) looks after it.
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  WriteScript("unended", "#!/bin/sh\nprintf to-caller\nprintf 'to-log\\001' >&2\nexit 3\n");
  programs_["UNENDED"] = {(root_ / "bin/unended").string(), false};
  // The same program is run with both ways of waiting, and the exit code, the output file and the
  // log must not differ between them.
  for (bool ownWait : {false, true}) {
    SCOPED_TRACE(ownWait ? "waited for by the caller of the runner" : "waited for by the runner");
    std::string logPath = (root_ / "host.log").string(), outPath = (root_ / "out.txt").string();
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    RunOptions options;
    options.logFd = log;
    options.outputFd = out;
    // Sends standard error alone to the log, while standard output goes straight to the descriptor
    // given above.
    options.errorToLog = true;
    if (ownWait)
      options.waitForChild = [](pid_t pid, int& status) { return waitpid(pid, &status, 0) == pid; };
    EXPECT_EQ(RunProgramLine("UNENDED", machine_, programs_, options), 3);
    close(log);
    close(out);
    EXPECT_EQ(ReadAll(outPath), "to-caller");
    std::string text = ReadAll(logPath);
    // The text has a line to itself: it starts after the line about the run, its control byte is
    // escaped, and an end is added before the exit line.
    EXPECT_NE(text.find("\nto-log\\x01\nexit 3 after "), std::string::npos) << text;
    EXPECT_EQ(text.find("to-caller"), std::string::npos) << text;
  }
}

TEST_F(ProgramRunnerTest, AnUnpackPastItsLimitsIsStopped) {
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  fs::create_directories(C("UPTEST.1"));
  WriteAll(C("UPTEST.1/OLD.TXT"), std::string(5000, 'o'));  // there before: not counted
  // Each writes into the directory it is given, as an unpacker does.
  WriteScript("many", "#!/bin/sh\ni=0\nwhile [ $i -lt 30 ]; do : > \"$1/f$i\"; i=$((i+1)); done\n");
  WriteScript("endless", "#!/bin/sh\ni=0\nwhile :; do : > \"$1/f$i\"; i=$((i+1)); done\n");
  WriteScript("big", "#!/bin/sh\nhead -c 300000 /dev/zero > \"$1/big\"\n");
  WriteScript("deep", "#!/bin/sh\nmkdir -p \"$1/a/b/c/d/e/f\"\n");
  WriteScript("small", "#!/bin/sh\nmkdir -p \"$1/a/b\"\nhead -c 1000 /dev/zero > \"$1/a/b/x\"\n");
  ProgramLimits limits;
  // Each failing script passes one limit at least: many makes 30 entries, endless makes them
  // without stopping, big writes 300000 bytes and deep goes six levels down. small stays below
  // them all with three entries, 1000 bytes and three levels.
  limits.unpackedEntries = 20;
  limits.unpackedBytes = 100000;
  limits.unpackedDepth = 4;
  struct Case {
    const char* program;
    bool stopped;
  } cases[] = {
      {"many", true}, {"endless", true}, {"big", true}, {"deep", true}, {"small", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // The old file must stay, but what the case before has unpacked must go, or it would already
    // be there when the next run starts. The numbered files are removed up to the first missing
    // number.
    fs::remove_all(C("UPTEST.1/a"));
    for (int i = 0; i < 100000 && fs::exists(C("UPTEST.1/f" + std::to_string(i))); ++i)
      fs::remove(C("UPTEST.1/f" + std::to_string(i)));
    fs::remove(C("UPTEST.1/big"));
    programs_["UNPACK"] = {(root_ / "bin" / c.program).string(), false};
    std::string logPath = (root_ / (std::string(c.program) + ".log")).string();
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    RunOptions options = Detached(log, limits);
    // Ends the endless script should the unpack limits fail to, so that the test does not hang.
    options.timeLimitSeconds = 20;
    // The directory is named as a word of the line, which puts it among the watched ones; the
    // limits apply to what appears there.
    int result = RunProgramLine("UNPACK C:\\UPTEST.1\\", machine_, programs_, options);
    close(log);
    std::string text = ReadAll(logPath);
    if (c.stopped) {
      EXPECT_EQ(result, kRunKilledBase + SIGKILL) << text;
      // A time limit kills with the same signal and gives the same result, so only the log tells
      // which of the two ended the program.
      EXPECT_NE(text.find("program stopped"), std::string::npos) << text;
      EXPECT_EQ(text.find("time limit"), std::string::npos) << text;
    } else {
      EXPECT_EQ(result, 0) << text;
    }
  }
}

// An encrypted member makes unzip ask for a password on the terminal. A
// detached unpacker has none to ask on and no input: it fails at once
// instead of holding the node until the time limit.
TEST_F(ProgramRunnerTest, AnEncryptedArchiveFailsWithoutAskingAnyone) {
  if (std::system("command -v zip >/dev/null && command -v unzip >/dev/null") != 0)
    GTEST_SKIP() << "zip or unzip is not installed";
  WriteAll(C("MAKE/SECRET.TXT"), "secret content");
  ASSERT_EQ(
      std::system(("cd '" + C("MAKE") + "' && zip -q -P password ENC.ZIP SECRET.TXT").c_str()), 0);
  fs::create_directories(C("UPLOAD.1"));
  fs::create_directories(C("UPTEST.1"));
  // Only the archive is moved, so the plain file it was made from stays out of both directories
  // the unpacker is given.
  fs::rename(C("MAKE/ENC.ZIP"), C("UPLOAD.1/ENC.ZIP"));
  programs_["UNZIP-TO"] = {UPSIEVE_TEST_SOURCE_DIR "/contrib/adapters/unzip-to", false};
  ASSERT_EQ(machine_.ChangeDir("C:\\"), 0);
  std::string logPath = (root_ / "host.log").string();
  int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  RunOptions options = Detached(log);
  // Far longer than a refusal takes. A program waiting for a password would be killed by it and
  // leave "time limit" in the log, which is checked below.
  options.timeLimitSeconds = 60;
  int result = RunProgramLine("UNZIP-TO -O C:\\UPLOAD.1\\ENC.ZIP C:\\UPTEST.1\\", machine_,
                              programs_, options);
  close(log);
  std::string text = ReadAll(logPath);
  EXPECT_NE(result, 0) << text;
  EXPECT_EQ(text.find("time limit"), std::string::npos) << text;
  // A non-zero result alone could also come from a partial unpack, so the target must be empty
  // too.
  EXPECT_TRUE(fs::is_empty(C("UPTEST.1")));
}

}  // namespace
