// Filing on a full disk: a run whose writes stop at a file size limit
// (RLIMIT_FSIZE, SIGXFSZ ignored) in the step that one table row chooses, by
// filling that step's file up to the limit. Whatever the step, the file it
// writes is left as it was, the upload ends put aside in BADDIR or kept for
// the next call (which files it once), the log says why, and an upload filed
// before is untouched. On a real full file system (a small tmpfs as MOVEDIR,
// when the tests run as root) the same holds for the repack and the list.
// Real zip and unzip.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "check/fault_point.h"
#include "check/filing_record.h"
#include "core/catalogue.h"
#include "dos/dos.h"
#include "host/scripted/real_programs.h"
#include "host/scripted/scenario.h"
#include "host/scripted/source_tree.h"
#include "run/filing_bbs.h"

namespace {

namespace fs = std::filesystem;
using filingtest::Config;
using filingtest::kIndex;
using filingtest::kMarker;
using filingtest::kRecord;
using scripted::kSource;

constexpr rlim_t kLimit = 64 * 1024;
constexpr const char* kLog = "C:\\PB\\UPLOAD.LOG";
constexpr const char* kList = "C:\\FILES\\FILES.BBS";

// The soft file size limit of this process; the hard one stays open, so the
// test's own copies can lift it for a moment.
void SetFileLimit(rlim_t limit) {
  struct rlimit now {};
  getrlimit(RLIMIT_FSIZE, &now);
  now.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &now);
}

class FullDisk : public filingtest::FilingBbs {
 protected:
  void SetUp() override {
    for (const char* tool : {"zip", "unzip"}) {
      if (!scripted::OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    s.WriteConfig(Config());
    s.WriteFile("C:\\UPSIEVE\\BANNER.TXT", "Our BBS\n");
    s.MakeDirs("C:\\MAKE");
    MakeZip("FIRST.ZIP", {}, true);
    MakeZip("PLAIN.ZIP", {}, true);
    MakeZip("BARE.ZIP", {}, false);
    // Members below the limit, an archive above it: only the repack hits it.
    MakeZip("BIG.ZIP", {"ONE.BIN", "TWO.BIN", "THREE.BIN"}, true);
    s.WriteFile("C:\\MAKE\\NOTES.TXT", "plain text\r\n");
    auto real =
        scripted::RealPrograms(s.host, {{"UNZIP-TO", {kSource + "/contrib/adapters/unzip-to"}},
                                        {"PKZIP", {"zip"}},
                                        {"SCAN", {"true"}}});
    s.host.onRun = [this, real](const std::string& line) {
      if (line.find(" RZ ") == std::string::npos) return real(line);
      struct rlimit now {};
      getrlimit(RLIMIT_FSIZE, &now);
      SetFileLimit(RLIM_INFINITY);
      for (const std::string& name : uploads) {
        fs::copy_file(Host("C:\\MAKE\\" + name), Host("C:\\UP.1") + "/" + name);
      }
      SetFileLimit(now.rlim_cur);
      return 0;
    };
  }

  void MakeZip(const std::string& name, const std::vector<std::string>& random, bool withDiz) {
    std::mt19937 bytes(static_cast<unsigned>(name.size()));
    for (const std::string& member : random) {
      std::string data(40000, '\0');
      for (char& c : data) c = static_cast<char>(bytes());
      s.WriteFile("C:\\MAKE\\" + member, data);
    }
    s.WriteFile("C:\\MAKE\\FILE_ID.DIZ", "The archive " + name + "\r\n");
    s.WriteFile("C:\\MAKE\\README.TXT", "read me\r\n");
    std::string members = withDiz ? " FILE_ID.DIZ README.TXT" : " README.TXT";
    for (const std::string& member : random) members += " " + member;
    std::string line =
        "cd '" + Host("C:\\MAKE") + "' && zip -q -X " + name + members + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0);
  }

  void Fresh() {
    s.host.ClearScript();
    for (const char* dir : {"C:\\FILES", "C:\\BAD", "C:\\UP.1", "C:\\TEST.1"}) {
      if (fs::exists(Host(dir))) {
        for (const auto& entry : fs::directory_iterator(Host(dir))) fs::remove_all(entry.path());
      }
    }
    for (const char* dir : {"C:\\FILES", "C:\\BAD", "C:\\UP.1"}) s.MakeDirs(dir);
    for (const char* file : {kMarker, kRecord, kIndex, kLog, "C:\\UPSIEVE\\SIV_29.LOG"}) {
      fs::remove(Host(file));
    }
    s.WriteFile(kIndex, "");
  }

  // Banner, protocol Z, no names, start, no hang-up; typed descriptions.
  void ScriptUpload(const std::string& typed) {
    s.host.AddKeys(" Z");
    s.host.AddAnswer(false);
    s.host.AddAnswer(true);
    s.host.AddAnswer(false);
    ScriptDescriptions(typed);
  }
  void ScriptDescriptions(const std::string& typed) {
    for (int i = 0; i < 3; ++i) {
      s.host.AddLine(typed);
      s.host.AddLine("");
    }
    s.host.AddKeys("        ");
  }

  // An upload filed as any other, before the disk is full.
  void FileFirst() {
    uploads = {"FIRST.ZIP"};
    ScriptUpload("The first one");
    s.Run();
    ASSERT_TRUE(Exists("C:\\FILES\\FIRST.ZIP"));
    first = Read("C:\\FILES\\FIRST.ZIP");
    s.host.ClearScript();
  }

  // The run in a child process under the file size limit; what the caller
  // saw comes back. `nextCall`: the caller's next call rather than an upload.
  std::string RunLimited(const std::string& typed, bool nextCall = false, rlim_t limit = kLimit) {
    const std::string screen = Host("C:\\SCREEN.TXT");
    pid_t pid = fork();
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      SetFileLimit(limit);
      if (nextCall) {
        NextCall(typed);
      } else {
        ScriptUpload(typed);
        s.Run();
      }
      SetFileLimit(RLIM_INFINITY);
      std::ofstream(screen, std::ios::binary) << s.host.output;
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    AwaitNodeFree();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string seen = Read("C:\\SCREEN.TXT");
    fs::remove(screen);
    return seen;
  }

  // The caller's next call: check only what was received.
  void NextCall(const std::string& typed) {
    s.host.ClearScript();
    s.host.AddKeys("T");
    ScriptDescriptions(typed);
    s.Run();
  }

  std::set<std::string> Names(const std::string& dosDir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Host(dosDir))) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // Fills a file with whole lines (or index records) up to a few bytes short
  // of the limit, so that the step's next write crosses it.
  void FillUpToLimit(const std::string& dosPath, const std::string& unit, size_t shortBy) {
    std::string text = Read(dosPath);
    while (text.size() + unit.size() <= kLimit - shortBy) text += unit;
    size_t gap = kLimit - shortBy - text.size();
    if (unit.back() == '\n' && gap >= 2) text += std::string(gap - 2, '-') + "\r\n";
    s.WriteFile(dosPath, text);
  }
  static std::string IndexName(const std::string& name) {
    return name + std::string(13 - name.size(), '\0');
  }
  bool Logged(const std::string& text) { return s.Log().find(text) != std::string::npos; }

  std::vector<std::string> uploads;
  std::string first;  // FIRST.ZIP as it was filed
};

const std::string kOldEntry = "OLD.ZIP      [00] An old file\r\n";
const std::string kOldLogLine = "01-Jan-94 00:00:00 Upload of OLD.ZIP       by Someone Else\r\n";
const std::string kOldRecord = std::string("OLD.ZIP\0\0\0\0\0\0\x02\x00", 15);

TEST_F(FullDisk, TheStepThatHitsTheLimitLeavesItsFileWholeAndTheUploadOnce) {
  struct Case {
    const char* step;
    std::string upload;
    std::string typed;
    std::string filled;  // the file at the limit ("" when the archive itself is too big)
    std::string unit;
    bool kept;        // kept for the next call, else put aside in BADDIR
    std::string why;  // what the log says
    std::string list;
  } cases[] = {
      {"repack", "BIG.ZIP", "Typed", "", "", false, "repack of BIG.ZIP failed: exit code", kList},
      {"list", "PLAIN.ZIP", "Typed", kList, kOldEntry, false,
       "cannot write to C:\\FILES\\FILES.BBS (disk full)", kList},
      {"list, unchecked", "NOTES.TXT", "Typed", kList, kOldEntry, false,
       "cannot write to C:\\FILES\\FILES.BBS (disk full)", kList},
      {"list, private", "BARE.ZIP", "/For the sysop", "C:\\FILES\\FILES.PVT", kOldEntry, false,
       "cannot write to C:\\FILES\\FILES.PVT (disk full)", "C:\\FILES\\FILES.PVT"},
      {"index", "PLAIN.ZIP", "Typed", kIndex, kOldRecord, true,
       "PLAIN.ZIP: not added to the index, kept for the next run", kList},
      {"upload log", "PLAIN.ZIP", "Typed", kLog, kOldLogLine, true,
       "PLAIN.ZIP: not logged in UPLOAD.LOG, kept for the next run", kList},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Fresh();
    FileFirst();
    if (!c.filled.empty()) {
      if (!Exists(c.filled)) s.WriteFile(c.filled, "");
      FillUpToLimit(c.filled, c.unit, c.unit == kOldRecord ? 0 : 8);
    }
    const std::string list = Read(kList), index = Read(kIndex), log = Read(kLog);
    const std::string filledBefore = c.filled.empty() ? "" : Read(c.filled);

    uploads = {c.upload};
    std::string seen = RunLimited(c.typed);
    EXPECT_TRUE(Logged(c.why)) << s.Log();
    EXPECT_EQ(Read("C:\\FILES\\FIRST.ZIP"), first);
    if (!c.filled.empty()) {
      EXPECT_TRUE(Read(c.filled) == filledBefore) << "the filled file changed";
      EXPECT_NE(seen.find(MSG_DISK_FULL), std::string::npos);
    }
    if (!c.kept) {
      EXPECT_TRUE(Read(kList) == list && Read(kIndex) == index && Read(kLog) == log);
      EXPECT_EQ(Names("C:\\BAD"), std::set<std::string>{c.upload});
      std::set<std::string> filed = {"FIRST.ZIP", "FILES.BBS"};
      if (!c.filled.empty()) filed.insert(fs::path(Host(c.filled)).filename().string());
      EXPECT_EQ(Names("C:\\FILES"), filed);
      EXPECT_FALSE(Exists("C:\\UP.1\\" + c.upload));
      EXPECT_FALSE(Exists(kRecord));
      EXPECT_FALSE(Exists(kMarker));
      continue;
    }
    // Listed, but a later step did not fit: everything stays for the next call.
    EXPECT_EQ(Entries(Read(c.list), c.upload), 1);
    EXPECT_TRUE(Exists("C:\\UP.1\\" + c.upload));
    EXPECT_TRUE(Exists(kRecord));
    EXPECT_TRUE(Exists(kMarker));
    EXPECT_TRUE(fs::is_empty(Host("C:\\BAD")));

    // A call while the disk is still full ends as this one did, touching nothing.
    const std::string kept = Read(c.list);
    seen = RunLimited(c.typed, /*nextCall=*/true);
    EXPECT_NE(seen.find(MSG_DISK_FULL), std::string::npos);
    EXPECT_TRUE(Read(c.filled) == filledBefore && Read(c.list) == kept);
    EXPECT_TRUE(Exists("C:\\UP.1\\" + c.upload) && Exists(kRecord) && Exists(kMarker));

    // With room again, the next call files it.
    NextCall(c.typed);
    EXPECT_EQ(Entries(Read(c.list), c.upload), 1);
    EXPECT_EQ(Count(Read(kIndex), IndexName(c.upload)), 1);
    EXPECT_EQ(Count(Read(kIndex), IndexName("FIRST.ZIP")), 1);
    EXPECT_EQ(Count(Read(kLog), "Upload of " + c.upload + " "), 1);
    EXPECT_EQ(Read("C:\\FILES\\FIRST.ZIP"), first);
    EXPECT_FALSE(Exists("C:\\UP.1\\" + c.upload));
    EXPECT_FALSE(Exists(kRecord));
    EXPECT_FALSE(Exists(kMarker));
    EXPECT_TRUE(fs::is_empty(Host("C:\\BAD")));
  }
}

// The put-aside's mark is the one write of the record that does not fit
// (the limit just above the record as the description left it, the list
// filled up to it): nothing moves without the mark, so the upload is kept
// for the next call as after a later step, unlisted in MOVEDIR with its
// received copy, and that call, with room again, files it once.
TEST_F(FullDisk, APutAsideMarkThatDoesNotFitKeepsTheUploadForTheNextCall) {
  Fresh();
  uploads = {"PLAIN.ZIP"};
  // The record's size right before the mark is written: a run killed there.
  FillUpToLimit(kList, kOldEntry, 8);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    SetFileLimit(kLimit);
    setenv("UPSIEVE_FAULT_STEP", std::to_string(kStepNotMarked | kStepPutAside).c_str(), 1);
    ScriptUpload("Typed");
    s.Run();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  AwaitNodeFree();
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  const rlim_t limit = fs::file_size(Host(kRecord)) + 64;
  ASSERT_LT(fs::file_size(Host("C:\\FILES\\PLAIN.ZIP")), limit);

  Fresh();
  std::string list;
  while (list.size() + kOldEntry.size() <= limit - 8) list += kOldEntry;
  list += std::string(limit - 8 - list.size() - 2, '-') + "\r\n";
  s.WriteFile(kList, list);
  std::string seen = RunLimited("Typed", /*nextCall=*/false, limit);
  EXPECT_TRUE(
      Logged("PLAIN.ZIP not listed, the put-aside mark cannot be written, kept for the "
             "next run"))
      << s.Log();
  EXPECT_NE(seen.find(MSG_DISK_FULL), std::string::npos);
  EXPECT_TRUE(Read(kList) == list) << "the list changed";
  EXPECT_TRUE(Exists("C:\\FILES\\PLAIN.ZIP"));
  EXPECT_TRUE(Exists("C:\\UP.1\\PLAIN.ZIP"));
  EXPECT_TRUE(Exists(kRecord));
  EXPECT_TRUE(Exists(kMarker));
  EXPECT_TRUE(fs::is_empty(Host("C:\\BAD")));

  NextCall("Typed");
  EXPECT_EQ(Entries(Read(kList), "PLAIN.ZIP"), 1);
  EXPECT_EQ(Count(Read(kIndex), IndexName("PLAIN.ZIP")), 1);
  EXPECT_EQ(Count(Read(kLog), "Upload of PLAIN.ZIP "), 1);
  EXPECT_FALSE(Exists("C:\\UP.1\\PLAIN.ZIP"));
  EXPECT_FALSE(Exists(kRecord));
  EXPECT_FALSE(Exists(kMarker));
  EXPECT_TRUE(fs::is_empty(Host("C:\\BAD")));
}

// A flush of the list or of UPLOAD.LOG that the disk refuses, once, in the
// flushes taken together before the received copy goes: this run's text is
// cut back while nothing stands behind it, the upload is kept for the next
// call, and that call files it once. Another node's entry appended behind
// this one keeps it in place, and the next call finds it.
const char* gFailing = nullptr;       // the host file whose flush fails, once
const char* gAppendBehind = nullptr;  // another node's entry, appended first

int FailingFlush(int fd, bool dataOnly) {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  if (gFailing != nullptr && dataOnly && path.filename() == gFailing) {
    gFailing = nullptr;
    if (gAppendBehind != nullptr) std::ofstream(path, std::ios::app) << gAppendBehind;
    errno = EIO;
    return -1;
  }
  return dataOnly ? fdatasync(fd) : fsync(fd);
}

TEST_F(FullDisk, AFailedFlushCutsBackOnlyWhatEndsItsFileAndKeepsTheUpload) {
  const std::string behind = "OTHER.ZIP    [00] Another node's upload\r\n";
  struct Case {
    const char* file;
    const char* appendBehind;
    bool cutBack;
  } cases[] = {
      {"FILES.BBS", nullptr, true},
      {"FILES.BBS", behind.c_str(), false},
      {"UPLOAD.LOG", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.appendBehind ? ", another entry behind" : ""));
    Fresh();
    FileFirst();
    const std::string list = Read(kList), log = Read(kLog);
    const char* dosPath = std::string(c.file) == "FILES.BBS" ? kList : kLog;
    const std::string before = Read(dosPath);
    uploads = {"PLAIN.ZIP"};
    gFailing = c.file;
    gAppendBehind = c.appendBehind;
    dos::SetDescriptorFlushForTests(FailingFlush);
    ScriptUpload("Typed");
    s.Run();
    dos::SetDescriptorFlushForTests(nullptr);
    EXPECT_EQ(gFailing, nullptr) << "the flush was never asked for";
    EXPECT_TRUE(Logged(dosPath + std::string(" not flushed to the disk, kept for the next run")))
        << s.Log();
    if (c.cutBack) {
      EXPECT_TRUE(Read(dosPath) == before) << Read(dosPath);
    } else {
      EXPECT_EQ(Entries(Read(kList), "PLAIN.ZIP"), 1);
      EXPECT_EQ(Entries(Read(kList), "OTHER.ZIP"), 1);
    }
    EXPECT_TRUE(Exists("C:\\UP.1\\PLAIN.ZIP") && Exists(kRecord) && Exists(kMarker));

    NextCall("Typed");
    EXPECT_EQ(Entries(Read(kList), "PLAIN.ZIP"), 1);
    EXPECT_EQ(Entries(Read(kList), "FIRST.ZIP"), 1);
    EXPECT_EQ(Entries(Read(kList), "OTHER.ZIP"), c.appendBehind ? 1 : 0);
    EXPECT_EQ(Count(Read(kIndex), IndexName("PLAIN.ZIP")), 1);
    EXPECT_EQ(Count(Read(kLog), "Upload of PLAIN.ZIP "), 1);
    EXPECT_EQ(Read("C:\\FILES\\FIRST.ZIP"), first);
    EXPECT_TRUE(Exists("C:\\FILES\\PLAIN.ZIP"));
    EXPECT_FALSE(Exists("C:\\UP.1\\PLAIN.ZIP") || Exists(kRecord) || Exists(kMarker));
    EXPECT_TRUE(fs::is_empty(Host("C:\\BAD")));
  }
}

// MOVEDIR on a small tmpfs of its own (root only), filled to the last page:
// the packer finds no room, or finds room for the archive and the list
// append none.
class FullFileSystem : public FullDisk {
 protected:
  void SetUp() override {
    FullDisk::SetUp();
    if (IsSkipped()) return;
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    Fresh();
    if (mount("upsieve-full", Host("C:\\FILES").c_str(), "tmpfs", 0, "size=512k,mode=0777") != 0) {
      GTEST_SKIP() << "tmpfs mount refused: " << std::strerror(errno);
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) umount2(Host("C:\\FILES").c_str(), MNT_DETACH);
  }

  // Fills the file system to its last byte, then frees `pages` pages.
  void FillLeaving(int pages) {
    {
      std::ofstream spare(Host("C:\\FILES") + "/SPARE.DAT", std::ios::binary);
      spare << std::string(static_cast<size_t>(pages) * 4096, 's');
    }
    std::ofstream filler(Host("C:\\FILES") + "/FILLER.DAT", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
    filler.close();
    fs::remove(Host("C:\\FILES") + "/SPARE.DAT");
  }

  bool mounted = false;
};

TEST_F(FullFileSystem, NothingIsFiledHalfAndNothingFiledBeforeIsHarmed) {
  struct Case {
    const char* step;
    int freePages;
    std::string why;
  } cases[] = {
      {"repack", 0, "repack of PLAIN.ZIP failed: exit code"},
      {"list", 1, "cannot write to C:\\FILES\\FILES.BBS (disk full)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Fresh();
    FileFirst();
    // A list that ends on a page boundary: the next entry needs a new page.
    std::string list = Read(kList);
    ASSERT_LT(list.size(), 4096u);
    list += std::string(4096 - list.size() - 2, '-') + "\r\n";
    s.WriteFile(kList, list);
    const std::string index = Read(kIndex), log = Read(kLog);
    FillLeaving(c.freePages);

    uploads = {"PLAIN.ZIP"};
    ScriptUpload("Typed");
    s.Run();
    EXPECT_TRUE(Logged(c.why)) << s.Log();
    EXPECT_TRUE(Read(kList) == list && Read(kIndex) == index && Read(kLog) == log);
    EXPECT_EQ(Read("C:\\FILES\\FIRST.ZIP"), first);
    EXPECT_EQ(Names("C:\\FILES"), (std::set<std::string>{"FIRST.ZIP", "FILES.BBS", "FILLER.DAT"}));
    EXPECT_EQ(Names("C:\\BAD"), std::set<std::string>{"PLAIN.ZIP"});
    EXPECT_EQ(Read("C:\\BAD\\PLAIN.ZIP"), Read("C:\\MAKE\\PLAIN.ZIP"));
    EXPECT_FALSE(Exists("C:\\UP.1\\PLAIN.ZIP"));
    EXPECT_FALSE(Exists(kRecord));
    EXPECT_FALSE(Exists(kMarker));
  }
}

}  // namespace
