/*
 * Checks which parts of a state and its settings the desync hash depends on. The first test
 * applies one change at a time to a copy of a loaded game and compares the hash with the unchanged
 * game's; the second has the sha256sum tool hash the image that netHashImage returns, so that a
 * dumped image can be checked by hand against a logged hash.
 */
#include "game/netgame/desync_hash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "base/files.h"
#include "game/core/state.h"
#include "testkit/game/rules_game.h"
#include "testkit/temp_dir.h"

namespace starmantle::game {
namespace {

TEST(DesyncHash, MachineLocalValuesDoNotCountAndAnythingElseDoes) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  const State& base = *g.state;
  const auto hash = [&](const State& s, const save::Settings& set) {
    return netStateHash(s, static_cast<std::uint8_t>(g.gameType), set);
  };
  // The cases that write to the last player slot need it to lie past the count; with a full game
  // they would change a real player.
  ASSERT_LT(base.NumPlayers, kMaxPlayers);
  const stateHash want = hash(base, g.settings);
  // The overload taking a Game must agree with the one given its parts.
  EXPECT_EQ(netStateHash(g), want);

  using change = void (*)(State&, save::Settings&);
  // In each row, same tells whether the hash must survive the change f makes.
  const struct {
    const char* name;
    change f;
    bool same;
  } cases[] = {
      {"player", [](State& s, save::Settings&) { s.PlayerNum = 1; }, true},
      {"map and zoom",
       [](State& s, save::Settings&) {
         s.CurMapX = 9;
         s.CurMapY = 9;
         s.CurMapScale = 2;
       },
       true},
      {"boxes",
       [](State& s, save::Settings&) {
         s.MoveableBoxes[1].X = 50;
         s.MoveableBoxOrder[0] = 3;
         s.FleetIconButtons = 2;
       },
       true},
      {"star owner as seen", [](State& s, save::Settings&) { s.Stars[0].Owner = 3; }, true},
      {"descriptions", [](State& s, save::Settings&) { s.Descriptions[4][0] = 'X'; }, true},
      {"what a transfer does not carry",
       [](State& s, save::Settings&) {
         s.GameType = 2;
         s.MaxMapScale = 3;
         s.StarBgIndex = 2;
         s.MapMaxX = 900;
         s.DonePlayerReports = 1;
         s.DoneColonizeCheck[2] = 1;
         s.DisplayedGNN = 1;
         s.VeydranResources = 40;
         s.DisallowSavesCode = 1;
         s.CouncilWinner = 3;
       },
       true},
      {"a local setting", [](State&, save::Settings& set) { set.Data[100] ^= 1; }, true},
      {"planet past the count",
       [](State& s, save::Settings&) { s.Planets[kMaxPlanets - 1].Size = 3; }, true},
      {"a player past the count",
       [](State& s, save::Settings&) {
         // Slots past NumPlayers are cleared whole before hashing, so leftovers in them can't
         // count.
         s.Players[kMaxPlayers - 1].Color = 8;
         s.Players[kMaxPlayers - 1].SurrenderTo = -1;
         s.NMsgs[kMaxPlayers - 1] = 5;
       },
       true},
      {"a player within the count", [](State& s, save::Settings&) { s.Players[0].Color ^= 1; },
       false},
      {"the stardate", [](State& s, save::Settings&) { ++s.Stardate; }, false},
      {"a shared setting", [](State&, save::Settings& set) { set.Data[213] ^= 1; }, false},
      {"a colony", [](State& s, save::Settings&) { s.Colonies[0].Morale ^= 1; }, false},
      {"the random seed", [](State& s, save::Settings&) { s.Random.step(); }, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh copy per case keeps one change from showing in the next.
    auto s = std::make_unique<State>(base);
    save::Settings set = g.settings;
    k.f(*s, set);
    // Compared with same, so a row fails both when a local value counts and when a shared one
    // doesn't.
    EXPECT_EQ(hash(*s, set) == want, k.same);
  }
  EXPECT_EQ(netStateHash(g), want);  // the state is left as it was
}

TEST(DesyncHash, Sha256sumOfTheDumpedImageIsTheHash) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  const Bytes image = netHashImage(*g.state, static_cast<std::uint8_t>(g.gameType), g.settings);
  // Declared before the command runs and alive to the end of the test, so the image is there for
  // sha256sum to read.
  testkit::TempDir dir("netcheck");
  ASSERT_TRUE(base::writeFileAtomic(dir / "image.bin", image));
  FILE* p = popen(("sha256sum " + (dir / "image.bin").string()).c_str(), "r");
  ASSERT_TRUE(p);
  char line[128] = {};
  ASSERT_TRUE(fgets(line, sizeof line, p));
  pclose(p);
  std::string hex;
  for (auto b : netStateHash(g)) hex += fmt::format("{:02x}", b);
  // The tool prints 64 hex digits, two for each of the 32 bytes, and then the file name, which is
  // cut off here.
  EXPECT_EQ(std::string(line, 64), hex);
}

}  // namespace
}  // namespace starmantle::game
