/*
 * Runs readFull over an in-memory connection and checks either the filled bytes or the identity of
 * the error.
 */
#include "base/stream.h"

#include <gtest/gtest.h>

#include "testkit/memory_conn.h"

namespace starmantle::base {
namespace {

TEST(ReadFull, TellsAnEndBetweenRecordsFromOneInside) {
  struct Case {
    std::size_t have, want;
    const Error* err;  // null: filled
  };
  // With 6 bytes for 4 wanted, the surplus must not matter. With 3 for 4, the end comes after a
  // first byte and so counts as unexpected.
  const Case cases[] = {
      {4, 4, nullptr}, {6, 4, nullptr}, {0, 4, &ErrEOF}, {3, 4, &ErrUnexpectedEOF}};
  for (const auto& c : cases) {
    // One byte per read, so the pieces are joined.
    testkit::MemoryConn s(Bytes(c.have, 7), 1);
    Bytes buf(c.want);
    auto r = readFull(s, buf);
    if (c.err == nullptr) {
      EXPECT_TRUE(r) << c.have;
      EXPECT_EQ(buf, Bytes(c.want, 7));
    } else {
      ASSERT_FALSE(r) << c.have;
      EXPECT_TRUE(r.error().is(*c.err)) << c.have << ": " << r.error().text();
    }
  }
}

}  // namespace
}  // namespace starmantle::base
