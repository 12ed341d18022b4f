// No upload is ever packed into, moved over or listed as an archive that is
// filed already: a name taken in the index, in MOVEDIR or earlier in the
// batch makes the upload a duplicate, and what is filed stays as it was.
#include "check/filed_names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "check/check_pipeline_fixture.h"

namespace checktest {
namespace {

using ::testing::IsEmpty;
namespace fs = std::filesystem;

class FiledNameTest : public CheckPipelineTest {
 protected:
  FiledNameTest() {
    checkConfig.ulArea = 1;
    s.host.AddKeys("    ");  // the key after each duplicate screen
  }
  std::string Index() const { return s.ReadFile("C:\\PB\\FILESIDX.PB"); }
  bool ReceiveAndTestDirsEmpty() const {
    return fs::is_empty(HostPath("C:\\UPLOAD.1")) && fs::is_empty(HostPath("C:\\UPTEST.1"));
  }
  // Nothing in MOVEDIR but the files named.
  std::vector<std::string> MoveDirEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(HostPath("C:\\FILES\\NEW")))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// GOODZIP.ZIP is filed; GOODZIP.ARJ would be repacked into it.
TEST_F(FiledNameTest, AnUploadThatWouldBeFiledOverAFiledArchiveIsADuplicate) {
  struct Case {
    const char* name;
    bool indexed;
    bool inMoveDir;
  } cases[] = {{"indexed and there", true, true},
               {"there, not indexed", false, true},
               {"indexed, moved elsewhere", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(HostPath("C:\\FILES\\NEW"));
    fs::create_directories(HostPath("C:\\FILES\\NEW"));
    s.WriteFile("C:\\PB\\FILESIDX.PB", "");
    s.host.runs.clear();
    const std::string list = "GOODZIP.ZIP  [00] The filed one\r\n";
    s.WriteFile("C:\\FILES\\NEW\\FILES.BBS", list);
    if (c.inMoveDir) s.WriteFile("C:\\FILES\\NEW\\GOODZIP.ZIP", "the filed archive");
    if (c.indexed) AddIndexRecord("GOODZIP.ZIP", 1);
    const std::string index = Index();
    Receive("GOODZIP.ARJ");

    EXPECT_EQ(CheckUploadedFile("GOODZIP.ARJ", 2048), CheckDuplicate);

    EXPECT_THAT(RunLines(), IsEmpty());
    EXPECT_EQ(FilesBbs(), list);
    EXPECT_EQ(Index(), index);
    if (c.inMoveDir) {
      EXPECT_EQ(s.ReadFile("C:\\FILES\\NEW\\GOODZIP.ZIP"), "the filed archive");
    }
    EXPECT_TRUE(ReceiveAndTestDirsEmpty());
    EXPECT_EQ(s.host.user.uploads, 0);
  }
}

// TWIN.ARJ and TWIN.ZIP in one batch: the first is filed as TWIN.ZIP, the
// second never reaches it, even when the first has been taken out of
// MOVEDIR meanwhile and the index is not kept.
TEST_F(FiledNameTest, TheSecondOfTwinsInOneBatchIsADuplicate) {
  for (bool indexKept : {true, false}) {
    SCOPED_TRACE(indexKept ? "index kept" : "no index, first file moved away");
    runState.filedNames.clear();
    s.host.user.uploads = 0;
    checkConfig.ulArea = indexKept ? 1 : 0;
    fs::remove_all(HostPath("C:\\FILES\\NEW"));
    fs::create_directories(HostPath("C:\\FILES\\NEW"));
    s.WriteFile("C:\\PB\\FILESIDX.PB", "");
    Receive("TWIN.ARJ");
    Receive("TWIN.ZIP");
    tools.archive = {{"FIRST.EXE", "MZ"}, {"FILE_ID.DIZ", "The first twin\r\n"}};
    ASSERT_EQ(CheckUploadedFile("TWIN.ARJ", 2048), CheckDone);
    ASSERT_EQ(rejectReason, RejectNone);
    fs::remove(HostPath("C:\\UPLOAD.1\\TWIN.ARJ"));
    std::string first = s.ReadFile("C:\\FILES\\NEW\\TWIN.ZIP");
    if (!indexKept) fs::rename(HostPath("C:\\FILES\\NEW\\TWIN.ZIP"), HostPath("C:\\TWIN.ZIP"));

    tools.archive = {{"SECOND.EXE", "MZ"}, {"FILE_ID.DIZ", "The second twin\r\n"}};
    EXPECT_EQ(CheckUploadedFile("TWIN.ZIP", 2048), CheckDuplicate);

    std::string filed = indexKept ? "C:\\FILES\\NEW\\TWIN.ZIP" : "C:\\TWIN.ZIP";
    EXPECT_EQ(s.ReadFile(filed), first);
    EXPECT_THAT(first, ::testing::HasSubstr("FIRST.EXE"));
    EXPECT_EQ(FilesBbs(), "TWIN.ZIP     [00] The first twin\r\n");
    if (indexKept) {
      EXPECT_EQ(Index().size(), 15u);
    }
    EXPECT_TRUE(fs::is_empty(HostPath("C:\\UPLOAD.1")));
    EXPECT_EQ(s.host.user.uploads, 1);
  }
}

// Another node files TEST.ZIP while this one repacks its TEST.ZIP: the
// other's archive stays whole, and nothing of this repack is left behind.
TEST_F(FiledNameTest, AnArchiveThatAppearsDuringTheRepackIsNeverReplaced) {
  auto run = s.host.onRun;
  s.host.onRun = [&](const std::string& line) {
    int result = run(line);
    if (line.find("PKZIP.EXE -ex") != std::string::npos)
      s.WriteFile("C:\\FILES\\NEW\\TEST.ZIP", "the other node's archive");
    return result;
  };
  Receive("TEST.ZIP");

  EXPECT_EQ(CheckUploadedFile("TEST.ZIP", 2048), CheckDuplicate);

  EXPECT_EQ(s.ReadFile("C:\\FILES\\NEW\\TEST.ZIP"), "the other node's archive");
  EXPECT_EQ(MoveDirEntries(), std::vector<std::string>{"TEST.ZIP"});
  EXPECT_FALSE(s.Exists("C:\\UPSIEVE\\DIZ__1"));
  EXPECT_TRUE(fs::is_empty(HostPath("C:\\UPLOAD.1")));
  EXPECT_EQ(s.host.user.uploads, 0);
}

}  // namespace
}  // namespace checktest
