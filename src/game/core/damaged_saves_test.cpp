// Damaged copies of the synthetic saves, made with a fixed seed: byte flips
// in every block, truncations, and 0xFF written over counts and over the
// indexes the records hold. Each is either refused at load, naming its file,
// with the file and the running game unchanged, or loads and plays five
// turns; none may end the program.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/core/state_check.h"
#include "testkit/game/play_save.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

// One damaged copy: the name tells which save was harmed and how, and becomes the trace of a
// failing check; the image is the complete file content.
struct Damaged {
  std::string name;
  Bytes image;
};

// Slots count from 0 while file names count from 1, so slot 6 is SAVE7.GAM. The position in this
// array, not the slot, indexes the base images.
constexpr std::array<int, 5> kBaseSlots = {0, 1, 2, 6, 7};

// 0xFF over one field of a record, as a damaged block would hold it.
template <class T>
void fillFF(T& field) {
  // The size comes from the field's own type, so pass the field itself and not a pointer to it. A
  // signed integer then reads as -1, whereas the fills that write 0x7FFF or 0x7F give a large
  // positive index.
  std::memset(&field, 0xFF, sizeof field);
}

// The index fields a damaged save may fill; each picks its record from n.
struct IndexFill {
  std::string_view name;
  // How many records the decoded state holds; the record to damage is drawn below this number.
  std::function<int(const State&)> count;
  std::function<void(State&, int)> fill;
};

// The order of the entries matters: each one takes the next base save and the next random record,
// so inserting one changes the damage done by those after it.
std::vector<IndexFill> indexFills() {
  const auto colonies = [](const State& s) { return s.NumColonies; };
  const auto planets = [](const State& s) { return s.PlanetCount; };
  const auto stars = [](const State& s) { return s.NumStars; };
  const auto players = [](const State& s) { return s.NumPlayers; };
  const auto ships = [](const State& s) { return s.NumShips; };
  const auto leaders = [](const State&) { return kMaxLeaders; };
  const auto msgs = [](const State&) { return 100; };
  const auto nebulas = [](const State& s) { return static_cast<int>(s.NumNebulas); };
  const auto u = [](int i) { return static_cast<std::size_t>(i); };
  return {
      {"colony owner", colonies, [u](State& s, int i) { fillFF(s.Colonies[u(i)].Owner); }},
      {"colony planet", colonies, [u](State& s, int i) { fillFF(s.Colonies[u(i)].Planet); }},
      {"colony colonist", colonies,
       [u](State& s, int i) { fillFF(s.Colonies[u(i)].Colonists[0]); }},
      {"colony queue", colonies, [u](State& s, int i) { fillFF(s.Colonies[u(i)].Queue[0]); }},
      {"colony population", colonies, [u](State& s, int i) { fillFF(s.Colonies[u(i)].PopCount); }},
      {"planet star", planets, [u](State& s, int i) { fillFF(s.Planets[u(i)].Star); }},
      {"planet colony", planets, [u](State& s, int i) { s.Planets[u(i)].Colony = 0x7FFF; }},
      {"planet picture", planets, [u](State& s, int i) { fillFF(s.Planets[u(i)].Picture); }},
      {"planet climate", planets, [u](State& s, int i) { fillFF(s.Planets[u(i)].Climate); }},
      {"star picture", stars, [u](State& s, int i) { fillFF(s.Stars[u(i)].Picture); }},
      {"star size", stars, [u](State& s, int i) { fillFF(s.Stars[u(i)].Size); }},
      {"star class", stars, [u](State& s, int i) { fillFF(s.Stars[u(i)].SpectralClass); }},
      {"star planet", stars, [u](State& s, int i) { s.Stars[u(i)].Planets[0] = 0x7FFF; }},
      {"star wormhole", stars, [u](State& s, int i) { s.Stars[u(i)].WormholeTo = 0x7F; }},
      {"player race", players, [u](State& s, int i) { fillFF(s.Players[u(i)].Race); }},
      {"player colour", players, [u](State& s, int i) { fillFF(s.Players[u(i)].Color); }},
      {"player home", players, [u](State& s, int i) { s.Players[u(i)].HomePlanet = 0x7FFF; }},
      {"ship owner", ships, [u](State& s, int i) { s.Ships[u(i)].Owner = 6; }},
      {"ship location", ships, [u](State& s, int i) { fillFF(s.Ships[u(i)].Location); }},
      {"ship officer", ships, [u](State& s, int i) { s.Ships[u(i)].Officer = 0x7FFF; }},
      {"ship picture", ships, [u](State& s, int i) { fillFF(s.Ships[u(i)].Design.Picture); }},
      {"ship hull", ships, [u](State& s, int i) { fillFF(s.Ships[u(i)].Design.Size); }},
      {"leader location", leaders, [u](State& s, int i) { s.Leaders[u(i)].Location = 0x7FFF; }},
      {"leader owner", leaders, [u](State& s, int i) { s.Leaders[u(i)].Owner = 0x7F; }},
      {"message", msgs, [u](State& s, int i) { std::memset(&s.Msgs[u(i)][1], 0xFF, 17); }},
      {"nebula picture", nebulas, [u](State& s, int i) { fillFF(s.Nebulas[u(i)].Picture); }},
  };
}

// Builds the full list from one fixed seed. Every group builds it again and takes its own share by
// position, so the content and order must come out the same on each call. Drawing with a plain
// remainder instead of a library distribution keeps the numbers the same across standard
// libraries.
std::vector<Damaged> damagedSaves(const std::array<Bytes, kBaseSlots.size()>& bases) {
  std::mt19937 gen(91);
  // An empty range gives 0 instead of dividing by zero, and draws nothing from the generator.
  const auto below = [&gen](std::size_t n) { return n == 0 ? 0 : gen() % n; };
  std::vector<Damaged> out;
  const auto flips = [&](std::size_t base, std::string_view block, int n) {
    save::BlockRange r;
    save::findBlock(block, &r);
    Bytes image = bases[base];
    // The XOR mask is 1 to 255 and never 0, so each flip changes the byte it hits. Two flips may
    // land on the same byte.
    for (int k = 0; k < n; ++k)
      image[r.offset + below(r.size)] ^= static_cast<std::uint8_t>(1 + below(255));
    out.push_back(
        {fmt::format("SAVE{}.GAM, {} bytes of {} flipped", kBaseSlots[base] + 1, n, block),
         std::move(image)});
  };
  // Runs on through all the kinds of damage below, so that the base saves are used in turn.
  std::size_t k = 0;
  for (const auto& b : save::kBlocks) {
    if (b.name != "padding") flips(k++ % bases.size(), b.name, 3);
  }
  for (std::string_view block :
       {"colony", "planet", "star", "leaders", "player", "ship", "msgs", "event_data"}) {
    for (int n = 0; n < 4; ++n) flips(k++ % bases.size(), block, 8);
  }
  for (std::size_t base = 0; base < bases.size(); ++base) {
    // The random length is below the full size, so both cuts really shorten the file; the second
    // lacks just its last byte.
    for (std::size_t len : {below(save::kSaveSize), save::kSaveSize - 1}) {
      out.push_back({fmt::format("SAVE{}.GAM cut to {} bytes", kBaseSlots[base] + 1, len),
                     Bytes(bases[base].begin(), bases[base].begin() + static_cast<long>(len))});
    }
  }
  for (std::string_view block :
       {"NUM_COLONIES", "planet_count", "NUM_STARS", "NUM_PLAYERS", "NUM_SHIPS", "PLAYER_NUM",
        "NUM_NEBULAS", "n_reports", "first_msg", "n_msgs"}) {
    save::BlockRange r;
    save::findBlock(block, &r);
    const std::size_t base = k++ % bases.size();
    Bytes image = bases[base];
    // Covers the block's whole size, so the value is all ones whatever its width.
    std::fill_n(image.begin() + static_cast<long>(r.offset), r.size, 0xFF);
    out.push_back({fmt::format("SAVE{}.GAM, {} filled with 0xFF", kBaseSlots[base] + 1, block),
                   std::move(image)});
  }
  // There are 26 fields and 5 base saves, so in the second round each field falls on the save
  // after the one it had in the first.
  for (int round = 0; round < 2; ++round) {
    for (const IndexFill& f : indexFills()) {
      const std::size_t base = k++ % bases.size();
      // The base is decoded afresh for each field, so an image carries one damage only.
      auto file = save::File::Parse(bases[base]);
      State s;
      // An exception, because gtest's ASSERT macros cannot be used in a function that returns a
      // value.
      if (!file || !decodeStateBlocks(s, *file, 0)) throw Fatal("a synthetic save does not decode");
      // A save without such records still counts as one, so record 0 is filled.
      const int i = static_cast<int>(below(static_cast<std::size_t>(std::max(f.count(s), 1))));
      f.fill(s, i);
      out.push_back(
          {fmt::format("SAVE{}.GAM, {} of record {} damaged", kBaseSlots[base] + 1, f.name, i),
           encodeSave(s, 0, static_cast<std::uint8_t>(file->GameType()), file->Settings())});
    }
  }
  // A player number past the players: the game would play the human's turns.
  auto file = save::File::Parse(bases[0]);
  State s;
  if (!file || !decodeStateBlocks(s, *file, 0)) throw Fatal("SAVE1.GAM does not decode");
  // A small number that is still past the two players, unlike the 0xFF fill of the same block
  // above.
  s.PlayerNum = 7;
  out.push_back({"SAVE1.GAM, PLAYER_NUM 7 of 2 players",
                 encodeSave(s, 0, static_cast<std::uint8_t>(file->GameType()), file->Settings())});
  return out;
}

// The saves are shared out among the groups, so that the shards of the
// suite play them side by side.
constexpr int kGroups = 10;
constexpr int kSlot = 8;  // SAVE9.GAM, which no synthetic save uses

// The parameter is the group number, which is also the position of the first save the group takes.
class DamagedSaves : public ::testing::TestWithParam<int> {};

TEST_P(DamagedSaves, AreRefusedAtLoadOrPlayFiveTurns) {
  base::setLogWriter([](std::string_view) {});
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  std::array<Bytes, kBaseSlots.size()> bases;
  for (std::size_t i = 0; i < bases.size(); ++i)
    bases[i] = *base::readFile(rg.dir() / saveFileName(kBaseSlots[i]));
  const std::vector<Damaged> all = damagedSaves(bases);
  // With ten groups, 100 saves give each group at least ten.
  ASSERT_GE(all.size(), 100u);
  Game& g = rg.game();
  // Group 3 takes saves 3, 13, 23 and so on, so no two groups share one.
  for (std::size_t i = static_cast<std::size_t>(GetParam()); i < all.size(); i += kGroups) {
    SCOPED_TRACE(all[i].name);
    // Taken anew for each save, since one that loads plays on and changes the running game.
    const Bytes before = encodeSave(*g.state, 0, 0, g.settings);
    std::string why;
    // On success there is nothing more to check; otherwise the reason must name the file, and both
    // the file and the game must be as before.
    if (testkit::loadAndPlay(rg, all[i].image, kSlot, 5, &why)) continue;
    EXPECT_TRUE(why.starts_with("SAVE9.GAM: ")) << why;
    EXPECT_EQ(*base::readFile(rg.dir() / "SAVE9.GAM"), all[i].image);
    EXPECT_EQ(encodeSave(*g.state, 0, 0, g.settings), before) << "a refused save changed the game";
  }
  base::setLogWriter(nullptr);
}

// The range leaves out its end, giving groups 0 to 9, which together cover the whole list.
INSTANTIATE_TEST_SUITE_P(Groups, DamagedSaves, ::testing::Range(0, kGroups));

}  // namespace
}  // namespace starmantle::game
