/*
 * Runs the directory and delete helpers on the scripted host's DOS drives and judges them by what
 * is left there and in the debug log, since several of them return nothing. The fixture resets the
 * module state and takes the home directory before each test, so debug starts switched off and log
 * lines go to C:\UPSIEVE.
 */
#include "core/file_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/check_config.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "host/scripted/scenario.h"

namespace {

class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModuleState();
    SetHomeDir();
  }
  scripted::Scenario s;
};

// DOS reports the current directory without drive or leading backslash, and SetHomeDir puts the
// backslash in front: "BBS\UP" becomes "\BBS\UP", and the empty name of the root becomes "\".
TEST_F(FileUtilsTest, HomeDirIsTheStartDirectoryWithoutDrive) {
  struct Case {
    const char* start;
    const char* home;
  } cases[] = {{"C:\\", "\\"}, {"C:\\BBS\\UP", "\\BBS\\UP"}, {"C:\\UPSIEVE", "\\UPSIEVE"}};
  for (const Case& c : cases) {
    s.MakeDirs(c.start);
    ASSERT_EQ(s.host.machine().ChangeDir(c.start), 0) << c.start;
    SetHomeDir();
    EXPECT_EQ(homeDir, c.home);
  }
}

TEST_F(FileUtilsTest, ChangeDirReportsAndLogsWithDebug) {
  checkConfig.debug = true;
  EXPECT_EQ(ChangeDir("C:\\MISSING"), 1);
  EXPECT_EQ(s.host.CurrentDosDir(), "C:\\UPSIEVE");
  s.MakeDirs("C:\\UP");
  EXPECT_EQ(ChangeDir("C:\\UP"), 0);
  EXPECT_EQ(s.host.CurrentDosDir(), "C:\\UP");
  MakeDir("C:\\UP\\NEW");
  EXPECT_TRUE(s.Exists("C:\\UP\\NEW"));
  // All three lines are in one log although the current directory changed in between, because
  // homeDir is a path from the root.
  EXPECT_EQ(s.LogTexts(), (std::vector<std::string>{"change dir failed     : C:\\MISSING",
                                                    "change dir successfull: C:\\UP",
                                                    "creating directory    : C:\\UP\\NEW"}));
}

TEST_F(FileUtilsTest, WithoutDebugNothingIsLogged) {
  ChangeDir("C:\\MISSING");
  ChangeDir("C:\\UPSIEVE");
  MakeDir("C:\\NEW");
  MakeDir("C:\\NEW");  // exists already: ignored
  RemoveDir("C:\\NEW");
  RemoveDir("C:\\NEW");  // missing: ignored
  EXPECT_FALSE(s.Exists("C:\\NEW"));
  EXPECT_FALSE(s.Exists("C:\\UPSIEVE\\SIV_29.LOG"));
}

TEST_F(FileUtilsTest, RemoveDirLeavesADirectoryThatIsNotEmpty) {
  s.WriteFile("C:\\FULL\\A.TXT", "a");
  RemoveDir("C:\\FULL");
  EXPECT_TRUE(s.Exists("C:\\FULL\\A.TXT"));
}

TEST_F(FileUtilsTest, DeleteAllFilesEmptiesOnlyTheFilesOfTheDirectory) {
  // Both spellings must build the same pattern, C:\IN\*.*; the files are written anew for each
  // round.
  for (const char* directory : {"C:\\IN", "C:\\IN\\"}) {
    s.WriteFile("C:\\IN\\A.ZIP", "a");
    s.WriteFile("C:\\IN\\B.TXT", "b");
    s.WriteFile("C:\\IN\\NOEXT", "c");
    s.WriteFile("C:\\IN\\.hidden", "h");
    s.WriteFile("C:\\IN\\RO.TXT", "r");
    s.WriteFile("C:\\IN\\SUB\\KEEP.TXT", "k");
    // Delete's result is ignored in the loop, so a file that stays behind does not keep the others
    // from being deleted.
    chmod(s.drives.HostPath('C', "IN/RO.TXT").c_str(), 0444);
    DeleteAllFiles(directory);
    EXPECT_FALSE(s.Exists("C:\\IN\\A.ZIP")) << directory;
    EXPECT_FALSE(s.Exists("C:\\IN\\B.TXT")) << directory;
    EXPECT_FALSE(s.Exists("C:\\IN\\NOEXT")) << directory;
    EXPECT_TRUE(s.Exists("C:\\IN\\.hidden")) << directory;
    EXPECT_TRUE(s.Exists("C:\\IN\\RO.TXT")) << directory;
    EXPECT_TRUE(s.Exists("C:\\IN\\SUB\\KEEP.TXT")) << directory;
    // Made writable again so that the next round can write the file anew.
    chmod(s.drives.HostPath('C', "IN/RO.TXT").c_str(), 0644);
  }
}

TEST_F(FileUtilsTest, DeleteAllFilesOfNothingDoesNothing) {
  // This file is the witness for the empty name, which would otherwise turn into the pattern for
  // the root of the current drive.
  s.WriteFile("C:\\ROOT.TXT", "r");
  s.MakeDirs("C:\\EMPTY");
  DeleteAllFiles("C:\\EMPTY");
  DeleteAllFiles("C:\\MISSING\\");
  DeleteAllFiles("");
  EXPECT_TRUE(s.Exists("C:\\ROOT.TXT"));
  EXPECT_TRUE(s.Exists("C:\\EMPTY"));
}

TEST_F(FileUtilsTest, DeleteFileResult) {
  s.WriteFile("C:\\A.TXT", "a");
  EXPECT_EQ(DeleteFile("C:\\A.TXT"), 0);
  // The file is already gone, and a missing file counts as a failure.
  EXPECT_EQ(DeleteFile("C:\\A.TXT"), -1);
  EXPECT_FALSE(s.Exists("C:\\A.TXT"));
}

}  // namespace
