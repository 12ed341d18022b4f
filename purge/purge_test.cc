// Runs the real purg_siv over temporary trees on a drive C of their own.
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds small trees under a temporary root, runs the purge program on them as a child process,
// and judges it by exit code, output and what is left on disk. The fixture creates and removes the
// root, and Make fills it with entries named relative to it. Run takes options built by chained
// calls, forks, feeds the input, collects the output under a time limit and returns an Outcome. A
// tree must be made, and its modes set, before Run.
struct Outcome {
  int code = -1;  // exit code; -1 when it had to be killed
  std::string output;
  // Splits at line feeds; blank lines stay as empty entries, and a final line feed adds none.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// The setters return the object itself so that calls chain, as in
// OnDriveC().In("WORK").Input("y\n"). An empty `input` means end of file at once, and an empty
// `cwd` means the root itself.
struct RunOptions {
  std::string cwd;                    // relative to the drive root
  std::string input;                  // standard input, closed after it
  std::optional<std::string> drives;  // UPSIEVE_DRIVES; unset when nullopt
  bool asOtherUser = false;           // root drops to nobody, so that permissions bind

  RunOptions& In(const std::string& dir) {
    cwd = dir;
    return *this;
  }
  RunOptions& Input(const std::string& text) {
    input = text;
    return *this;
  }
  RunOptions& Drives(std::optional<std::string> map) {
    drives = std::move(map);
    return *this;
  }
  RunOptions& AsOtherUser() {
    asOtherUser = true;
    return *this;
  }
};

// Googletest builds a new fixture for each test, so each test works on a root of its own.
class PurgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A valid 8.3 name: with drive C at the host's root, a name that needs an
    // alias could name another directory once siblings come and go.
    char tmpl[] = "/tmp/PTXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      // Some tests leave directories at mode 0555, where an ordinary user can delete nothing, so
      // write permission comes back before the removal. Links are skipped because chmod would
      // change their target.
      if (it->is_directory() && !it->is_symlink()) chmod(it->path().c_str(), 0755);
    }
    // The iterator visits what is inside the root but not the root itself.
    chmod(root_.c_str(), 0755);
    fs::remove_all(root_, ec);
  }

  // Entries relative to the drive root: "A/B/" a directory, "A/F.TXT" a file.
  void Make(std::initializer_list<std::string> entries) {
    // Existing directories are accepted and files are rewritten, so a test may call this again in
    // a loop after a run has deleted the tree.
    for (const std::string& e : entries) {
      fs::path p = Host(e);
      if (e.back() == '/') {
        fs::create_directories(p);
      } else {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
      }
    }
  }
  std::string Host(const std::string& rel) const { return root_ + "/" + rel; }
  bool Exists(const std::string& rel) const {
    struct stat st;
    // lstat looks at the link itself, so a link counts as present even when its target is gone.
    return lstat(Host(rel).c_str(), &st) == 0;
  }
  std::string DriveC() const { return "C=" + root_; }

  // Runs on drive C = the temporary root unless the options say otherwise.
  RunOptions OnDriveC() const { return RunOptions().Drives(DriveC()); }
  Outcome Run(const std::vector<std::string>& args) { return Run(args, OnDriveC()); }
  // Exit codes 120 to 122 come from the child's own setup (directory, user change, exec) and lie
  // apart from the 0, 1, 2, 3 and 255 of the program.
  Outcome Run(const std::vector<std::string>& args, RunOptions opt) {
    std::string program = PURG_SIV_PATH;
    uid_t otherUid = 0;
    gid_t otherGid = 0;
    // Only root has to change user; for anyone else permissions bind already, and the option
    // changes nothing.
    bool drop = opt.asOtherUser && geteuid() == 0;
    if (drop) {
      // The build tree may be out of the other user's reach: run a copy.
      struct passwd* pw = getpwnam("nobody");
      if (pw == nullptr) ADD_FAILURE() << "no user nobody";
      // The fallback keeps the run from going on as uid 0, the starting value, after the missing
      // user has been reported.
      otherUid = pw ? pw->pw_uid : 65534;
      otherGid = pw ? pw->pw_gid : 65534;
      program = root_ + "/PURG_SIV.BIN";
      fs::copy_file(PURG_SIV_PATH, program, fs::copy_options::overwrite_existing);
      chmod(program.c_str(), 0755);
      // mkdtemp makes the root with mode 0700, so the other user must own it to get in at all.
      // lchown changes a link rather than what it points to.
      lchown(root_.c_str(), otherUid, otherGid);
      for (auto& e : fs::recursive_directory_iterator(root_)) {
        lchown(e.path().c_str(), otherUid, otherGid);
      }
    }
    // `in` carries the standard input to the child, `out` brings its output back.
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
      ADD_FAILURE() << "pipe";
      return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      // Both output streams go into one pipe, so the tests find error messages in `output` as
      // well.
      dup2(out[1], 1);
      dup2(out[1], 2);
      // The child must not keep its copy of in[1]: while a write end is open, its standard input
      // would never reach end of file.
      close(in[0]), close(in[1]), close(out[0]), close(out[1]);
      if (chdir(Host(opt.cwd).c_str()) != 0) _exit(120);
      if (opt.drives) {
        setenv("UPSIEVE_DRIVES", opt.drives->c_str(), 1);
      } else {
        unsetenv("UPSIEVE_DRIVES");
      }
      // The order matters: once setuid has given up root, the process may no longer change its
      // groups.
      if (drop && (setgroups(0, nullptr) != 0 || setgid(otherGid) != 0 || setuid(otherUid) != 0)) {
        _exit(121);
      }
      // execv wants writable, null-terminated pointers, so the arguments are copied into strings
      // that live until the call.
      std::vector<char*> argv{program.data()};
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(122);
    }
    close(in[0]);
    // Without this the parent would hold a write end itself, and the read loop would never see end
    // of file.
    close(out[1]);
    // Writing to a child that has already exited then returns an error instead of ending the test
    // process.
    signal(SIGPIPE, SIG_IGN);
    if (!opt.input.empty() && write(in[1], opt.input.data(), opt.input.size()) < 0) {
      ADD_FAILURE() << "write";
    }
    // Gives the child end of file after the input, which is how the "no answer at all" case is
    // made.
    close(in[1]);
    Outcome outcome;
    // A tool that loops for ever is killed after a generous while.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool killed = false;
    char buf[4096];
    for (;;) {
      // Computed anew on each pass, so the 60 seconds bound the whole run and not each wait.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      pollfd pfd{out[0], POLLIN, 0};
      if (left <= 0 || poll(&pfd, 1, static_cast<int>(left)) == 0) {
        kill(pid, SIGKILL);
        killed = true;
        break;
      }
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      outcome.output.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    // Needed after a kill too, or the child would stay behind as a zombie.
    waitpid(pid, &status, 0);
    // A child that died from a signal of its own also keeps the code -1.
    if (!killed && WIFEXITED(status)) outcome.code = WEXITSTATUS(status);
    // The copy goes away so that it does not count among the entries a test finds in its root.
    if (drop) fs::remove(program);
    return outcome;
  }

  std::string root_;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(PurgeTest, RemovesAThreeLevelTreeListingDeepestFirst) {
  Make({"TOP/A.TXT", "TOP/B.DAT", "TOP/SUB1/C.TXT", "TOP/SUB1/SUB2/D.TXT",
        "TOP/SUB1/SUB2/SUB3/E.TXT", "TOP/SUB1/SUB2/SUB3/F.TXT", "TOP/SUB1B/G.TXT",
        "TOP/SUB1/EMPTY/"});
  // The unknown switch /x is passed over: the run still has to delete the tree and end with 255.
  Outcome r = Run({"C:\\TOP", "/p", "/n", "/v", "/x"});
  EXPECT_EQ(r.code, 255) << r.output;
  EXPECT_FALSE(Exists("TOP"));
  EXPECT_TRUE(Contains(r.output, "\n\nReady to kill C:\\TOP\\\n")) << r.output;
  EXPECT_FALSE(Contains(r.output, "Are you sure"));

  std::vector<std::string> kills;
  for (const std::string& line : r.Lines()) {
    // rfind with position 0 asks whether the line starts with the text, so "Ready to kill" is left
    // out while files and directories both count.
    if (line.rfind("Kill", 0) == 0) kills.push_back(line);
  }
  // The last pass finds the top gone and tries it once more.
  ASSERT_GE(kills.size(), 2u);
  EXPECT_EQ(kills[kills.size() - 1], "Kill Dir C:\\TOP");
  EXPECT_EQ(kills[kills.size() - 2], "Kill Dir C:\\TOP");

  std::vector<std::string> expected{
      "Kill   C:\\TOP\\A.TXT",
      "Kill   C:\\TOP\\B.DAT",
      "Kill   C:\\TOP\\SUB1\\C.TXT",
      "Kill   C:\\TOP\\SUB1\\SUB2\\D.TXT",
      "Kill   C:\\TOP\\SUB1\\SUB2\\SUB3\\E.TXT",
      "Kill   C:\\TOP\\SUB1\\SUB2\\SUB3\\F.TXT",
      "Kill   C:\\TOP\\SUB1B\\G.TXT",
      "Kill Dir C:\\TOP\\SUB1\\EMPTY",
      "Kill Dir C:\\TOP\\SUB1\\SUB2\\SUB3",
      "Kill Dir C:\\TOP\\SUB1\\SUB2",
      "Kill Dir C:\\TOP\\SUB1",
      "Kill Dir C:\\TOP\\SUB1B",
      "Kill Dir C:\\TOP",
      "Kill Dir C:\\TOP",
  };
  std::vector<std::string> got = kills;
  // Sorted because the order of siblings depends on the search; here only the set of lines counts,
  // and the loop below checks the order.
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected) << r.output;

  // Every directory is listed after everything inside it.
  for (size_t i = 0; i < kills.size(); ++i) {
    const std::string prefix = "Kill Dir ";
    if (kills[i].rfind(prefix, 0) != 0) continue;
    std::string inside = kills[i].substr(prefix.size()) + "\\";
    for (size_t j = i + 1; j < kills.size(); ++j) {
      EXPECT_FALSE(Contains(kills[j], inside)) << kills[j] << " after " << kills[i];
    }
  }
}

// The search for subdirectories finds files without an extension as well; they
// must not hide the subdirectories beside them.
TEST_F(PurgeTest, FilesWithoutExtensionBesideSubdirectories) {
  // In name order there are extensionless files on both sides of SUB. If one ended the search, SUB
  // would stay and TOP could not be removed.
  Make({"TOP/AAA", "TOP/README", "TOP/SUB/ZZZ", "TOP/SUB/DEEPER/X.TXT", "TOP/ZZZ"});
  Outcome r = Run({"C:\\TOP", "/n"});
  EXPECT_EQ(r.code, 255) << r.output;
  EXPECT_FALSE(Exists("TOP"));
}

TEST_F(PurgeTest, SwitchesAreComparedWhole) {
  struct Case {
    const char* verbose;
    bool listed;
  };
  // /vv and /verbose are neither an error nor /v: the run deletes as usual but lists nothing. The
  // tree is made again on each pass because the run before removed it.
  for (Case c : {Case{"/v", true}, Case{"/V", true}, Case{"/vv", false}, Case{"/verbose", false}}) {
    Make({"TOP/A.TXT"});
    Outcome r = Run({"/n", c.verbose, "C:\\TOP"});
    EXPECT_EQ(r.code, 255) << c.verbose;
    EXPECT_FALSE(Exists("TOP")) << c.verbose;
    EXPECT_EQ(Contains(r.output, "Kill   C:\\TOP\\A.TXT"), c.listed) << c.verbose << r.output;
  }
}

TEST_F(PurgeTest, ReadOnlyFileIsDeletedAfterItsAttributesAreCleared) {
  // The two files reach the two KillFiles calls in main: RO2.TXT is met on the way down into SUB,
  // RO.TXT after the descent, when TOP has no subdirectory left.
  Make({"TOP/RO.TXT", "TOP/SUB/RO2.TXT"});
  chmod(Host("TOP/RO.TXT").c_str(), 0444);
  chmod(Host("TOP/SUB/RO2.TXT").c_str(), 0444);
  Outcome r = Run({"C:\\TOP", "/n"});
  EXPECT_EQ(r.code, 255) << r.output;
  EXPECT_FALSE(Exists("TOP"));
}

// What the search does not find, or does not enter, keeps its directory and
// every directory above it.
TEST_F(PurgeTest, UnseenEntriesStopTheRunWithTheDirectoriesAbove) {
  struct Case {
    const char* top;
    std::string keep;  // the entry that stays, inside MID
    bool isDir;
    mode_t mode;
  };
  // Each entry escapes in its own way: .SECRET is not found by the file search, OLD.DIR has an
  // extension and so does not match "*.", and LOCKED is not entered because of its mode 0555. MID
  // then cannot be removed, which ends the loop with 255.
  for (const Case& c : {Case{"HIDDEN", ".SECRET", false, 0644}, Case{"EXT", "OLD.DIR", true, 0755},
                        Case{"RODIR", "LOCKED", true, 0555}}) {
    SCOPED_TRACE(c.top);
    std::string top = c.top;
    std::string keep = top + "/MID/" + c.keep;
    Make({top + "/MID/", c.isDir ? keep + "/" : keep});
    // The file inside shows that the directory was not entered. It is made before the chmod, since
    // an ordinary user could not create it afterwards.
    if (c.isDir) Make({keep + "/IN.TXT"});
    chmod(Host(keep).c_str(), c.mode);
    Outcome r = Run({"C:\\" + top, "/n"});
    EXPECT_EQ(r.code, 255) << r.output;
    EXPECT_TRUE(Exists(keep));
    EXPECT_TRUE(Exists(top + "/MID"));
    EXPECT_TRUE(Exists(top));
    if (c.isDir) {
      EXPECT_TRUE(Exists(keep + "/IN.TXT"));
    }
  }
}

TEST_F(PurgeTest, ConfirmationDecidesWhetherToGoOn) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    bool asked;
    int code;
    bool deleted;
  };
  // Only the first character counts, and N is the default: "Yes" and even "x" go on, while n, N, a
  // bare line feed and end of file decline with code 1.
  const std::vector<Case> cases{
      {{"C:\\TOP", "/n"}, "", false, 255, true}, {{"C:\\TOP"}, "y\n", true, 255, true},
      {{"C:\\TOP"}, "Yes\n", true, 255, true},   {{"C:\\TOP"}, "x\n", true, 255, true},
      {{"C:\\TOP"}, "n\n", true, 1, false},      {{"C:\\TOP"}, "N\n", true, 1, false},
      {{"C:\\TOP"}, "\n", true, 1, false},       {{"C:\\TOP"}, "", true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("answer \"" + c.input + "\"");
    Make({"TOP/A.TXT"});
    Outcome r = Run(c.args, OnDriveC().Input(c.input));
    EXPECT_EQ(r.code, c.code) << r.output;
    EXPECT_EQ(Exists("TOP"), !c.deleted);
    // Both line feeds after the question are printed by the program; input from a pipe is not
    // echoed.
    EXPECT_EQ(Contains(r.output, "Are you sure (y,N) ? \n\n"), c.asked) << r.output;
  }
}

TEST_F(PurgeTest, TheCurrentDirectoryAsTopIsEmptiedAndLeft) {
  Make({"TOP/A.TXT", "TOP/SUB/B.TXT"});
  Outcome r = Run({"/n"}, OnDriveC().In("TOP"));
  EXPECT_EQ(r.code, 255) << r.output;
  EXPECT_TRUE(Contains(r.output, "Ready to kill \\TOP\\\n")) << r.output;
  ASSERT_TRUE(Exists("TOP"));
  EXPECT_TRUE(fs::is_empty(Host("TOP")));
}

TEST_F(PurgeTest, RelativeTopComesFromTheCurrentDirectory) {
  // There is a TOP in the root as well, so a name resolved from the root would delete the wrong
  // tree and be noticed.
  Make({"WORK/TOP/SUB/A.TXT", "WORK/KEEP.TXT", "TOP/B.TXT"});
  Outcome r = Run({"TOP", "/n"}, OnDriveC().In("WORK"));
  EXPECT_EQ(r.code, 255) << r.output;
  EXPECT_FALSE(Exists("WORK/TOP"));
  EXPECT_TRUE(Exists("WORK/KEEP.TXT"));
  EXPECT_TRUE(Exists("TOP/B.TXT"));
}

TEST_F(PurgeTest, MissingTopEndsWith255) {
  Make({"OTHER/A.TXT"});
  // Both searches find nothing and removing the directory fails, so a missing top ends with the
  // same 255 as a finished run.
  Outcome r = Run({"C:\\NOPE", "/n", "/v"});
  EXPECT_EQ(r.code, 255);
  EXPECT_TRUE(Contains(r.output, "Ready to kill C:\\NOPE\\\n")) << r.output;
  EXPECT_TRUE(Exists("OTHER/A.TXT"));
}

TEST_F(PurgeTest, UndeletableFileEndsWith2) {
  // A top directory its user may not write: the file in it stays whatever
  // its attributes say.
  Make({"TOP/STUCK.TXT"});
  chmod(Host("TOP/STUCK.TXT").c_str(), 0444);
  // On Unix deleting a file needs write permission on its directory, so 0555 here is what makes
  // the file stay. Root would not be held by it, hence the other user below.
  chmod(Host("TOP").c_str(), 0555);
  Outcome r = Run({"C:\\TOP", "/n"}, OnDriveC().AsOtherUser());
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_TRUE(Contains(r.output, "C:\\TOP\\STUCK.TXT")) << r.output;
  EXPECT_TRUE(Exists("TOP/STUCK.TXT"));
}

TEST_F(PurgeTest, SymbolicLinksAreRemovedNeverEntered) {
  Make({"OUTSIDE/KEEP.TXT", "OUTSIDE/INNER/DEEP.TXT", "TOP/SUB/A.TXT"});
  fs::create_directory_symlink(Host("OUTSIDE"), Host("TOP/DLINK"));
  fs::create_symlink(Host("OUTSIDE/KEEP.TXT"), Host("TOP/FLINK"));
  // A relative link one level down: from TOP/SUB, ../../OUTSIDE leads to the OUTSIDE in the root.
  fs::create_directory_symlink("../../OUTSIDE", Host("TOP/SUB/RLINK"));
  Outcome r = Run({"C:\\TOP", "/n"});
  EXPECT_EQ(r.code, 255) << r.output;
  EXPECT_FALSE(Exists("TOP"));
  EXPECT_TRUE(Exists("OUTSIDE/KEEP.TXT"));
  EXPECT_TRUE(Exists("OUTSIDE/INNER/DEEP.TXT"));
}

TEST_F(PurgeTest, TopThatIsALinkLeavesItsTargetAlone) {
  Make({"OUTSIDE/KEEP.TXT", "OUTSIDE/INNER/DEEP.TXT"});
  fs::create_directory_symlink(Host("OUTSIDE"), Host("DLINK"));
  // The checks cover the target's contents only; whether DLINK itself remains is left open.
  Outcome r = Run({"C:\\DLINK", "/n"});
  EXPECT_EQ(r.code, 255) << r.output;
  EXPECT_TRUE(Exists("OUTSIDE/KEEP.TXT"));
  EXPECT_TRUE(Exists("OUTSIDE/INNER/DEEP.TXT"));
}

TEST_F(PurgeTest, WithoutADriveMapTheHostRootIsDriveC) {
  Make({"TOP/SUB/A.TXT", "KEEP.TXT"});
  // Drive C is then the host's root, and TOP is found through the working directory, which is the
  // temporary root.
  Outcome r = Run({"TOP", "/n"}, RunOptions().Drives(std::nullopt));
  EXPECT_EQ(r.code, 255) << r.output;
  EXPECT_FALSE(Exists("TOP"));
  EXPECT_TRUE(Exists("KEEP.TXT"));
}

TEST_F(PurgeTest, RefusesToGuessItsTop) {
  struct Case {
    const char* name;
    std::string drives;
    std::vector<std::string> args;
  };
  Make({"TOP/A.TXT"});
  // In the second and third case drive C is TOP while the program starts in the directory above
  // it, so its working directory has no DOS path. One tree serves all cases because none may
  // delete anything.
  for (const Case& c : {Case{"unusable drive map", "nonsense", {"C:\\TOP", "/n"}},
                        Case{"current directory off the map", "C=" + Host("TOP"), {"/n"}},
                        Case{"relative top off the map", "C=" + Host("TOP"), {"A", "/n"}},
                        Case{"empty argument", DriveC(), {"", "/n"}}}) {
    SCOPED_TRACE(c.name);
    Outcome r = Run(c.args, RunOptions().Drives(c.drives));
    EXPECT_EQ(r.code, 3) << r.output;
    EXPECT_TRUE(Contains(r.output, "purg_siv: ")) << r.output;
    EXPECT_TRUE(Exists("TOP/A.TXT"));
  }
}

// Asking for the usage the DOS or the Unix way, or naming an option the tool
// does not know, never deletes nor asks: not with a directory beside it, not
// with /N, not in the directory that would be emptied.
TEST_F(PurgeTest, UsageRequestsAndUnknownOptionsDeleteNothing) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* shown;
  };
  Make({"TOP/A.TXT", "WORK/B.TXT"});
  for (const Case& c : {Case{{"/?"}, 0, "Usage: purg_siv [DIRECTORY]"},
                        Case{{"C:\\TOP", "/n", "/?"}, 0, "Usage: purg_siv [DIRECTORY]"},
                        Case{{"-h", "/N"}, 0, "Usage: purg_siv [DIRECTORY]"},
                        Case{{"--help"}, 0, "Usage: purg_siv [DIRECTORY]"},
                        Case{{"-?", "C:\\TOP"}, 0, "Usage: purg_siv [DIRECTORY]"},
                        Case{{"--version"}, 0, "purg_siv (UPSIEVE) "},
                        Case{{"C:\\TOP", "/n", "-x"}, 3, "purg_siv: unknown option -x"},
                        Case{{"--force", "/n"}, 3, "purg_siv: unknown option --force"}}) {
    SCOPED_TRACE(c.args.front());
    // The run starts in WORK with a "y" waiting, so a request that was wrongly taken as a purge
    // would go through and show up as a missing file.
    Outcome r = Run(c.args, OnDriveC().In("WORK").Input("y\n"));
    EXPECT_EQ(r.code, c.code) << r.output;
    EXPECT_TRUE(Contains(r.output, c.shown)) << r.output;
    EXPECT_FALSE(Contains(r.output, "Are you sure")) << r.output;
    EXPECT_FALSE(Contains(r.output, "Ready to kill")) << r.output;
    EXPECT_TRUE(Exists("TOP/A.TXT"));
    EXPECT_TRUE(Exists("WORK/B.TXT"));
  }
}

// The help needs no drive map: a sysop may ask before he has one.
TEST_F(PurgeTest, UsageIsShownWithoutAUsableDriveMap) {
  // The same map ends with code 3 in RefusesToGuessItsTop; 0 here shows that the request is
  // answered before the map is loaded.
  Outcome r = Run({"/?"}, RunOptions().Drives("nonsense"));
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(Contains(r.output, "Usage: purg_siv")) << r.output;
}

}  // namespace
