/*
 * Builds a State with full tables from repeatable noise, sends it through the broadcast image and
 * compares what arrives. The noise gives fields differing values, so a field left out or read in
 * the wrong order shows up when the loaded State is packed again. Further tests send the image as
 * a difference against the previous one, and damage it by cutting it short or overwriting a count
 * or an index, to see that loading refuses it with the right message.
 */
#include "game/netgame/broadcast_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/core/state.h"
#include "game/netgame/state_transfer.h"
#include "save/pack.h"

namespace starmantle::game {
namespace {

// Goes through the packed form instead of writing over the object's memory, so only the fields
// that travel are filled and padding plays no part.
template <class T>
void randomFill(T& v, std::mt19937& rng) {
  Bytes b(save::packedSize<T>());
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  ASSERT_TRUE(save::decodePacked(b, v));
}

// Noise in the indexes that a received state's check looks at, put back
// inside their tables.
void tameIndexes(State& s) {
  // Here -1 means that the index names nothing, and a remainder keeps a value below its table's
  // size. Without this step loadBroadcastData would refuse the noise in its index check.
  for (auto& p : s.Players) {
    p.Race %= 13, p.Color %= 8, p.HomePlanet = -1;
    for (auto& d : p.Designs) d.Size %= 6, d.Picture %= 50;
  }
  for (auto& st : s.Stars) {
    st.SpectralClass %= 7, st.Size %= 3, st.Picture %= 3, st.WormholeTo = -1;
    st.Planets.fill(-1), st.Officer.fill(-1), st.Relocation.fill(-1);
  }
  for (auto& pl : s.Planets)
    pl.Star %= 72, pl.Colony = -1, pl.Orbit %= 5, pl.Climate %= 10, pl.Picture %= 3;
  for (auto& l : s.Leaders) l.Location = -1;
  for (auto& n : s.Nebulas) n.Picture %= 12;
}

// A full game: 8 players, 72 stars, 360 planets, 4 nebulas, all tables
// filled with noise (the indexes kept inside their tables); player 5
// eliminated but still with a machine.
std::unique_ptr<State> fullState() {
  auto s = std::make_unique<State>();
  // The fixed seed makes the noise the same on each run, so a failure can be repeated.
  std::mt19937 rng(50);
  randomFill(s->Players, rng);
  randomFill(s->Stars, rng);
  randomFill(s->Planets, rng);
  randomFill(s->Colonies, rng);
  randomFill(s->Ships, rng);
  randomFill(s->Leaders, rng);
  randomFill(s->Reports, rng);
  randomFill(s->EventData, rng);
  randomFill(s->Msgs, rng);
  randomFill(s->Nebulas, rng);
  s->NumPlayers = 8;
  s->NumStars = 72;
  s->PlanetCount = 360;
  s->NumNebulas = 4;
  s->Stardate = 35012;
  s->Random.Set(0xC0FFEE);
  for (int p = 0; p < 8; ++p) {
    s->Players[p].Eliminated = p == 5;
    // Players 0, 1, 2 and 5 get Objective 100, the human mark. Player 5 is eliminated, so loading
    // must count 3 human players, not 4.
    s->Players[p].Objective = p < 3 || p == 5 ? 100 : 1;
    s->Players[p].NetID = static_cast<std::int16_t>(p < 3 || p == 5 ? p + 1 : -1);
  }
  s->DisplayedGNN = 4;
  s->DoneColonizeCheck.fill(1);
  // Has to follow the random filling, which would otherwise put wild indexes back.
  tameIndexes(*s);
  return s;
}

TEST(BroadcastImage, AFullGameTravelsWholeInSevenChunks) {
  auto s = fullState();
  save::Settings set;
  set.Data[2] = 1;
  set.Data[213] = 8;
  const broadcastImage img = netBroadcastData(*s, set, 3);
  ASSERT_EQ(img.bytes.size(), 206333u);
  // Rounds up: 206,333 bytes fill six chunks and part of a seventh.
  EXPECT_EQ((img.bytes.size() + kNetChunk - 1) / kNetChunk, 7u);
  // The record after the 72nd star: zeros, and stale.
  ASSERT_EQ(img.stale.size(), 1u);
  const auto& st = img.stale[0];
  EXPECT_EQ(st.length, 113);
  EXPECT_TRUE(std::all_of(img.bytes.begin() + st.offset, img.bytes.begin() + st.offset + 113,
                          [](std::uint8_t b) { return b == 0; }));

  auto t = std::make_unique<State>();
  save::Settings got;
  auto l = loadBroadcastData(img.bytes, *t, got);
  ASSERT_TRUE(l) << l.error().text();
  EXPECT_EQ(l->gameHostID, 3);
  EXPECT_EQ(l->netPlayerCount, 3);
  EXPECT_EQ(got.Data[2], 1);
  EXPECT_EQ(got.Data[213], 8);
  EXPECT_EQ(t->Random.Get(), 0xC0FFEEu);
  EXPECT_EQ(t->Players[5].NetID, -1);
  EXPECT_EQ(t->Players[5].Objective, 0);
  EXPECT_EQ(t->DisplayedGNN, 0);
  EXPECT_EQ(t->DoneColonizeCheck[8], 0);

  // Apart from the eliminated player's machine, the same image again.
  s->Players[5].NetID = -1;
  s->Players[5].Objective = 0;
  // Player 5 is changed in s by hand as loading changed it in t. After that the two images must
  // match byte for byte, which covers the fields that have no check of their own.
  EXPECT_EQ(netBroadcastData(*t, got, 3).bytes, netBroadcastData(*s, set, 3).bytes);
}

TEST(BroadcastImage, ATurnTravelsAsADifferenceAndLoadsTheSame) {
  auto s = fullState();
  save::Settings set;
  const Bytes before = netBroadcastData(*s, set, 1).bytes;
  s->Stardate += 1;
  s->Colonies[17].Owner = 2;
  s->Ships[300].X = 99;
  Bytes buf = netBroadcastData(*s, set, 1).bytes;
  // The buffer holds the new image in its first n bytes and the difference is written right behind
  // it, so the room left for it is kNetBufferSize - n.
  const std::size_t n = buf.size();
  buf.resize(kNetBufferSize);
  auto code = makeDifferenceBuffer(before, buf, n, kNetBufferSize - n);
  ASSERT_TRUE(code);
  EXPECT_LT(*code, 2000u);

  Bytes recv(buf.begin() + n, buf.begin() + n + *code);
  const std::size_t len = recv.size();
  recv.resize(kNetBufferSize);
  // The receiver's buffer works the same way round: the difference of len bytes lies in front and
  // the rebuilt image follows at len, which is where loading starts.
  auto d = decodeDifferenceBuffer(before, recv, 0, len, len, kNetBufferSize - len);
  ASSERT_TRUE(d);
  auto t = std::make_unique<State>();
  save::Settings got;
  ASSERT_TRUE(loadBroadcastData({recv.data() + len, *d}, *t, got));
  EXPECT_EQ(t->Stardate, s->Stardate);
  EXPECT_EQ(t->Colonies[17].Owner, 2);
  EXPECT_EQ(t->Ships[300].X, 99);
}

TEST(BroadcastImage, AShortImageOrAnOversizedCountIsRefused) {
  auto s = fullState();
  save::Settings set;
  const Bytes img = netBroadcastData(*s, set, 1).bytes;
  // Cut at 0 nothing can be read; 17 bytes end one short of the random seed, which follows 2 bytes
  // of host ID, 4 of date and 8 of settings; the last cut loses only the final byte.
  for (std::size_t cut : {std::size_t{0}, std::size_t{17}, std::size_t{5000}, img.size() - 1}) {
    auto t = std::make_unique<State>();
    auto l = loadBroadcastData({img.data(), cut}, *t, set);
    ASSERT_FALSE(l) << cut;
    EXPECT_EQ(l.error().text(), "state transfer: the image does not fit the state");
  }
  Bytes nine = img;
  nine[18] = 9;  // NumPlayers
  auto t = std::make_unique<State>();
  EXPECT_FALSE(loadBroadcastData(nine, *t, set));
}

// A received state is checked as a loaded save is: its counts and the
// indexes its records hold.
TEST(BroadcastImage, ACountOrAnIndexOutsideItsTableIsRefused) {
  auto s = fullState();
  // Only one colony is counted and its fields are made valid, so the unchanged image loads and
  // each refusal below comes from the one value written over.
  s->NumColonies = 1;
  s->Colonies[0].Owner = 0;
  s->Colonies[0].Planet = 7;
  s->Colonies[0].PopCount = 0;
  save::Settings set;
  const Bytes img = netBroadcastData(*s, set, 1).bytes;
  constexpr std::size_t kNumColonies = 44417;  // after the players, stars and planets
  // Guards the fixed offset: if the layout ahead of the colonies changes, the test stops here
  // instead of damaging some other field.
  ASSERT_EQ(base::loadU16(&img[kNumColonies]), 1);
  struct Case {
    std::size_t at;
    std::uint16_t value;
    std::string want;
  };
  // The first case writes back the value already there and must load. The last goes past the
  // two-byte count and two bytes into colony 0, to its planet number, where 400 is stored as 0x90,
  // 0x01.
  for (const Case& c : std::vector<Case>{
           {kNumColonies, 1, ""},
           {kNumColonies, 30000, "state transfer: save: NUM_COLONIES is 30000, outside 0..250"},
           {kNumColonies + 2 + 2, 400, "state transfer: colony 0 names planet 400 of 360"},
       }) {
    Bytes bad = img;
    bad[c.at] = static_cast<std::uint8_t>(c.value);
    bad[c.at + 1] = static_cast<std::uint8_t>(c.value >> 8);
    auto t = std::make_unique<State>();
    auto l = loadBroadcastData(bad, *t, set);
    EXPECT_EQ(l ? "" : l.error().text(), c.want);
  }
}

}  // namespace
}  // namespace starmantle::game
