#include "check/bad_dir_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "check/filing_record.h"
#include "core/check_config.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "dos/dos.h"
#include "host/scripted/scenario.h"

namespace {

namespace fs = std::filesystem;

// What a run stopped in the copy into BADDIR left in the node's directory
// there, and what the node's next run makes of it.
class BadDirCopyLeftovers : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModuleState();
    runState.node = "1";
    checkConfig.badDir = "C:\\BAD\\";
    checkConfig.ulDir = "C:\\UP\\";
  }
  void Fresh() {
    for (const char* dir : {"C:\\BAD", "C:\\UP"}) {
      fs::remove_all(s.host.machine().HostPath(dir));
      s.MakeDirs(dir);
    }
  }
  std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(s.host.machine().HostPath(dir))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  scripted::Scenario s;
};

TEST_F(BadDirCopyLeftovers, PartialGoesWholeGoesWhereItsReceivedFileIsNot) {
  struct Case {
    const char* what;
    std::vector<std::string> staged;  // in C:\BAD\~SIVBAD.1
    bool stagedAsFile;                // an older build's copy file instead
    bool receivedStillThere;          // C:\UP\BROKEN.ZIP
    std::vector<std::string> badBefore;
    std::vector<std::string> badAfter;
  } cases[] = {
      {"partial copy", {"~SIVTMP.$$$"}, false, true, {}, {}},
      {"whole copy, received file still there", {"BROKEN.ZIP"}, false, true, {}, {}},
      {"whole copy, received file gone", {"BROKEN.ZIP"}, false, false, {}, {"BROKEN.ZIP"}},
      {"whole copy, name taken in BADDIR",
       {"BROKEN.ZIP"},
       false,
       false,
       {"BROKEN.ZIP"},
       {"BROKEN.ZIP", "BROKEN~1.ZIP"}},
      {"nothing but the empty directory", {}, false, false, {}, {}},
      {"an older build's copy file", {}, true, true, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    for (const std::string& name : c.badBefore) s.WriteFile("C:\\BAD\\" + name, "older");
    if (c.stagedAsFile) {
      s.WriteFile("C:\\BAD\\~SIVBAD.1", "half a cop");
    } else {
      s.MakeDirs("C:\\BAD\\~SIVBAD.1");
    }
    for (const std::string& name : c.staged) s.WriteFile("C:\\BAD\\~SIVBAD.1\\" + name, "copy");
    if (c.receivedStillThere) s.WriteFile("C:\\UP\\BROKEN.ZIP", "copy");

    FinishBadDirCopy();

    std::vector<std::string> after = c.badAfter;
    EXPECT_EQ(Listing("C:\\BAD"), after);
    for (const std::string& name : c.badAfter) {
      bool older = std::find(c.badBefore.begin(), c.badBefore.end(), name) != c.badBefore.end();
      EXPECT_EQ(s.ReadFile("C:\\BAD\\" + name), older ? "older" : "copy");
    }
    EXPECT_EQ(Listing("C:\\UP").size(), c.receivedStillThere ? 1u : 0u);
  }
}

// A put-aside stopped in its copy into BADDIR, with its mark in the filing
// record: the whole copy is the upload's only one when the file it was made
// from is gone from where the record says; while that file is still there
// the copy goes, and the recovery moves the file once. A received file of
// the same name (the repacked archive going, ULDIR on another drive) or a
// file of another size that took the freed name in MOVEDIR is no source.
TEST_F(BadDirCopyLeftovers, AStoppedPutAsideKeepsTheCopyOnlyWhenItsSourceIsGone) {
  runState.hostDir = "C:\\PB";
  struct Case {
    const char* what;
    std::string inMoveDir;  // C:\FILES\PLAIN.ZIP ("" for none)
    bool receivedThere;     // C:\UP\PLAIN.ZIP
    bool copyKept;
  } cases[] = {
      {"source still in MOVEDIR", "copy", false, false},
      {"source gone", "", false, true},
      {"source gone, a received file of its name", "", true, true},
      {"another node's file at the freed name", "another node's archive", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    fs::remove_all(s.host.machine().HostPath("C:\\FILES"));
    s.MakeDirs("C:\\FILES");
    s.WriteFile("C:\\PB\\FILESIDX.PB", "");
    FilingRecord record;
    record.receivedName = record.filedName = "PLAIN.ZIP";
    record.moveDir = "C:\\FILES\\";
    record.steps = kStepInMoveDir | kStepDescribed | kStepPutAside;
    record.asideFrom = "C:\\FILES\\PLAIN.ZIP";
    record.asideDelete = "C:\\UP\\PLAIN.ZIP";
    record.filedSize = 4;  // "copy"
    ASSERT_TRUE(WriteFilingRecord(record));
    s.MakeDirs("C:\\BAD\\~SIVBAD.1");
    s.WriteFile("C:\\BAD\\~SIVBAD.1\\PLAIN.ZIP", "copy");
    if (!c.inMoveDir.empty()) s.WriteFile("C:\\FILES\\PLAIN.ZIP", c.inMoveDir);
    if (c.receivedThere) s.WriteFile("C:\\UP\\PLAIN.ZIP", "received");

    FinishBadDirCopy();

    EXPECT_EQ(Listing("C:\\BAD"),
              c.copyKept ? std::vector<std::string>{"PLAIN.ZIP"} : std::vector<std::string>{});
    if (c.copyKept) {
      EXPECT_EQ(s.ReadFile("C:\\BAD\\PLAIN.ZIP"), "copy");
    }
    EXPECT_EQ(Listing("C:\\FILES").size(), c.inMoveDir.empty() ? 0u : 1u);
    RemoveFilingRecord();
  }
}

}  // namespace
