#include "netplay/frame.h"

#include <gtest/gtest.h>

#include "netplay/errors.h"

namespace starmantle::netplay {

using base::fits;
using base::loadU16;
using base::loadU32;
namespace {

// Collects writes, counting them.
struct Sink : Writer {
  Bytes data;
  int writes = 0;
  Result<void> Write(ByteSpan d) override {
    data.insert(data.end(), d.begin(), d.end());
    ++writes;
    return {};
  }
};

Bytes header(std::uint32_t length, std::uint16_t id = 7, std::uint16_t from = 2,
             std::uint16_t to = 3) {
  ByteWriter w;
  w.u32(length).u16(id).u16(from).u16(to);
  return w.take();
}

TEST(Frame, LargestPayloadIsOneWriteAndOneMoreIsRefused) {
  Sink s;
  Frame f{0x1234, 1, Broadcast, Bytes(MaxPayload, 0xAB)};
  ASSERT_TRUE(WriteFrame(s, f));
  EXPECT_EQ(s.writes, 1);
  ASSERT_EQ(s.data.size(), 65545u);
  EXPECT_EQ(loadU32(s.data.data()), 65541u);
  EXPECT_EQ(loadU16(&s.data[4]), 0x1234);
  EXPECT_EQ(loadU16(&s.data[8]), Broadcast);

  BytesReader r(s.data);
  auto back = ReadFrame(r);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ID, 0x1234);
  EXPECT_EQ(back->From, 1);
  EXPECT_EQ(back->Payload, f.Payload);

  Sink none;
  f.Payload.push_back(0);
  auto r2 = WriteFrame(none, f);
  ASSERT_FALSE(r2);
  EXPECT_EQ(r2.error().text(), "netplay: payload of 65536 bytes");
  EXPECT_EQ(none.writes, 0);
}

TEST(Frame, ReadsLengthsAndCutStreams) {
  Bytes six = header(6);
  Bytes cutPayload = header(10);
  cutPayload.push_back(1);
  struct Case {
    const char* name;
    Bytes stream;
    const Error* want;  // nullptr: a frame
    std::size_t consumed;
  };
  const Case cases[] = {
      {"length 5", header(5), &ErrBadFrame, 4},
      {"length 65542", header(65542), &ErrBadFrame, 4},
      {"length 6", six, nullptr, 10},
      {"clean end", {}, &ErrEOF, 0},
      {"end inside the length", {6, 0}, &ErrUnexpectedEOF, 2},
      {"end inside the ids", {6, 0, 0, 0, 1}, &ErrUnexpectedEOF, 5},
      {"end inside the payload", cutPayload, &ErrUnexpectedEOF, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BytesReader r(c.stream);
    auto f = ReadFrame(r);
    EXPECT_EQ(r.consumed(), c.consumed);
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
  Sink s;
  ASSERT_TRUE(WriteFrame(s, Frame{1, 2, 3, {9, 8}}));
  BytesReader r(s.data);
  ASSERT_TRUE(ReadFrame(r));
  auto end = ReadFrame(r);
  ASSERT_FALSE(end);
  EXPECT_TRUE(end.error().is(ErrEOF));
}

}  // namespace
}  // namespace starmantle::netplay
