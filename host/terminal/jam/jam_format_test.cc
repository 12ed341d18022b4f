/*
 * Checks the CRC against a known value and the encoded records byte by byte at fixed offsets.
 * Decoding what was just encoded would not notice a mistake made the same way on both sides, so
 * the layout tests look at the raw bytes first and decode afterwards.
 */
#include "host/terminal/jam/jam_format.h"

#include <gtest/gtest.h>

namespace jam {
namespace {

TEST(JamCrc, IsCrc32WithoutFinalInversionOverLowerCase) {
  // The standard CRC-32 of "123456789" is 0xCBF43926; JAM leaves out the
  // final inversion.
  EXPECT_EQ(Crc("123456789"), ~0xCBF43926u);
  EXPECT_EQ(Crc("Sysop Name"), Crc("sysop name"));
  // With no characters the start value comes back unchanged.
  EXPECT_EQ(Crc(""), 0xFFFFFFFFu);
}

TEST(JamRecords, BaseHeaderLayout) {
  BaseHeader h;
  h.dateCreated = 0x01020304;
  h.modCounter = 7;
  h.activeMsgs = 3;
  std::string bytes = EncodeBaseHeader(h);
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("JAM\0", 4));
  // The lowest byte comes first.
  EXPECT_EQ(bytes.substr(4, 4), "\x04\x03\x02\x01");
  EXPECT_EQ(bytes[8], 7);
  EXPECT_EQ(bytes[12], 3);
  EXPECT_EQ(bytes.substr(16, 4), "\xFF\xFF\xFF\xFF");  // no password
  EXPECT_EQ(bytes[20], 1);                             // first message number
  // The fields end at byte 24, and from there on the header is all zeros.
  EXPECT_EQ(bytes.find_first_not_of('\0', 24), std::string::npos);
  BaseHeader back;
  ASSERT_TRUE(DecodeBaseHeader(bytes, back));
  EXPECT_EQ(back.dateCreated, h.dateCreated);
  // The size is right here, so only the signature can cause the refusal.
  EXPECT_FALSE(DecodeBaseHeader(std::string(1024, 'x'), back));
}

TEST(JamRecords, MessageHeaderAndSubfieldsLayout) {
  MessageHeader h;
  h.messageNumber = 5;
  h.txtOffset = 0x100;
  h.txtLen = 9;
  h.attribute = kAttrLocal | kAttrPrivate;
  std::string bytes = EncodeMessage(h, {{kSenderName, "Al"}, {kSubject, "Hi!"}});
  // Each subfield has 8 bytes of id and length before its data, which makes 97 bytes in all.
  ASSERT_EQ(bytes.size(), 76u + 8 + 2 + 8 + 3);
  EXPECT_EQ(bytes.substr(0, 8), std::string("JAM\0\x01\0\0\0", 8));
  EXPECT_EQ(bytes[8], 8 + 2 + 8 + 3);                            // subfield length
  EXPECT_EQ(bytes.substr(20, 4), "\xFF\xFF\xFF\xFF");            // no reply
  EXPECT_EQ(bytes[48], 5);                                       // message number
  // 0x1 for local and 0x4 for private make 5.
  EXPECT_EQ(bytes[52], 5);                                       // attribute
  EXPECT_EQ(bytes.substr(60, 4), std::string("\0\x01\0\0", 4));  // text offset
  // The first subfield starts right after the fixed header. The explicit length keeps the
  // literal's zero bytes from ending the string early.
  EXPECT_EQ(bytes.substr(76, 10), std::string("\x02\0\0\0\x02\0\0\0Al", 10));

  MessageHeader back;
  ASSERT_TRUE(DecodeMessageHeader(bytes, back));
  EXPECT_EQ(back.txtLen, 9u);
  EXPECT_EQ(back.attribute, h.attribute);
  std::vector<Subfield> fields;
  ASSERT_TRUE(DecodeSubfields(bytes.substr(76), fields));
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[1].id, kSubject);
  EXPECT_EQ(fields[1].data, "Hi!");
  // A length that runs past the end is refused, not read beyond it.
  EXPECT_FALSE(DecodeSubfields(bytes.substr(76, 12), fields));
}

}  // namespace
}  // namespace jam
