// What an archive may hold besides files and directories is removed from the
// whole test directory tree, and nothing else is.
#include "check/foreign_entries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "check/pipeline_fixture.h"

namespace checktest {
namespace {

using ::testing::UnorderedElementsAre;
namespace fs = std::filesystem;

TEST_F(PipelineTest, LinksDevicesAndFifosGoFromTheWholeTree) {
  std::string test = HostPath("C:\\UPTEST.1");
  s.WriteFile("C:\\OUTSIDE.TXT", "secret");
  s.WriteFile("C:\\UPTEST.1\\KEEP.TXT", "kept");
  s.WriteFile("C:\\UPTEST.1\\SUB\\DEEP\\KEEP2.TXT", "kept");
  fs::create_symlink(HostPath("C:\\OUTSIDE.TXT"), test + "/FILE_ID.DIZ");
  fs::create_symlink(HostPath("C:\\OUTSIDE.TXT"), test + "/SUB/DEEP/LINK.TXT");
  fs::create_symlink("/etc", test + "/SUB/ETC");
  fs::create_symlink("/nowhere", test + "/.hidden");
  ASSERT_EQ(mkfifo((test + "/PIPE").c_str(), 0600), 0);

  EXPECT_TRUE(RemoveForeignEntries("C:\\UPTEST.1\\"));

  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(test)) {
    left.push_back(fs::relative(entry.path(), test).string());
  }
  EXPECT_THAT(left, UnorderedElementsAre("KEEP.TXT", "SUB", "SUB/DEEP", "SUB/DEEP/KEEP2.TXT"));
  EXPECT_EQ(s.ReadFile("C:\\OUTSIDE.TXT"), "secret");
  EXPECT_EQ(s.LogTexts().size(), 5u);
  EXPECT_THAT(s.LogTexts(),
              ::testing::Contains(
                  "removed from test dir  : C:\\UPTEST.1\\SUB\\DEEP\\LINK.TXT (not a file)"));
}

// Similar long names share an alias base: removing the first link moves the
// second link's alias onto the first one's, behind the walk.
TEST_F(PipelineTest, LinksWithSimilarLongNamesAllGo) {
  std::string test = HostPath("C:\\UPTEST.1");
  s.WriteFile("C:\\OUTSIDE.TXT", "secret");
  fs::create_symlink(HostPath("C:\\OUTSIDE.TXT"), test + "/evil link 1.txt");
  fs::create_symlink(HostPath("C:\\OUTSIDE.TXT"), test + "/evil link 2.txt");
  s.WriteFile("C:\\UPTEST.1\\evil link 3.txt", "kept");

  EXPECT_TRUE(RemoveForeignEntries("C:\\UPTEST.1\\"));

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(test)) left.push_back(entry.path().filename());
  EXPECT_THAT(left, UnorderedElementsAre("evil link 3.txt"));
}

}  // namespace
}  // namespace checktest
