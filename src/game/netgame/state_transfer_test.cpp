/*
 * Checks the difference code through two helpers that use one buffer with the input in front and
 * the output directly behind it. Fixed cases compare the written code byte for byte and decode it
 * back, random images make the same round trip, and the last test gives both directions input they
 * must refuse, with the error text.
 */
#include "game/netgame/state_transfer.h"

#include <gtest/gtest.h>

#include <random>

namespace starmantle::game {
namespace {

// The code of next against prev, as the sender writes it.
Bytes encode(const Bytes& prev, const Bytes& next) {
  Bytes buf = next;
  buf.resize(kNetBufferSize);
  auto n = makeDifferenceBuffer(prev, buf, next.size(), kNetBufferSize - next.size());
  EXPECT_TRUE(n) << n.error().text();
  if (!n) return {};
  return Bytes(buf.begin() + next.size(), buf.begin() + next.size() + *n);
}

// The image the receiver decodes from code.
Result<Bytes> decode(const Bytes& prev, const Bytes& code) {
  // The image is decoded from code.size() on, so the output starts where the code ends and cannot
  // overwrite code still to be read.
  Bytes buf = code;
  buf.resize(kNetBufferSize);
  auto d =
      decodeDifferenceBuffer(prev, buf, 0, code.size(), code.size(), kNetBufferSize - code.size());
  if (!d) return fail(d.error());
  return Bytes(buf.begin() + code.size(), buf.begin() + code.size() + *d);
}

// 248 is 245 + 3, so three literals follow, then 2 copies the last two bytes of the previous
// image. A lone equal byte stays inside the literal run: 249 1 0 2 3 takes five bytes, where 246 1
// 1 247 2 3 would take six.
TEST(DifferenceCode, TheRunsAsTheSenderWritesThem) {
  const struct {
    const char* name;
    Bytes prev, next, code;
  } cases[] = {
      {"500 equal", Bytes(500, 7), Bytes(500, 7), {244, 244, 12, 255}},
      {"one literal run", {1, 2, 3, 4, 5}, {9, 2, 8, 4, 5}, {248, 9, 2, 8, 2, 255}},
      {"literal at the end", {0, 0}, {1, 0}, {247, 1, 0, 255}},
      {"empty", {}, {}, {255}},
      {"nine literals, then fresh",
       Bytes(10, 0),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 0},
       {254, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 255}},
      {"one equal byte inside a literal", {0, 0, 0, 0}, {1, 0, 2, 3}, {249, 1, 0, 2, 3, 255}},
      {"243 equal then a change",
       Bytes(244, 0),
       [] {
         Bytes b(244, 0);
         b[243] = 1;
         return b;
       }(),
       {243, 246, 1, 255}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(encode(k.prev, k.next), k.code);
    auto back = decode(k.prev, k.code);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, k.next);
  }
}

TEST(DifferenceCode, RandomChangesRoundTripAndDecodeAlike) {
  std::mt19937 rng(48);
  for (int round = 0; round < 40; ++round) {
    Bytes prev(1 + rng() % 5000);
    for (auto& b : prev) b = static_cast<std::uint8_t>(rng() % 3);
    Bytes next = prev;
    const int changes = static_cast<int>(rng() % 200);
    for (int i = 0; i < changes; ++i) next[rng() % next.size()] = static_cast<std::uint8_t>(rng());
    // The walk below goes from code to code: 248 moves on by 4, itself and three literals. 255
    // moves on by 11, past the last byte, and so ends the loop.
    const Bytes code = encode(prev, next);
    // Codes 0 and 245 are never written; literal bytes may be anything.
    for (std::size_t p = 0; p<code.size(); p += code[p]> 245 ? code[p] - 244 : 1)
      ASSERT_TRUE(code[p] != 0 && code[p] != 245) << p;
    auto once = decode(prev, code), twice = decode(prev, code);
    ASSERT_TRUE(once && twice);
    EXPECT_EQ(*once, next);
    EXPECT_EQ(*twice, *once);
  }
}

TEST(DifferenceCode, FailuresOfTheSenderAndTheReceiver) {
  Bytes buf(kNetBufferSize);
  auto r = makeDifferenceBuffer(Bytes(9), buf, 10, 100);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "modem disk file error");
  // Every byte different: the code needs 10/9 of the image and more.
  for (std::size_t i = 0; i < 100; ++i) buf[i] = 1;
  // A literal run holds at most nine bytes, so 100 of them take 12 codes, and with the end code
  // 113 bytes against a space of 100.
  r = makeDifferenceBuffer(Bytes(100), buf, 100, 100);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "modem diff buffer error");

  const struct {
    const char* name;
    Bytes prev, code;
    std::size_t space;
    const char* err;
  } cases[] = {
      {"past the previous image",
       Bytes(3),
       {4, 255},
       100,
       "state transfer: the code reads past the previous state"},
      {"literal past the code's end",
       Bytes(3),
       {249, 1, 2},
       100,
       "state transfer: the code overruns its buffer"},
      {"past the space", Bytes(10), {10, 255}, 9, "state transfer: the code overruns its buffer"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Bytes b = k.code;
    // The buffer is larger than the space given, so the last case is refused by the space argument
    // and not by the buffer's end.
    b.resize(k.code.size() + 200);
    auto d = decodeDifferenceBuffer(k.prev, b, 0, k.code.size(), k.code.size(), k.space);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().text(), k.err);
  }
}

}  // namespace
}  // namespace starmantle::game
