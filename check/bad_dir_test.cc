#include "check/bad_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/check_config.h"
#include "core/module_state.h"
#include "dos/dos.h"
#include "host/scripted/scenario.h"

namespace {

class BadDirNames : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModuleState();
    s.MakeDirs("C:\\BAD");
    checkConfig.badDir = "C:\\BAD\\";
  }
  void Take(const std::string& name) { s.WriteFile("C:\\BAD\\" + name, name); }
  scripted::Scenario s;
};

// The series keeps eight characters of base: the base is cut as the suffix
// grows, the extension stays, a name without one gets none.
TEST_F(BadDirNames, FirstFreeNameOfTheSeries) {
  struct Case {
    const char* name;
    std::vector<std::string> taken;
    const char* free;
  } cases[] = {
      {"BROKEN.ZIP", {}, "BROKEN.ZIP"},
      {"BROKEN.ZIP", {"BROKEN.ZIP"}, "BROKEN~1.ZIP"},
      {"LONGNAME.ARJ", {"LONGNAME.ARJ", "LONGNA~1.ARJ"}, "LONGNA~2.ARJ"},
      {"A.Z", {"A.Z"}, "A~1.Z"},
      {"NOEXT", {"NOEXT"}, "NOEXT~1"},
      {"BROKEN.ZIP",
       {"BROKEN.ZIP", "BROKEN~1.ZIP", "BROKEN~2.ZIP", "BROKEN~3.ZIP", "BROKEN~4.ZIP",
        "BROKEN~5.ZIP", "BROKEN~6.ZIP", "BROKEN~7.ZIP", "BROKEN~8.ZIP", "BROKEN~9.ZIP"},
       "BROKE~10.ZIP"},
      // A gap in the series is taken first.
      {"BROKEN.ZIP", {"BROKEN.ZIP", "BROKEN~2.ZIP"}, "BROKEN~1.ZIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    std::filesystem::remove_all(s.host.machine().HostPath("C:\\BAD"));
    s.MakeDirs("C:\\BAD");
    for (const std::string& name : c.taken) Take(name);
    EXPECT_EQ(FreeBadDirName(c.name), c.free);
  }
}

// A long host name whose short alias is the next of the series holds that
// name as well as a file of that very name would.
TEST_F(BadDirNames, AliasOfALongNameIsTaken) {
  Take("BROKEN.ZIP");
  std::ofstream(s.host.machine().HostPath("C:\\BAD") + "/broken archive.zip") << "long";
  ASSERT_EQ(dos::KindOf(s.host.machine(), "C:\\BAD\\BROKEN~1.ZIP"), dos::EntryKind::kFile);
  std::string storedAs;
  s.WriteFile("C:\\UP\\BROKEN.ZIP", "rejected");
  EXPECT_EQ(MoveToBadDir("C:\\UP\\BROKEN.ZIP", "BROKEN.ZIP", storedAs), 0);
  EXPECT_EQ(storedAs, "BROKEN~2.ZIP");
  EXPECT_EQ(s.ReadFile("C:\\BAD\\BROKEN~2.ZIP"), "rejected");
  EXPECT_EQ(s.ReadFile("C:\\BAD\\BROKEN.ZIP"), "BROKEN.ZIP");
}

}  // namespace
