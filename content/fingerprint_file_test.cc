// FILESIDX.SHA: records added in any order come out sorted and are found by
// the binary search; the copy replaces the file; a missing file is empty.
#include "content/fingerprint_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dos/test_drives.h"

namespace {

const char kPath[] = "C:\\PB\\FILESIDX.SHA";
const char kCopy[] = "C:\\PB\\SHA_1.$$$";

ContentFingerprint Print(uint32_t seed) {
  ContentFingerprint fingerprint;
  for (size_t i = 0; i < fingerprint.bytes.size(); ++i) {
    // The four bytes of the product repeat through the 32, and the XOR with the index makes the
    // repeats differ. The multiplier is odd, so different seeds give different products and
    // therefore different fingerprints.
    fingerprint.bytes[i] = static_cast<uint8_t>((seed * 2654435761u) >> ((i % 4) * 8)) ^ i;
  }
  return fingerprint;
}

class FingerprintFileTest : public dos::DosDrives {
 protected:
  void SetUp() override {
    dos::DosDrives::SetUp();
    // The functions under test create files but no directories, so C:\PB has to be there first.
    MakeHostDir(C("PB"));
  }
};

TEST_F(FingerprintFileTest, AddedRecordsAreSortedAndFound) {
  FingerprintRecord found;
  EXPECT_FALSE(FindFingerprint(kPath, Print(1), found)) << "no file yet";
  // More records than one block of the copy, added in no order.
  std::vector<FingerprintRecord> added;
  for (uint32_t i = 0; i < 1500; ++i) {
    // 7919 and 1500 share no factor, so every seed from 0 to 1499 comes up exactly once, but out
    // of order: 0, 419, 838 and so on. The areas run from -100 to 199, which tests the sign as
    // well.
    FingerprintRecord record{Print(i * 7919 % 1500), "F" + std::to_string(i) + ".ZIP",
                             static_cast<int16_t>(i % 300 - 100)};
    // The first 40 and 15 later multiples of 97 are added singly, 55 in all; the other 1445 wait
    // for WriteFingerprints.
    if (i < 40 || i % 97 == 0)
      ASSERT_TRUE(AddFingerprint(kPath, kCopy, record));
    else
      added.push_back(record);
  }
  std::vector<FingerprintRecord> all;
  ASSERT_TRUE(ReadFingerprints(kPath, all));
  // WriteFingerprints replaces the whole file, so the records already in it have to be in the
  // list.
  for (const auto& r : all) added.push_back(r);
  ASSERT_TRUE(WriteFingerprints(kPath, kCopy, added));
  // One more in the middle after the whole file was written.
  FingerprintRecord late{Print(5000), "LATE.ZIP", 3};
  // The file now holds 1500 records, more than the 1024 of one block, so this insertion has to
  // carry a copy across a block's end.
  ASSERT_TRUE(AddFingerprint(kPath, kCopy, late));
  added.push_back(late);

  ASSERT_TRUE(ReadFingerprints(kPath, all));
  std::vector<FingerprintRecord> sorted = added;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(all, sorted);
  // 1501 records of 47 bytes make 70547, with no header and no padding.
  EXPECT_EQ(std::filesystem::file_size(C("PB/FILESIDX.SHA")), sorted.size() * 47);
  EXPECT_FALSE(Exists(C("PB/SHA_1.$$$")));
  for (const FingerprintRecord& r : sorted) {
    ASSERT_TRUE(FindFingerprint(kPath, r.fingerprint, found)) << r.name;
    EXPECT_EQ(found.fingerprint, r.fingerprint);
  }
  EXPECT_TRUE(FindFingerprint(kPath, late.fingerprint, found));
  EXPECT_EQ(found.name, "LATE.ZIP");
  EXPECT_EQ(found.area, 3);
  EXPECT_FALSE(FindFingerprint(kPath, Print(99999), found));
}

TEST_F(FingerprintFileTest, SameContentTwiceKeepsBothAndFindsTheFirst) {
  ASSERT_TRUE(AddFingerprint(kPath, kCopy, {Print(1), "TOOL2.ZIP", 1}));
  ASSERT_TRUE(AddFingerprint(kPath, kCopy, {Print(1), "TOOL.ZIP", 2}));
  FingerprintRecord found;
  ASSERT_TRUE(FindFingerprint(kPath, Print(1), found));
  // The fingerprints are equal, so the name decides: the dot sorts before the digit 2, which puts
  // TOOL.ZIP first although it was added last.
  EXPECT_EQ(found.name, "TOOL.ZIP");
  std::vector<FingerprintRecord> all;
  ASSERT_TRUE(ReadFingerprints(kPath, all));
  EXPECT_EQ(all.size(), 2u);
}

TEST_F(FingerprintFileTest, BrokenTailIsLeftOutOnTheNextAdd) {
  ASSERT_TRUE(AddFingerprint(kPath, kCopy, {Print(1), "A.ZIP", 1}));
  {
    // The inner scope closes the stream, so the tail is on file before the next add reads it.
    std::ofstream out(C("PB/FILESIDX.SHA"), std::ios::binary | std::ios::app);
    out << "torn";
  }
  // The file is now 51 bytes. The add copies the one whole record, drops the 4 bytes after it and
  // writes the new record, which makes 94.
  ASSERT_TRUE(AddFingerprint(kPath, kCopy, {Print(2), "B.ZIP", 1}));
  EXPECT_EQ(std::filesystem::file_size(C("PB/FILESIDX.SHA")), 2u * 47);
  FingerprintRecord found;
  EXPECT_TRUE(FindFingerprint(kPath, Print(2), found));
}

}  // namespace
