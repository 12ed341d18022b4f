// Unwanted files, the include file, and the banner command lines.
#include "check/repack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "check/pipeline_fixture.h"

namespace checktest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The first entry exists and goes, and MISSING.TXT is passed over. The search for *.NFO does find
// GROUP.NFO, but DeleteFile then gets the pattern itself and removes nothing.
TEST_F(PipelineTest, KillListedFilesDeletesPlainNamesOnly) {
  checkConfig.killFile = {"DESCRIPT.ION", "*.NFO", "MISSING.TXT"};
  s.WriteFile("C:\\UPTEST.1\\DESCRIPT.ION", "x");
  s.WriteFile("C:\\UPTEST.1\\GROUP.NFO", "x");
  s.WriteFile("C:\\UPSIEVE\\PROBOARD.LOG", "x");
  KillListedFiles();
  EXPECT_FALSE(s.Exists("C:\\UPTEST.1\\DESCRIPT.ION"));
  EXPECT_TRUE(s.Exists("C:\\UPTEST.1\\GROUP.NFO"));
  EXPECT_FALSE(s.Exists("C:\\UPSIEVE\\PROBOARD.LOG"));
}

TEST_F(PipelineTest, IncludeFileIsCopiedWhole) {
  // An empty file ends the copy loop at its first read, yet the target has been created and the
  // result is 0. The 10000 bytes take blocks of 4096, 4096 and 1808.
  for (size_t size : {size_t{0}, size_t{10000}}) {
    std::string content;
    // As 7 is odd, 256 steps run through every byte value, so a copy that stopped or changed at a
    // zero or a line end would show.
    for (size_t i = 0; i < size; ++i) content += static_cast<char>(i * 7);
    s.WriteFile("C:\\UPSIEVE\\INC\\BBS.NFO", content);
    checkConfig.includeFile = "C:\\UPSIEVE\\INC\\BBS.NFO";
    EXPECT_EQ(CopyIncludeFile(), 0);
    EXPECT_EQ(s.ReadFile("C:\\UPTEST.1\\BBS.NFO"), content) << size;
  }
}

TEST_F(PipelineTest, IncludeFileFailures) {
  checkConfig.includeFile = "";
  EXPECT_EQ(CopyIncludeFile(), 1);
  checkConfig.includeFile = "C:\\UPSIEVE\\NONE.NFO";
  EXPECT_EQ(CopyIncludeFile(), 1);
  s.WriteFile("C:\\UPSIEVE\\BBS.NFO", "x");
  checkConfig.includeFile = "C:\\UPSIEVE\\BBS.NFO";
  // The source opens this time, so the result 2 can come only from the target.
  checkConfig.testDir = "C:\\NOWHERE\\";
  EXPECT_EQ(CopyIncludeFile(), 2);
}

struct BannerCase {
  const char* defaultExt;
  const char* banner;
  std::vector<std::string> lines;
};

class BannerTest : public PipelineTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerTest, ToolByDefaultExtension) {
  checkConfig.defaultExt = GetParam().defaultExt;
  checkConfig.banner = GetParam().banner;
  // Called after the configuration is set, because AddBanner chooses the tool by
  // currentCheck.defaultExt, not by checkConfig.
  BeginCheck("TEST.LZH", 100);
  AddBanner("C:\\FILES\\NEW\\~SP00001\\UPLOAD" + std::string(GetParam().defaultExt));
  EXPECT_EQ(RunLines(), GetParam().lines);
}

// An empty banner name still gives the bare -z< switch, and .LZH has no banner tool, so no program
// runs.
INSTANTIATE_TEST_SUITE_P(
    Extensions, BannerTest,
    ::testing::Values(
        BannerCase{".ZIP",
                   "C:\\B.TXT",
                   {"*Q*Z*X PKZIP.EXE  C:\\FILES\\NEW\\~SP00001\\UPLOAD.ZIP -z<C:\\B.TXT"}},
        BannerCase{".zip", "", {"*Q*Z*X PKZIP.EXE  C:\\FILES\\NEW\\~SP00001\\UPLOAD.zip -z<"}},
        BannerCase{".ARJ",
                   "C:\\B.TXT",
                   {"*Q*Z*X ARJ.EXE  c C:\\FILES\\NEW\\~SP00001\\UPLOAD.ARJ -zC:\\B.TXT"}},
        BannerCase{".LZH", "C:\\B.TXT", {}}));

}  // namespace
}  // namespace checktest
