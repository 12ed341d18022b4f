// The choice of the upload's packer and the unpack command line.
#include "check/archive_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "check/pipeline_fixture.h"

namespace checktest {
namespace {

using ::testing::ElementsAre;

// The match is a substring search in table order: ".ARJ" does not occur in ".ZIP" but ".Z" does,
// so GZIP.EXE is taken although an exact ".ZIP" row follows.
TEST_F(PipelineTest, FirstPackerWhoseExtensionOccursInTheUploadsWins) {
  checkConfig.debug = true;
  packerTable = {
      {".ARJ", "ARJ.EXE", "UNARJ.EXE", "", "X", ""},
      {".Z", "COMPRESS", "GZIP.EXE", "", "-D", ""},
      {".ZIP", "PKZIP.EXE", "PKUNZIP.EXE", "", "-O", ""},
  };
  BeginCheck("TEST.ZIP", 10);
  ASSERT_TRUE(FindUploadPacker());
  EXPECT_EQ(currentCheck.packer.unpackProgram, "GZIP.EXE");
  // No third line, because the search returns at the first match.
  EXPECT_THAT(s.LogTexts(), ElementsAre("extension compare     : .ZIP - .ARJ",
                                        "extension compare     : .ZIP - .Z"));
  UnpackUpload();
  EXPECT_EQ(s.host.runs.back().line, "*Q*Z*X GZIP.EXE -D C:\\UPLOAD.1\\TEST.ZIP C:\\UPTEST.1\\");
}

TEST_F(PipelineTest, NoPackerLeavesTheMarkerExtension) {
  BeginCheck("TEST.RAR", 10);
  EXPECT_FALSE(FindUploadPacker());
  EXPECT_EQ(currentCheck.packer.ext, "???");
}

}  // namespace
}  // namespace checktest
