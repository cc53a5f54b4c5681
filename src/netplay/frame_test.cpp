/*
 * Checks the frame layout and its limits against an in-memory connection. Frames go out through
 * WriteFrame, and the recorded bytes or hand-made ones go back in through ReadFrame, often in
 * small pieces. The tests cover the largest payload, lengths just outside the range and streams
 * that end at each stage of a frame.
 */
#include "netplay/frame.h"

#include <gtest/gtest.h>

#include "netplay/errors.h"
#include "testkit/memory_conn.h"

namespace starmantle::netplay {

using base::fits;
using base::loadU16;
using base::loadU32;
namespace {

using testkit::MemoryConn;

// The bytes a reader left unread.
std::size_t unread(MemoryConn& c) {
  // Reads until the connection reports an error, which at its end is the normal way out, so the
  // sum is what ReadFrame did not consume.
  std::size_t n = 0;
  std::uint8_t buf[4096];
  for (auto r = c.read(buf); r; r = c.read(buf)) n += *r;
  return n;
}

Bytes header(std::uint32_t length, std::uint16_t id = 7, std::uint16_t from = 2,
             std::uint16_t to = 3) {
  ByteWriter w;
  w.u32(length).u16(id).u16(from).u16(to);
  return w.take();
}

TEST(Frame, LargestPayloadIsOneWriteAndOneMoreIsRefused) {
  MemoryConn s;
  Frame f{0x1234, 1, Broadcast, Bytes(MaxPayload, 0xAB)};
  ASSERT_TRUE(WriteFrame(s, f));
  ASSERT_EQ(s.writes().size(), 1u);
  Bytes data = s.written();
  // 4 bytes of length, 6 of ids and 65,535 of payload make 65,545; the length field leaves out its
  // own 4 bytes and so holds 65,541.
  ASSERT_EQ(data.size(), 65545u);
  EXPECT_EQ(loadU32(data.data()), 65541u);
  EXPECT_EQ(loadU16(&data[4]), 0x1234);
  EXPECT_EQ(loadU16(&data[8]), Broadcast);

  MemoryConn r(data, 1000);
  auto back = ReadFrame(r);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ID, 0x1234);
  EXPECT_EQ(back->From, 1);
  EXPECT_EQ(back->Payload, f.Payload);

  MemoryConn none;
  f.Payload.push_back(0);
  auto r2 = WriteFrame(none, f);
  ASSERT_FALSE(r2);
  EXPECT_EQ(r2.error().text(), "netplay: payload of 65536 bytes");
  EXPECT_TRUE(none.writes().empty());
}

TEST(Frame, ReadsLengthsAndCutStreams) {
  Bytes six = header(6);
  Bytes cutPayload = header(10);
  // Length 10 promises 4 payload bytes, but only this one follows.
  cutPayload.push_back(1);
  struct Case {
    const char* name;
    Bytes stream;
    const Error* want;  // nullptr: a frame
    std::size_t unread;
  };
  // A bad length is refused after its 4 bytes: of the 10 header bytes the 6 of the ids stay
  // unread, which shows that ReadFrame went no further.
  const Case cases[] = {
      {"length 5", header(5), &ErrBadFrame, 6},
      {"length 65542", header(65542), &ErrBadFrame, 6},
      {"length 6", six, nullptr, 0},
      {"clean end", {}, &ErrEOF, 0},
      {"end inside the length", {6, 0}, &ErrUnexpectedEOF, 0},
      {"end inside the ids", {6, 0, 0, 0, 1}, &ErrUnexpectedEOF, 0},
      {"end inside the payload", cutPayload, &ErrUnexpectedEOF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConn r(c.stream, 3);  // in pieces, so reads must be joined
    auto f = ReadFrame(r);
    EXPECT_EQ(unread(r), c.unread);
    if (c.want == nullptr) {
      ASSERT_TRUE(f);
      EXPECT_TRUE(f->Payload.empty());
      EXPECT_EQ(f->From, 2);
      EXPECT_EQ(f->To, 3);
    } else {
      ASSERT_FALSE(f);
      EXPECT_TRUE(f.error().is(*c.want)) << f.error().text();
    }
  }
}

TEST(Frame, StreamEndingBetweenFramesIsCleanEnd) {
  MemoryConn s;
  ASSERT_TRUE(WriteFrame(s, Frame{1, 2, 3, {9, 8}}));
  MemoryConn r(s.written());
  ASSERT_TRUE(ReadFrame(r));
  auto end = ReadFrame(r);
  ASSERT_FALSE(end);
  EXPECT_TRUE(end.error().is(ErrEOF));
}

}  // namespace
}  // namespace starmantle::netplay
