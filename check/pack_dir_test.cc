// The node's pack directory is shared by the uploads of one run: emptied
// after each filed upload, gone at the run's end, and left alone at that end
// when it still holds anything the next run must see.
#include "check/pack_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "check/check_pipeline_fixture.h"
#include "check/check_result.h"

namespace checktest {
namespace {

namespace fs = std::filesystem;

constexpr char kPackDir[] = "C:\\FILES\\NEW\\~SP00001";

TEST_F(CheckPipelineTest, UploadsOfOneRunShareThePackDirectoryAndItGoesAtTheEnd) {
  std::optional<PackDirOfRun> run(std::in_place);
  Receive("TEST.ZIP");
  ASSERT_EQ(CheckUploadedFile("TEST.ZIP", 2048), CheckDone);
  ASSERT_TRUE(s.Exists("C:\\FILES\\NEW\\TEST.ZIP"));
  EXPECT_TRUE(fs::is_directory(HostPath(kPackDir)));
  EXPECT_TRUE(fs::is_empty(HostPath(kPackDir)));

  // What the next upload's packer finds there is its own alone.
  s.WriteFile(std::string(kPackDir) + "\\ZIAB1234", "a packer's temporary file");
  tools.packed.clear();
  Receive("NEXT.ZIP");
  ASSERT_EQ(CheckUploadedFile("NEXT.ZIP", 2048), CheckDone);
  EXPECT_TRUE(s.Exists("C:\\FILES\\NEW\\NEXT.ZIP"));
  EXPECT_TRUE(fs::is_empty(HostPath(kPackDir)));

  run.reset();
  EXPECT_FALSE(s.Exists(kPackDir));
}

TEST_F(PipelineTest, APackDirectoryThatHoldsAnythingStaysAtTheRunsEnd) {
  for (const char* left : {"UPLOAD.ZIP", "ZIAB1234"}) {
    {
      PackDirOfRun run;
      ASSERT_EQ(PreparePackDir(), std::string(kPackDir) + "\\");
      s.WriteFile(std::string(kPackDir) + "\\" + left, "packed, not yet named");
    }
    EXPECT_EQ(s.ReadFile(std::string(kPackDir) + "\\" + left), "packed, not yet named") << left;
    RemovePackDir();
  }
}

TEST_F(PipelineTest, ARunThatPackedNothingLeavesNoPackDirectory) {
  { PackDirOfRun run; }
  EXPECT_FALSE(s.Exists(kPackDir));
  s.MakeDirs(kPackDir);
  { PackDirOfRun run; }
  EXPECT_FALSE(s.Exists(kPackDir));
}

}  // namespace
}  // namespace checktest
