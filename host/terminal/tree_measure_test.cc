// What MeasureTree counts of a tree: entries of every kind, the bytes of
// plain files, the depth of real directories; links are never followed.
#include "host/terminal/tree_measure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class TreeMeasureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tree_measure_test.XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "top");
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const fs::path& path, size_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
  }
  std::string Top() const { return (root_ / "top").string(); }
  fs::path root_;
};

TEST_F(TreeMeasureTest, CountsEntriesBytesAndDepthWithoutFollowingLinks) {
  Write(root_ / "top/A.TXT", 100);
  Write(root_ / "top/SUB/B.TXT", 20);
  Write(root_ / "top/SUB/DEEP/C.TXT", 3);
  // Outside the tree: a link to it adds an entry, never its bytes or depth.
  Write(root_ / "outside/X/Y/Z/BIG", 5000);
  fs::create_directory_symlink(root_ / "outside", root_ / "top/LINK");
  fs::create_symlink(root_ / "outside/X/Y/Z/BIG", root_ / "top/SUB/FILELINK");
  ASSERT_EQ(mkfifo((root_ / "top/FIFO").c_str(), 0600), 0);
  TreeSize size;
  ASSERT_TRUE(MeasureTree(Top(), 256, size));
  EXPECT_EQ(size.entries, 8u);  // A.TXT SUB B.TXT DEEP C.TXT LINK FILELINK FIFO
  EXPECT_EQ(size.bytes, 123u);
  EXPECT_EQ(size.depth, 2);
}

TEST_F(TreeMeasureTest, StopsBelowItsDepthAndRefusesWhatIsNoDirectory) {
  Write(root_ / "top/1/2/3/4/F", 7);
  TreeSize size;
  ASSERT_TRUE(MeasureTree(Top(), 2, size));
  EXPECT_EQ(size.depth, 3);     // past the limit: enough to know
  EXPECT_EQ(size.entries, 3u);  // 1, 2 and 3; nothing below 3 is read
  EXPECT_EQ(size.bytes, 0u);
  fs::create_directory_symlink(root_ / "top", root_ / "linked");
  EXPECT_FALSE(MeasureTree((root_ / "linked").string(), 256, size));
  EXPECT_FALSE(MeasureTree((root_ / "top/1/2/3/4/F").string(), 256, size));
  EXPECT_FALSE(MeasureTree((root_ / "missing").string(), 256, size));
}

}  // namespace
