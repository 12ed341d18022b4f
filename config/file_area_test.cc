#include "config/file_area.h"

#include <gtest/gtest.h>

#include <string>

#include "config/config_test_setting.h"

namespace {

using config_test::ConfigSetting;

// One FILECFG.PRO record: a name at 0 (empty for an unused slot), the file
// directory at 160, and a mark in the last byte.
std::string Record(const std::string& name, const std::string& dir, char mark) {
  std::string record(kFileAreaRecordSize, '\0');
  record.replace(0, name.size(), name);
  record.replace(160, dir.size(), dir);
  record.back() = mark;
  return record;
}

// Areas 1 to 3 (2 an unused slot) and a cut-off fourth record.
std::string FileCfg() {
  return Record("Area one", "C:\\FILES\\ONE", '1') + Record("", "C:\\FILES\\TWO", '2') +
         Record("Area three", "D:\\FILES\\NEW", '3') + std::string(100, 'x');
}

TEST(ReadFileAreaTest, AreasOfTheFixture) {
  struct Case {
    int16_t area;
    int defined;
    const char* dir;
    char mark;
  };
  const Case cases[] = {
      {1, 1, "C:\\FILES\\ONE", '1'},  // the first record, at offset 0
      {3, 1, "D:\\FILES\\NEW", '3'},  // read from offset 532
      {2, 0, "C:\\FILES\\TWO", '2'},  // an unused slot, though it holds a directory
      {4, 0, nullptr, 0},             // only part of a record is there
      {9, 0, nullptr, 0},             // beyond the end
      {0, 0, nullptr, 0},
      {-1, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    ConfigSetting setting;
    setting.s.WriteFile("C:\\PB\\FILECFG.PRO", FileCfg());
    FileAreaRecord record;
    EXPECT_EQ(ReadFileArea(c.area, record), c.defined) << c.area;
    if (c.dir) {
      EXPECT_EQ(record.Directory(), c.dir) << c.area;
      EXPECT_EQ(record.bytes[kFileAreaRecordSize - 1], c.mark) << c.area;
    }
  }
}

TEST(ReadFileAreaTest, NoHostDirectoryOrNoFile) {
  ConfigSetting setting;
  FileAreaRecord record;
  EXPECT_EQ(ReadFileArea(1, record), 0) << "FILECFG.PRO missing";
  setting.s.WriteFile("C:\\PB\\FILECFG.PRO", FileCfg());
  runState.hostDir.reset();
  EXPECT_EQ(ReadFileArea(1, record), 0) << "PROBOARD not set";
}

TEST(ReadFileAreaTest, DirectoryWithoutTerminatorEndsWithTheRecord) {
  ConfigSetting setting;
  std::string record(kFileAreaRecordSize, 'D');
  setting.s.WriteFile("C:\\PB\\FILECFG.PRO", record);
  FileAreaRecord read;
  EXPECT_EQ(ReadFileArea(1, read), 1);
  EXPECT_EQ(read.Directory(), std::string(kFileAreaRecordSize - 160, 'D'));
}

}  // namespace
