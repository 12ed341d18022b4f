// Whole runs with broken, missing or unwritable files around them: the host's
// index, file areas, SIV_DESC and busy marker, UPSIEVE.CFG, and the move, bad
// and host directories. Each gets a clear behaviour, and no upload is lost.
// The archivers are the real zip and unzip; the transfer stores a ready ZIP.
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/catalogue.h"
#include "dos/dos.h"
#include "host/scripted/real_programs.h"
#include "host/scripted/scenario.h"
#include "host/scripted/source_tree.h"
#include "run/filing_bbs.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

using scripted::kPurgSiv;
using scripted::kSource;

constexpr const char* kIndex = "C:\\PB\\FILESIDX.PB";
constexpr const char* kMarker = "C:\\PB\\SIV_BUSY.1";
constexpr const char* kDescFile = "C:\\PB\\SIV_DESC.1";

// Node 1: receive C:\UP.1, test C:\TEST.1; accepted uploads go to C:\FILES
// in area 1, rejected ones to C:\BAD.
std::string Config(const std::string& extra = "") {
  return "VERSION 2.10\n"
         "ULDIR C:\\UP\\\n"
         "TESTDIR C:\\TEST\\\n"
         "MOVEDIR C:\\FILES\\\n"
         "BADDIR C:\\BAD\\\n"
         "ULAREA 1\n"
         "SCANNER1 SCAN\n"
         "BANNER C:\\UPSIEVE\\BANNER.TXT\n"
         "DESCFILE\nFILE_ID.DIZ\nEND\n"
         "PACKER\n.ZIP\nPKZIP.EXE\nUNZIP-TO\n-j -q *a *P*F\n-O\n-Z\nEND\n"
         "PROTOCOL\nZ\nZmodem\nRZ -b *D\nEND\n" +
         extra;
}

std::string Record(const std::string& name, int16_t area) {
  std::string record(15, '\0');
  record.replace(0, name.size(), name);
  record[13] = static_cast<char>(area & 0xFF);
  record[14] = static_cast<char>(area >> 8);
  return record;
}

std::string Garbage(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

class BadFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"zip", "unzip"}) {
      if (!scripted::OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    if (access(kPurgSiv.c_str(), X_OK) != 0) GTEST_SKIP() << "PURG_SIV is not built";
    s.WriteConfig(Config());
    s.WriteFile(kIndex, Record("OLD.ZIP", 1));
    s.WriteFile("C:\\UPSIEVE\\BANNER.TXT", "Our BBS\n");
    for (const char* dir : {"C:\\UP.1", "C:\\FILES", "C:\\BAD", "C:\\MAKE"}) s.MakeDirs(dir);
    MakeZip("NEW.ZIP", "New upload of the week");
    auto real =
        scripted::RealPrograms(s.host, {{"UNZIP-TO", {kSource + "/contrib/adapters/unzip-to"}},
                                        {"PKZIP", {"zip"}},
                                        {"SCAN", {"true"}},
                                        {"PURG_SIV", {kPurgSiv, true}}});
    // The transfer stores the archives made beforehand; everything else runs.
    s.host.onRun = [this, real](const std::string& line) {
      if (line.find(" SCAN ") != std::string::npos) return scanExit;
      if (line.find(" RZ ") == std::string::npos) return real(line);
      for (const std::string& name : uploads) {
        fs::copy_file(Host("C:\\MAKE\\" + name), Host("C:\\UP.1") + "/" + name);
      }
      return 0;
    };
  }

  std::string Host(const std::string& dosPath) { return s.host.machine().HostPath(dosPath); }

  // The setting as before the first run, for the next case of a table.
  void Fresh() {
    for (const char* dir : {"C:\\FILES", "C:\\BAD"}) {
      fs::remove_all(Host(dir));
      s.MakeDirs(dir);
    }
    s.WriteFile(kIndex, Record("OLD.ZIP", 1));
    s.host.output.clear();
    s.host.runs.clear();
  }

  // A ZIP in C:\MAKE holding FILE_ID.DIZ with `description` and README.TXT.
  void MakeZip(const std::string& name, const std::string& description) {
    s.WriteFile("C:\\MAKE\\FILE_ID.DIZ", description + "\r\n");
    s.WriteFile("C:\\MAKE\\README.TXT", "read me\r\n");
    std::string line = "cd '" + Host("C:\\MAKE") + "' && zip -q -X " + name +
                       " FILE_ID.DIZ README.TXT >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0);
  }

  // Whether the user nobody can reach the source tree's adapters and the
  // test drive: not so when a parent directory lacks search permission for
  // others (a checkout under a private temporary directory, say).
  bool NobodyReachesTheTree() {
    struct passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) return false;
    std::string adapters = std::string(UPSIEVE_TEST_SOURCE_DIR) + "/contrib/adapters";
    std::string root = s.drives.Root();
    pid_t pid = fork();
    if (pid == 0) {
      bool reached = setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 &&
                     setuid(nobody->pw_uid) == 0 && access(adapters.c_str(), X_OK) == 0 &&
                     access(fs::path(root).parent_path().c_str(), X_OK) == 0;
      _exit(reached ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Runs the module with `dosDir` unwritable. Root writes anywhere, so as
  // root the run is made by the user nobody in a child process (the tree
  // handed over to that user); the outcome is then read from the disk.
  void RunWithReadOnly(const std::string& dosDir) {
    std::string dir = Host(dosDir);
    if (geteuid() != 0) {
      chmod(dir.c_str(), 0555);
      s.Run();
      chmod(dir.c_str(), 0755);
      return;
    }
    struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    std::string root = s.drives.Root();
    lchown(root.c_str(), nobody->pw_uid, nobody->pw_gid);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid);
    }
    chmod(dir.c_str(), 0555);
    pid_t pid = fork();
    if (pid == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
          setuid(nobody->pw_uid) != 0) {
        _exit(10);
      }
      s.Run();
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    chmod(dir.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  // Banner key, protocol Z, no names entered, start, no hang-up afterwards,
  // and spare keys for the screens that wait.
  void ScriptUpload() {
    s.host.AddKeys(" Z");
    s.host.AddAnswer(false);
    s.host.AddAnswer(true);
    s.host.AddAnswer(false);
    s.host.AddKeys("    ");
  }

  bool Shown(const std::string& text) const {
    return s.host.output.find(text) != std::string::npos;
  }
  bool Exists(const std::string& dosPath) { return filingtest::ExistsByDosPath(s, dosPath); }
  std::string Read(const std::string& dosPath) { return filingtest::ReadByDosPath(s, dosPath); }
  bool Accepted(const std::string& name) {
    return Exists("C:\\FILES\\" + name) &&
           Read("C:\\FILES\\FILES.BBS").find(name) != std::string::npos;
  }
  // Where a received file is now: accepted, in the bad directory, still in
  // the receive directory, or nowhere.
  std::string Fate(const std::string& name) {
    if (Accepted(name)) return "accepted";
    if (Exists("C:\\BAD\\" + name)) return "bad";
    if (Exists("C:\\UP.1\\" + name)) return "received";
    return "lost";
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : s.LogTexts()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  scripted::Scenario s;
  std::vector<std::string> uploads = {"NEW.ZIP"};
  int scanExit = 0;  // the scanner's verdict: not 0 reports a virus
};

TEST_F(BadFiles, IntactSettingAcceptsTheUpload) {
  ScriptUpload();
  s.Run();
  EXPECT_EQ(Fate("NEW.ZIP"), "accepted");
  EXPECT_EQ(s.ReadFile(kIndex), Record("NEW.ZIP", 1) + Record("OLD.ZIP", 1));
  EXPECT_FALSE(s.Exists(kMarker));
}

// An index with a torn or foreign tail: every whole record is kept in its
// order, the new one put in its place, the broken rest dropped and logged.
TEST_F(BadFiles, BrokenIndexKeepsItsWholeRecords) {
  struct Case {
    const char* what;
    std::string index;
  } cases[] = {
      {"torn", Record("ALPHA.ZIP", 1) + Record("OMEGA.ZIP", 1) + "C.ZIP\0\0"},
      {"garbage", Record("ALPHA.ZIP", 1) + Record("OMEGA.ZIP", 1) + Garbage(1001, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    s.WriteFile(kIndex, c.index);
    ScriptUpload();
    s.Run();
    EXPECT_EQ(Fate("NEW.ZIP"), "accepted");
    size_t whole = c.index.size() / 15 * 15;
    std::string expected =
        c.index.substr(0, 15) + Record("NEW.ZIP", 1) + c.index.substr(15, whole - 15);
    EXPECT_EQ(s.ReadFile(kIndex), expected);
    EXPECT_TRUE(Logged("make no whole record, dropped"));
  }
}

// A name that a garbage index happens to hold is a duplicate like any other.
TEST_F(BadFiles, GarbageIndexStillFindsDuplicates) {
  s.WriteFile(kIndex, Garbage(150, 3) + Record("NEW.ZIP", 9) + Garbage(14, 4));
  ScriptUpload();
  s.Run();
  EXPECT_TRUE(Shown(MSG_IS_DUPE));
  EXPECT_FALSE(Exists("C:\\FILES\\NEW.ZIP"));
}

// An index that cannot be read ends the run at the first check: the received
// files and the busy marker stay, and the caller's next run checks them.
TEST_F(BadFiles, UnreadableIndexKeepsTheUploadsForTheNextRun) {
  for (bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "a directory in the index's place" : "no index");
    Fresh();
    fs::remove(Host(kIndex));
    if (directory) s.MakeDirs(kIndex);
    ScriptUpload();
    s.Run();
    EXPECT_TRUE(Shown(MSG_INDEX_OPEN_FAILED));
    EXPECT_EQ(Fate("NEW.ZIP"), "received");
    EXPECT_TRUE(Exists(kMarker));

    fs::remove_all(Host(kIndex));
    s.WriteFile(kIndex, Record("OLD.ZIP", 1));
    s.host.AddKeys("T    ");
    s.Run();
    EXPECT_EQ(Fate("NEW.ZIP"), "accepted");
    EXPECT_FALSE(Exists(kMarker));
  }
}

// SIV_DESC kept from a broken upload (check only) but torn or garbage: a
// whole record still serves; without one the caller is asked. The archive
// has no description file of the configured name.
TEST_F(BadFiles, BrokenDescriptionFileAsksTheCaller) {
  std::string config = Config();
  config.replace(config.find("FILE_ID.DIZ"), 11, "DESC.SDI");
  s.WriteConfig(config);
  auto record = [](const std::string& name, const std::string& line) {
    std::string bytes(177, '\0');
    bytes.replace(0, name.size(), name);
    bytes.replace(13, line.size(), line);
    return bytes;
  };
  struct Case {
    const char* what;
    std::string file;
    const char* description;
  } cases[] = {
      {"torn record", record("NEW.ZIP", "Entered before").substr(0, 100), "Typed now"},
      {"garbage", Garbage(500, 11), "Typed now"},
      {"whole record behind garbage", Garbage(177, 5) + record("NEW.ZIP", "Entered before"),
       "Entered before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    s.WriteFile(kMarker, std::string("John Doe") + std::string(32, '\0'));
    s.WriteFile(kDescFile, c.file);
    fs::copy_file(Host("C:\\MAKE\\NEW.ZIP"), Host("C:\\UP.1") + "/NEW.ZIP",
                  fs::copy_options::overwrite_existing);
    s.host.AddKeys("T    ");
    s.host.AddLine("Typed now");
    s.host.AddLine("");
    s.Run();
    EXPECT_EQ(Fate("NEW.ZIP"), "accepted");
    EXPECT_THAT(Read("C:\\FILES\\FILES.BBS"), HasSubstr(c.description));
  }
}

// A busy marker that is no marker of this caller: no recovery, the upload
// runs, and at its end the marker is gone (or, where it cannot be a file,
// left as it was).
TEST_F(BadFiles, BrokenBusyMarkerStartsAFreshUpload) {
  struct Case {
    const char* what;
    std::string marker;
  } cases[] = {
      {"empty", ""},
      {"torn name", "John"},
      {"garbage", Garbage(40, 1)},
      {"far too long", std::string("John Doe") + Garbage(10000, 2)},
      {"name without its end", std::string("John Doe") + std::string(32, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    s.WriteFile(kMarker, c.marker);
    s.host.output.clear();
    ScriptUpload();
    s.Run();
    EXPECT_FALSE(Shown(MSG_LAST_UPLOAD_INCOMPLETE));
    EXPECT_EQ(Fate("NEW.ZIP"), "accepted");
    EXPECT_FALSE(s.Exists(kMarker));
  }
  // A directory in the marker's place cannot be written or deleted.
  Fresh();
  s.MakeDirs(kMarker);
  ScriptUpload();
  s.Run();
  EXPECT_EQ(Fate("NEW.ZIP"), "accepted");
  EXPECT_TRUE(fs::is_directory(Host(kMarker)));
}

// FILECFG.PRO torn, garbage or with an over-long directory: the "/A" area is
// taken only from a whole record, and an area directory that is not there
// refuses the upload before the transfer rather than lose it.
TEST_F(BadFiles, BrokenFileAreasKeepTheConfiguredDirectory) {
  auto area = [](const std::string& dir) {
    std::string record(266, '\0');
    record[0] = 'A';
    record.replace(160, dir.size(), dir);
    return record;
  };
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"torn", area("C:\\OTHER").substr(0, 200)},
      {"no record", ""},
      {"over-long directory", area(std::string(106, 'D'))},
      {"garbage directory", area(Garbage(106, 9))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    s.WriteFile("C:\\PB\\FILECFG.PRO", c.file);
    s.host.output.clear();
    ScriptUpload();
    s.Run({"/A1"});
    bool refused = s.host.runs.empty() && Shown(MSG_INFORM_SYSOP);
    EXPECT_TRUE(Fate("NEW.ZIP") == "accepted" || refused) << Fate("NEW.ZIP");
  }
}

// UPSIEVE.CFG with binary bytes and lines of 10,000 characters: read in
// pieces of 254 characters, so the lines around them act as written, and the
// log says so.
TEST_F(BadFiles, ConfigWithBinaryBytesAndLongLines) {
  std::string config = ";" + std::string(10000, 'x') + "\n" + Garbage(300, 21) + "\n" +
                       std::string("\x00\x1a\xff\xfe DEBUG\n", 11) + Config() +
                       std::string(10000, ' ') + "\n" + std::string(10000, 'y');
  s.WriteConfig(config);
  ScriptUpload();
  s.Run();
  EXPECT_EQ(Fate("NEW.ZIP"), "accepted");
  EXPECT_TRUE(Logged("UPSIEVE.CFG: lines longer than 254 characters are read in pieces"));
}

// A move or bad directory that cannot be written: an upload that cannot be
// filed goes to the bad directory, and one that cannot go there either stays
// in the receive directory with the busy marker, for the caller's next run.
// A host directory that cannot be written leaves the index as it was.
TEST_F(BadFiles, UnwritableDirectoryLosesNoUpload) {
  if (geteuid() == 0 && !NobodyReachesTheTree()) {
    GTEST_SKIP() << "as root the runs are made by the user nobody, who cannot reach "
                 << UPSIEVE_TEST_SOURCE_DIR << " or the test drive";
  }
  s.WriteConfig(Config("UNCHECKED\n.TXT\nEND\n"));
  s.WriteFile("C:\\MAKE\\BROKEN.ZIP", Garbage(3000, 17));
  struct Case {
    const char* what;
    const char* readOnly;
    const char* upload;
    const char* fate;
  } cases[] = {
      {"archive into a read-only MOVEDIR", "C:\\FILES", "NEW.ZIP", "bad"},
      {"unchecked file into a read-only MOVEDIR", "C:\\FILES", "README.TXT", "bad"},
      {"broken archive into a read-only BADDIR", "C:\\BAD", "BROKEN.ZIP", "received"},
      {"archive with a read-only host directory", "C:\\PB", "NEW.ZIP", "accepted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    fs::remove(Host(kMarker));
    fs::remove_all(Host("C:\\UP.1"));
    s.MakeDirs("C:\\UP.1");
    uploads = {c.upload};
    ScriptUpload();
    s.host.AddLine("Plain text");
    s.host.AddLine("");
    RunWithReadOnly(c.readOnly);
    EXPECT_TRUE(Logged(std::string("received file         = ") + c.upload));
    EXPECT_EQ(Fate(c.upload), c.fate);
    bool kept = std::string(c.fate) == "received";
    EXPECT_EQ(Exists(kMarker), kept);
    if (std::string(c.readOnly) == "C:\\PB") {
      // No marker could be written, and the index stays as it was.
      EXPECT_EQ(s.ReadFile(kIndex), Record("OLD.ZIP", 1));
      EXPECT_TRUE(Logged("NEW.ZIP not added"));
    }
    if (kept) {
      // The next run checks it again, now that the directory takes it.
      s.host.AddKeys("T    ");
      s.Run();
      EXPECT_EQ(Fate(c.upload), "bad");
      EXPECT_FALSE(Exists(kMarker));
    }
  }
}

// A move, bad or host directory that is not there: the upload is refused at
// start-up, before anything is received, with a line in the log.
TEST_F(BadFiles, MissingDirectoryRefusesTheUpload) {
  struct Case {
    const char* dir;
    const char* logged;
  } cases[] = {
      {"C:\\FILES", "MOVEDIR C:\\FILES\\ is no directory, upload refused"},
      {"C:\\BAD", "BADDIR C:\\BAD\\ is no directory, upload refused"},
      {"C:\\PB", "PROBOARD C:\\PB is no directory, upload refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    Fresh();
    fs::remove_all(Host(c.dir));
    ScriptUpload();
    s.Run();
    EXPECT_TRUE(Shown(MSG_INFORM_SYSOP));
    EXPECT_TRUE(s.host.runs.empty());
    EXPECT_TRUE(Logged(c.logged));
  }
}

// A rejected upload whose name BADDIR already holds goes there under the
// first free short name of its series; what was there stays as it was, and
// the log names both names. With the terminate flag on, the call then ends
// and the marker goes, since nothing is left behind.
TEST_F(BadFiles, BadDirClashTakesTheFirstFreeName) {
  s.WriteFile("C:\\MAKE\\BROKEN.ZIP", Garbage(3000, 17));
  struct Case {
    const char* what;
    const char* upload;
    int scanExit;
    std::vector<std::string> taken;
    const char* storedAs;
    bool terminate;
  } cases[] = {
      {"cannot unpack", "BROKEN.ZIP", 0, {"BROKEN.ZIP"}, "BROKEN~1.ZIP", false},
      {"cannot unpack, two taken",
       "BROKEN.ZIP",
       0,
       {"BROKEN.ZIP", "BROKEN~1.ZIP"},
       "BROKEN~2.ZIP",
       true},
      {"virus", "NEW.ZIP", 1, {"NEW.ZIP"}, "NEW~1.ZIP", false},
      {"virus, terminate", "NEW.ZIP", 1, {"NEW.ZIP"}, "NEW~1.ZIP", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    fs::remove_all(Host("C:\\UP.1"));
    s.MakeDirs("C:\\UP.1");
    for (const std::string& name : c.taken) s.WriteFile("C:\\BAD\\" + name, "kept " + name);
    uploads = {c.upload};
    scanExit = c.scanExit;
    s.host.AddKeys(" Z");
    s.host.AddAnswer(false);
    s.host.AddAnswer(true);
    s.host.AddAnswer(c.terminate);
    s.host.AddKeys("    ");
    s.Run();
    for (const std::string& name : c.taken) {
      EXPECT_EQ(s.ReadFile("C:\\BAD\\" + name), "kept " + name);
    }
    EXPECT_EQ(s.ReadFile(std::string("C:\\BAD\\") + c.storedAs),
              s.ReadFile(std::string("C:\\MAKE\\") + c.upload));
    EXPECT_FALSE(Exists(std::string("C:\\UP.1\\") + c.upload));
    EXPECT_FALSE(Exists(kMarker));
    EXPECT_TRUE(Logged(std::string(c.upload) + " stored in C:\\BAD\\ as " + c.storedAs));
  }
}

// A rejected upload that cannot go into BADDIR at all stays in the receive
// directory, and the terminate flag does not take the busy marker with it:
// the caller's next run still offers the file.
TEST_F(BadFiles, TerminateFlagKeepsTheMarkerOfAKeptFile) {
  s.WriteFile("C:\\MAKE\\BROKEN.ZIP", Garbage(3000, 17));
  uploads = {"BROKEN.ZIP"};
  s.host.AddKeys(" Z");
  s.host.AddAnswer(false);
  s.host.AddAnswer(true);
  s.host.AddAnswer(true);
  s.host.AddKeys("    ");
  RunWithReadOnly("C:\\BAD");
  EXPECT_EQ(Fate("BROKEN.ZIP"), "received");
  EXPECT_TRUE(Exists(kMarker));
}

}  // namespace
