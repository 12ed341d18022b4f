// The quick name test of the index pass agrees with the record's own name
// comparison, at the edges of its first eight bytes and of the 13-byte field.
#include "filebase/name_matcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A record whose 13-byte field holds exactly `field` (no NUL added when it is
// 13 bytes long), then zeros.
FileIndexRecord RecordWithField(const std::string& field) {
  FileIndexRecord record{};
  std::memcpy(record.name, field.data(), std::min(field.size(), sizeof record.name));
  return record;
}

TEST(NameMatcher, MatchesExactlyWhereTheNamesCompareEqual) {
  const std::vector<std::string> fields = {"TEST.ZIP",
                                           "TEST.ZI",
                                           "TEST.ZIPX",
                                           "ABCDEFG",
                                           "ABCDEFGH",
                                           "ABCDEFGH.ZIP",
                                           "ABCDEFGH.ZIQ",
                                           "ABCDEFGHIJKLM",
                                           "",
                                           "A",
                                           std::string("A.ZIP\0JUNK", 10),
                                           std::string("ABCDEFGH\0X", 10)};
  const std::vector<std::string> names = {"TEST.ZIP",
                                          "TEST.ZI",
                                          "ABCDEFG",
                                          "ABCDEFGH",
                                          "ABCDEFGH.ZIP",
                                          "ABCDEFGHIJKLM",
                                          "ABCDEFGHIJKLMN",
                                          "",
                                          "A",
                                          "A.ZIP",
                                          std::string("A.ZIP\0JUNK", 10)};
  for (const std::string& field : fields) {
    FileIndexRecord record = RecordWithField(field);
    const char* bytes = reinterpret_cast<const char*>(&record);
    for (const std::string& name : names) {
      NameMatcher matcher(name);
      bool equal = record.CompareName(name) == 0;
      EXPECT_EQ(matcher.Matches(bytes), equal) << "record " << field << ", name " << name;
      EXPECT_EQ(matcher.AnyOf(bytes, 1), equal) << "record " << field << ", name " << name;
    }
  }
}

TEST(NameMatcher, FindsARecordAnywhereInARun) {
  // Runs of every length around the four records taken at a time, for a name
  // whose first eight bytes all count and for a shorter one.
  for (const std::string wanted : {"WANTED.ZIP", "W.ZIP"}) {
    for (size_t count = 1; count <= 9; ++count) {
      for (size_t at = 0; at < count; ++at) {
        std::vector<FileIndexRecord> records(count, FileIndexRecord::Make("OTHER.ZIP", 1));
        records[at] = FileIndexRecord::Make(wanted, 2);
        const char* bytes = reinterpret_cast<const char*>(records.data());
        EXPECT_TRUE(NameMatcher(wanted).AnyOf(bytes, count)) << wanted << " " << count << " " << at;
        EXPECT_FALSE(NameMatcher(wanted.substr(0, wanted.size() - 1)).AnyOf(bytes, count))
            << wanted << " " << count << " " << at;
      }
    }
  }
}

}  // namespace
