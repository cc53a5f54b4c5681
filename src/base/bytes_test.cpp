/*
 * Tests the offset reads, the cursor and the writer on small byte arrays, including what a refused
 * read leaves unchanged. The last test sends values through ByteWriter and back through
 * ByteReader, so the two must agree on the layout.
 */
#include "base/bytes.h"

#include <gtest/gtest.h>

#include <limits>

namespace starmantle::base {
namespace {

TEST(Bytes, ReadsLittleEndianAndRefusesPastTheEnd) {
  const Bytes b = {0x01, 0x02, 0x03, 0x04, 0xFF};
  EXPECT_EQ(u16At(b, 0).value(), 0x0201);
  EXPECT_EQ(u32At(b, 0).value(), 0x04030201u);
  EXPECT_EQ(i8At(b, 4).value(), -1);
  EXPECT_EQ(i16At(b, 3).value(), static_cast<std::int16_t>(0xFF04));
  EXPECT_FALSE(u32At(b, 2).has_value());
  EXPECT_FALSE(u8At(b, 5).has_value());
  // An offset near the top of the address range must not wrap around.
  EXPECT_FALSE(u16At(b, std::numeric_limits<std::size_t>::max()).has_value());
  // 1 plus the largest size wraps to 0, so a check that added the two would let this through.
  EXPECT_FALSE(sliceAt(b, 1, std::numeric_limits<std::size_t>::max()).has_value());
  EXPECT_EQ(u32At(b, 2).error().text(), "read of 4 bytes at offset 2 past the end of 5 bytes");
}

TEST(Bytes, ReaderStaysPutOnFailure) {
  const Bytes b = {0x10, 0x20, 0x30, 'a', 'b', 0, 'z'};
  ByteReader r(b);
  EXPECT_EQ(r.u8().value(), 0x10);
  EXPECT_EQ(r.u16().value(), 0x3020);
  // Consumes all 4 bytes, the 'z' after the zero included, hence nothing remains.
  EXPECT_EQ(r.fixedString(4).value(), "ab");
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_FALSE(r.u8().has_value());
  EXPECT_EQ(r.pos(), 7u);
  EXPECT_FALSE(r.seek(8).has_value());
  ASSERT_TRUE(r.seek(1).has_value());
  // Only 6 bytes remain from position 1.
  EXPECT_FALSE(r.bytes(7).has_value());
  EXPECT_EQ(r.pos(), 1u);
}

TEST(Bytes, WriterRoundTripsThroughReader) {
  ByteWriter w;
  w.u8(7).u16(0xBEEF).u32(0xDEADBEEF).i16(-2).fixedString("name", 6);
  // The fields above take 1 + 2 + 4 + 2 + 6 = 15 bytes, so byte 15 is a zero gap and the size
  // becomes 18.
  w.putU16At(16, 0x1234);  // past the end: grows with zeros
  ByteReader r(w.bytes());
  EXPECT_EQ(r.u8().value(), 7);
  EXPECT_EQ(r.u16().value(), 0xBEEF);
  EXPECT_EQ(r.u32().value(), 0xDEADBEEFu);
  EXPECT_EQ(r.i16().value(), -2);
  EXPECT_EQ(r.fixedString(6).value(), "name");
  EXPECT_EQ(w.size(), 18u);
  EXPECT_EQ(u16At(w.bytes(), 16).value(), 0x1234);
  EXPECT_EQ(w.bytes()[15], 0);
  // A string longer than its field is cut.
  ByteWriter cut;
  cut.fixedString("abcdef", 3);
  EXPECT_EQ(cut.bytes(), (Bytes{'a', 'b', 'c'}));
}

}  // namespace
}  // namespace starmantle::base
