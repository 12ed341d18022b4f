// What bbshost reads of the module's UPSIEVE.CFG for the fingerprints: the
// sample configuration's unpackers and the names that do not count.
#include "host/terminal/unpack_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

const std::string kSource = UPSIEVE_TEST_SOURCE_DIR;

// Reads the shipped sample itself, so a change to its unpackers or name lists must be matched by
// the expectations here.
TEST(UnpackSettingsTest, SampleConfigurationGivesItsUnpackersAndLeftOutNames) {
  UnpackSettings settings;
  std::string error;
  ASSERT_TRUE(ReadUnpackSettings(kSource + "/contrib/UPSIEVE.CFG", settings, error)) << error;
  const struct {
    const char* name;
    // Null where no unpacker may be found: an extension without a PACKER block, or a name with no
    // extension at all.
    const char* program;
  } cases[] = {{"TOOL.ZIP", "UNZIP-TO"}, {"TOOL.ARJ", "ARJ-TO"}, {"TOOL.7Z", "7Z-TO"},
               {"TOOL.LZH", "LHA-TO"},   {"TOOL.RAR", "RAR-TO"}, {"tool.tgz", "TAR-TO"},
               {"TOOL.TBZ", "TAR-TO"},   {"TOOL.TXT", nullptr},  {"TOOL", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UnpackerEntry* entry = UnpackerFor(settings, c.name);
    if (c.program == nullptr) {
      EXPECT_EQ(entry, nullptr);
    } else {
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->unpackProgram, c.program);
    }
  }
  // The pointer needs no check here: a null for TOOL.ZIP would already have ended the test at the
  // loop's ASSERT_NE.
  EXPECT_EQ(UnpackerFor(settings, "TOOL.ZIP")->unpackParams, "-O");
  EXPECT_EQ(settings.leftOut,
            (std::vector<std::string>{"FILE_ID.DIZ", "DESC.SDI", "DESCRIPT.ION", "ADVERT.TXT"}));
}

TEST(UnpackSettingsTest, ListsAndIncludeFileAsTheModuleReadsThem) {
  std::string path = std::filesystem::temp_directory_path() / "unpack_settings_test.cfg";
  // The stream is a temporary, closed at the end of this statement, so the whole file is written
  // before it is read. Binary mode keeps the CR LF line ends as given.
  std::ofstream(path, std::ios::binary)
      << "VERSION 2.10\r\n  includefile C:\\UPSIEVE\\bbs.nfo\r\nDESCFILE\r\nold.diz\r\nEND\r\n"
         "; PACKER\r\nDescFile\r\n  file_id.diz\r\n; comment\r\n\r\nEND\r\n"
         "PROTOCOL\r\nZ\r\nZmodem\r\nRZ\r\nEND\r\n"
         "PACKER\r\n.zip\r\npkzip.exe\r\nunzip-to\r\n-m *a *p*f\r\n-o\r\nEND\r\n";
  UnpackSettings settings;
  std::string error;
  ASSERT_TRUE(ReadUnpackSettings(path, settings, error)) << error;
  std::filesystem::remove(path);
  // OLD.DIZ is gone, and the INCLUDEFILE name comes last without its directory, though its line
  // stands first: C:\UPSIEVE\bbs.nfo gives BBS.NFO.
  EXPECT_EQ(settings.leftOut, (std::vector<std::string>{"FILE_ID.DIZ", "BBS.NFO"}))
      << "a later DESCFILE block replaces the earlier";
  // One entry shows that neither the commented-out PACKER nor the PROTOCOL block became an
  // unpacker; it also guards the indexing below.
  ASSERT_EQ(settings.unpackers.size(), 1u);
  EXPECT_EQ(settings.unpackers[0].ext, ".ZIP");
  // Of the block's five lines, the third is the program and the fifth its options, both
  // upper-cased.
  EXPECT_EQ(settings.unpackers[0].unpackProgram, "UNZIP-TO");
  EXPECT_EQ(settings.unpackers[0].unpackParams, "-O");
  EXPECT_FALSE(ReadUnpackSettings("/nonexistent/UPSIEVE.CFG", settings, error));
  EXPECT_EQ(error, "cannot read /nonexistent/UPSIEVE.CFG");
}

}  // namespace
