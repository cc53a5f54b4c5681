// The empires of a new game: races, picks, colours and names of the
// computer players, everyone's personality, objective and themes, starting
// values, technology, designs and fuel range, the home star names and the
// starting relations.
#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>

#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/design/services.h"
#include "game/fleet/services.h"
#include "game/newgame/empires.h"
#include "game/newgame/generation.h"
#include "game/report/services.h"
#include "lbx/archive.h"

namespace starmantle::game {
namespace {

// Addresses in the classic program's image. The archive entries point to file names, the others to
// tables whose record sizes are used as factors below.
constexpr std::uint32_t kRaceNames = 0x192630;        // string pointers, one per race
constexpr std::uint32_t kEmperorArchive = 0x178983;   // "RACENAME.LBX"
constexpr std::uint32_t kHomeStarArchive = 0x179534;  // "starname.lbx"
constexpr std::uint32_t kRaceArchive = 0x178F3C;      // "RACESTUF.LBX"
constexpr std::uint32_t kPickChanges = 0x180074;      // 17-byte records
constexpr std::uint32_t kBasePickChanges = 0x1809D6;  // 5-byte records
constexpr std::uint32_t kPersonalities = 0x181090;    // 10 a race
constexpr std::uint32_t kRelations = 0x180ED4;        // 14 int16 a race
constexpr std::uint32_t kFuelRanges = 0x17FFEA;       // int16 every 10 bytes
constexpr int kRaceEntry = 7;
constexpr int kHuman = 100;
constexpr int kDifficulty = 212;

Player& player(Game& g, int i) { return g.state->Players[static_cast<std::size_t>(i)]; }

// The first n bytes of a text, zero-ended when shorter.
template <std::size_t N>
void copyName(std::array<std::uint8_t, N>& to, std::string_view from) {
  // The whole field is cleared first, so no tail of a longer earlier name remains.
  to.fill(0);
  std::copy_n(from.begin(), std::min(from.size(), N), to.begin());
}

// Record k of entry 0 of an archive named in the classic data, up to its
// first zero byte.
Result<std::string> recordText(Game& g, std::uint32_t nameAt, int k) {
  const std::string name = archiveName(g, nameAt);
  auto a = archive(g, name);
  if (!a) return fail(a.error());
  auto t = (*a)->Table(0);
  if (!t) return fail(wrap(name, t.error()));
  // The index is checked before the record is cut out, since subspan does no bounds check of its
  // own.
  if (k < 0 || k >= t->Count) return failf("{}: no record {} of {}", name, k, t->Count);
  const ByteSpan rec =
      t->Data.subspan(static_cast<std::size_t>(k) * static_cast<std::size_t>(t->Size),
                      static_cast<std::size_t>(t->Size));
  // Without a zero byte the search stops at the record's end and the whole record is the text.
  const auto end = std::find(rec.begin(), rec.end(), std::uint8_t{0});
  return std::string(rec.begin(), end);
}

// Applies count pairs of a difficulty record at address (at most maxPairs).
template <class F>
void applyPairs(Game& g, std::uint32_t at, int maxPairs, F&& set) {
  // A record is a count byte followed by pairs of index and value, so pair 1 has its index at
  // offset 3 and its value at offset 4.
  int count = g.exe->u8(at);
  if (count > maxPairs) {
    logOnce(g, fmt::format("Race_Customization_: {} pairs at {:#x}; {} read", count, at, maxPairs));
    // The cap keeps reads inside the record: 8 pairs and the count fill 17 bytes, 2 pairs fill 5.
    count = maxPairs;
  }
  for (int k = 0; k < count; ++k) {
    const int index = g.exe->u8(at + 1 + 2 * static_cast<std::uint32_t>(k));
    const std::int8_t value = g.exe->i8(at + 2 + 2 * static_cast<std::uint32_t>(k));
    // Pick 30 is the last one accepted; a higher index is logged and skipped, and the pairs after
    // it still apply.
    if (index > 30) {
      logOnce(g, fmt::format("Race_Customization_: pick index {} at {:#x} skipped", index, at));
      continue;
    }
    set(static_cast<std::size_t>(index), value);
  }
}

}  // namespace

// Returns a copy of one race's record. The size check promises at least kPicks bytes, which
// initPlayers relies on when it copies them without a check.
Result<Bytes> raceSpecialsRecord(Game& g, int race) {
  const std::string name = archiveName(g, kRaceArchive);
  auto a = archive(g, name);
  if (!a) return fail(a.error());
  auto t = (*a)->Table(kRaceEntry);
  if (!t) return fail(wrap(fmt::format("{} entry {}", name, kRaceEntry), t.error()));
  if (t->Size < kPicks)
    return failf("{} entry {}: race records of {} bytes, want {}", name, kRaceEntry, t->Size,
                 kPicks);
  if (race < 0 || race >= t->Count)
    return failf("{} entry {}: no race record {} of {}", name, kRaceEntry, race, t->Count);
  const auto size = static_cast<std::size_t>(t->Size);
  const ByteSpan rec = t->Data.subspan(static_cast<std::size_t>(race) * size, size);
  return Bytes(rec.begin(), rec.end());
}

// Changes a computer player's picks at difficulty 3 and above; below that it returns before any
// draw. One of three variants is drawn. Race 2 at difficulty 3 with v = 1 gives record 1 + 1 + 20
// + 15 = 37.
void raceCustomization(Game& g, int i) {
  const int d = g.settings.Data[kDifficulty];
  if (d < 3) return;
  Player& p = player(g, i);
  const int v = genDraw(g, 3) - 1;
  const std::uint32_t n = static_cast<std::uint32_t>(1 + v + 10 * p.Race + 5 * d);
  // These pairs go into both sets of picks. The second table then changes BasePicks alone, and it
  // must come last so that its values are the ones that stay.
  applyPairs(g, kPickChanges + 17 * n, 8, [&](std::size_t k, std::int8_t value) {
    p.Picks[k] = value;
    p.BasePicks[k] = value;
  });
  applyPairs(g, kBasePickChanges + 5 * n, 2,
             [&](std::size_t k, std::int8_t value) { p.BasePicks[k] = value; });
}

// Draws an index in proportion to its weight, using one draw, or none when the weights sum to 0.
// In that case no running total reaches 1 and the last index is returned; an empty list gives 0.
std::uint8_t weightedIndex(Game& g, std::span<const int> weights) {
  std::vector<int> w(weights.begin(), weights.end());
  auto sum = [&] {
    int s = 0;
    for (int v : w) s += v;
    return s;
  };
  int s = sum();
  // Halves all weights until their sum is at most 1000. Whole-number division can remove small
  // ones: 1000, 3, 1 becomes 500, 1, 0.
  while (s > 1000) {
    for (int& v : w) v /= 2;
    s = sum();
  }
  const int x = s == 0 ? 1 : genDraw(g, s);
  int acc = 0;
  // The first running total that reaches x wins: with weights 2, 1, 2, 1 and x = 3 the totals are
  // 2 and 3, so index 1 is returned.
  for (std::size_t k = 0; k < w.size(); ++k) {
    acc += w[k];
    if (acc >= x) return static_cast<std::uint8_t>(k);
  }
  return static_cast<std::uint8_t>(w.empty() ? 0 : w.size() - 1);
}

// Gives every player, human ones included, a personality, an objective and two themes. It compares
// picks with level values such as 50 or 100, so it must run after initPlayers has converted them.
void initNPCPersonalities(Game& g) {
  State& s = *g.state;
  const int d = g.settings.Data[kDifficulty];
  for (int i = 0; i < s.NumPlayers; ++i) {
    Player& p = player(g, i);
    // Higher difficulty moves the roll towards the start of the race's ten entries. At difficulty
    // 4 a roll of 1 gives -2, raised to 0; at difficulty 0 a roll of 10 gives 11, lowered to 9.
    const int k = std::clamp(genDraw(g, 10) - 1 - d + 2, 0, 9);
    p.Personality = g.exe->u8(kPersonalities + 10 * static_cast<std::uint32_t>(p.Race) +
                              static_cast<std::uint32_t>(k));
    // Starting weights for objective, ship theme and special theme. The position of a weight is
    // the value that gets stored, so entries must not be reordered.
    std::array<int, 6> o{1, 2, 1, 2, 2, 1};
    std::array<int, 4> sh{2, 1, 2, 1};
    std::array<int, 7> t{2, 2, 1, 2, 1, 2, 3};
    const auto& pk = p.Picks;
    auto add = [](auto& w, std::initializer_list<std::pair<int, int>> adds) {
      for (auto [k, v] : adds) w[static_cast<std::size_t>(k)] += v;
    };
    // Each matching pick adds to the weights, and the additions pile up. With only pick 1 at 50,
    // the objective weights go from 1, 2, 1, 2, 2, 1 to 1, 2, 11, 2, 2, 11.
    if (pk[1] == 50) add(o, {{2, 10}, {5, 10}});
    if (pk[1] == 100) add(o, {{2, 100}, {5, 100}});
    if (pk[2] == 1) add(o, {{3, 3}, {4, 3}, {5, 3}});
    if (pk[2] == 2) add(o, {{3, 100}, {4, 100}, {5, 100}});
    if (pk[3] == 1) add(o, {{3, 3}, {4, 3}, {5, 3}});
    if (pk[3] == 2) add(o, {{3, 10}, {4, 10}, {5, 10}});
    if (pk[4] == 1) add(o, {{3, 10}, {4, 3}});
    if (pk[4] == 2) add(o, {{3, 100}, {4, 10}});
    if (pk[6] == 20) add(o, {{1, 10}}), add(sh, {{1, 10}}), add(t, {{3, 100}});
    // An addition of 1000 pushes the sum over the limit in weightedIndex. With this pick alone, t
    // sums to 1013 and is halved to 1, 1, 0, 501, 0, 1, 1, so two themes drop out.
    if (pk[6] == 40) add(o, {{1, 100}}), add(sh, {{1, 100}}), add(t, {{3, 1000}});
    if (pk[7] == 25) add(o, {{1, 10}}), add(sh, {{0, 100}}), add(t, {{4, 3}});
    if (pk[7] == 50) add(o, {{1, 100}}), add(sh, {{0, 1000}}), add(t, {{4, 10}});
    if (pk[8] == 10) add(o, {{2, 10}}), add(t, {{1, 100}});
    if (pk[8] == 20) add(o, {{2, 100}}), add(t, {{1, 1000}});
    if (pk[9] == 10) add(o, {{0, 3}});
    if (pk[9] == 20) add(o, {{0, 10}});
    if (pk[10] == 1) add(o, {{3, 3}, {4, 10}, {5, 3}});
    if (pk[11] == 1) add(o, {{2, 10}}), add(t, {{1, 1000}});
    if (pk[12] == 1) add(o, {{3, 3}, {4, 3}, {5, 3}});
    if (pk[13] == 1) add(o, {{3, 3}, {4, 10}, {5, 3}});
    if (pk[14] == 1) add(o, {{4, 3}, {5, 10}});
    if (pk[15] == 1) add(o, {{4, 10}});
    if (pk[17] == 1) add(o, {{4, 3}}), add(sh, {{0, 10}}), add(t, {{5, 1000}});
    if (pk[18] == 1) add(o, {{2, 10}, {3, 3}, {4, 3}});
    if (pk[20] == 1) add(o, {{0, 100}});
    if (pk[22] == 1) add(o, {{3, 1000}});
    if (pk[23] == 1) add(o, {{4, 100}});
    if (pk[24] == 1) add(o, {{0, 100}});
    if (pk[28] == 1) add(o, {{1, 100}});
    if (pk[29] == 1) add(o, {{1, 13}, {2, 10}}), add(t, {{3, 100}});
    if (pk[30] == 1) add(o, {{2, 10}});
    if (d == 3) add(o, {{2, 3}, {3, 3}, {4, 3}});
    if (d == 4) add(o, {{2, 10}, {3, 10}, {4, 10}});
    if (p.Personality == 0) add(t, {{2, 3}});
    // The draw is made for human players too, which keeps the random sequence independent of who
    // is human; their objective of 100 is left alone.
    const std::uint8_t objective = weightedIndex(g, o);
    if (p.Objective != kHuman) p.Objective = objective;
    p.ShipTheme = weightedIndex(g, sh);
    p.SpecialTheme = weightedIndex(g, t);
  }
}

// Names the home star of the first player of each race; a later player of the same race leaves the
// star's name as it is. HomePlanet must already be set.
Result<void> assignHomeStarNames(Game& g) {
  State& s = *g.state;
  std::array<bool, 14> named{};
  for (int i = 0; i < s.NumPlayers; ++i) {
    const Player& p = player(g, i);
    const int r = p.Race;
    if (r >= kRaces) {
      logOnce(g, fmt::format("Assign_Home_Star_Names_: race {} has no home star name", r));
      continue;
    }
    if (named[static_cast<std::size_t>(r)]) continue;
    named[static_cast<std::size_t>(r)] = true;
    auto name = recordText(g, kHomeStarArchive, r);
    if (!name) return fail(name.error());
    Star* st = s.starAt(s.planet(p.HomePlanet).Star);
    if (st) copyName(st->Name, *name);
  }
  return {};
}

// Resets what each empire holds about each other one, itself included, then sets the bias between
// humans and computers. Race and Personality must be final before it runs.
void initDiplomaticRelations(Game& g) {
  State& s = *g.state;
  const int n = s.NumPlayers;
  for (int i = 0; i < n; ++i) {
    Player& a = player(g, i);
    for (int j = 0; j < n; ++j) {
      const auto k = static_cast<std::size_t>(j);
      Player& b = player(g, j);
      // A row is 28 bytes, one int16 for each of 14 races: race 2 towards race 5 reads offset 56 +
      // 10 = 66.
      const std::uint32_t at = kRelations + 28 * static_cast<std::uint32_t>(a.Race) +
                               2 * static_cast<std::uint32_t>(b.Race);
      // Only the low byte of the int16 is read, then taken as signed, so a stored -20 is read as
      // 0xEC and comes out as -20.
      const auto rel = static_cast<std::int8_t>(g.exe->u8(at));
      a.Relations[k] = a.BaseRelations[k] = rel;
      a.SneakStar[k] = -1;
      a.DelayedOrder[k] = -1;
      a.Diplo7F6[k] = 255;
      a.Diplo7E4[k] = 255;
      a.TreatyStatus[k] = a.TradeTreaty[k] = a.ResearchTreaty[k] = a.WarDeclared[k] = 0;
      a.MessageParam[k] = 0;
      a.MessageThisTurn[k] = 0;
      a.Diplo66F[k] = a.Diplo67F[k] = 0;
      for (auto& m : a.Modifiers) m[k] = 0;
      a.Diplo6CF[k] = 0;
      a.Diplo6D7[k] = 0;
      a.DemandState[k] = 0;
      a.Diplo7EE[k] = 0;
      a.ThreatTurn[k] = 0;
      a.Diplo7CC[k] = 0;
      a.Diplo7DC[k] = 0;
      a.TreatyTimer[k] = 0;
      a.Tribute[k] = 0;
      a.WarLosses[k] = a.WarLosses2[k] = 0;
      a.Diplo70F[k] = a.TurnsAtWar[k] = a.Diplo727[k] = a.PrevTreatyStatus[k] = 0;
      a.MessageFlags[k] = 0;
      for (auto& t : a.TurnScratch) t[k] = 0;
      a.Demand[k] = 0;
      a.AllianceCall[k] = 0;
      a.Diplo816 = 0;
      a.LastProposalTurn[k] = 0;
      b.LastProposalTurn[static_cast<std::size_t>(i)] = 0;
    }
  }
  for (int i = 0; i < n; ++i) {
    Player& p = player(g, i);
    p.CouncilVote = -1;
    p.AIWarTarget = -1;
    p.Diplo7C9[0] = 0;
    p.Diplo7C9[2] = 255;
    p.LuckyCounter = 0;
  }
  // Visits each pair once. Two humans or two computers are skipped and get no bias here.
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const bool hi = player(g, i).Objective == kHuman, hj = player(g, j).Objective == kHuman;
      if (hi == hj) continue;
      const int computer = hi ? j : i, human = hi ? i : j;
      int bias = 0;
      // The computer's personality alone sets the bias, from -3 for personality 0 to 5 for
      // personality 5; those not listed give 0. The same number is stored on both sides.
      switch (player(g, computer).Personality) {
        case 0:
          bias = -3;
          break;
        case 1:
          bias = -2;
          break;
        case 4:
          bias = 2;
          break;
        case 5:
          bias = 5;
          break;
        default:
          break;
      }
      player(g, computer).HumanBias[static_cast<std::size_t>(human)] =
          static_cast<std::int16_t>(bias);
      player(g, human).HumanBias[static_cast<std::size_t>(computer)] =
          static_cast<std::int16_t>(bias);
    }
  }
  s.CouncilFlag = 0;
  s.CouncilWinner = -1;
  s.NextCouncilTurn = 25;
}

// Sets up all players in two passes: first race, picks, colour and names of the computer players,
// then the values everyone needs. Human players must already have Objective 100 and their picks,
// and home planets must be chosen. An error returns at once and leaves the players handled so far
// changed.
Result<void> initPlayers(Game& g) {
  State& s = *g.state;
  // All race records are read up front, so an archive that cannot be read fails before any player
  // is changed or any number is drawn.
  std::array<Bytes, kRaces> records;
  for (int r = 0; r < kRaces; ++r) {
    auto rec = raceSpecialsRecord(g, r);
    if (!rec) return fail(rec.error());
    records[static_cast<std::size_t>(r)] = std::move(*rec);
  }
  for (int i = 0; i < s.NumPlayers; ++i) {
    Player& p = player(g, i);
    if (p.Objective == kHuman) {
      // Human picks are kept as they are, and the base set starts as a copy of them.
      p.BasePicks = p.Picks;
      continue;
    }
    // Looks only at players before i, because later computer players have no race or colour drawn
    // yet.
    auto taken = [&](auto field, int v) {
      for (int j = 0; j < i; ++j)
        if (player(g, j).*field == v) return true;
      return false;
    };
    int r = 0;
    // Draws again until the race is free, so there must be more races than players before this
    // one.
    do r = genDraw(g, kRaces) - 1;
    while (taken(&Player::Race, r));
    p.Race = static_cast<std::uint8_t>(r);
    auto raceName = eStringAt(g, kRaceNames + 4 * static_cast<std::uint32_t>(r));
    if (!raceName) return fail(raceName.error());
    copyName(p.RaceName, *raceName);
    const Bytes& rec = records[static_cast<std::size_t>(r)];
    for (std::size_t k = 0; k < kPicks; ++k)
      p.Picks[k] = p.BasePicks[k] = static_cast<std::int8_t>(rec[k]);
    // The difficulty changes must come before the conversion below. They write raw levels, and
    // picks 1 to 9 need raceLevelValue to turn these into the values used elsewhere.
    raceCustomization(g, i);
    for (int k = 1; k <= 9; ++k) {
      const auto at = static_cast<std::size_t>(k);
      p.Picks[at] = raceLevelValue(g, k, p.Picks[at]);
      p.BasePicks[at] = raceLevelValue(g, k, p.BasePicks[at]);
    }
    // One draw, then steps to the next free colour, wrapping at 8: a draw of 7 with 7 and 0 taken
    // ends at 1. With eight colours taken it would never end.
    int c = genDraw(g, 8) - 1;
    while (taken(&Player::Color, c)) c = (c + 1) % 8;
    p.Color = static_cast<std::uint8_t>(c);
    const int k = genDraw(g, 8) - 1;
    // Each race has eight names in a row, so race 3 with k = 2 reads record 26.
    auto emperor = recordText(g, kEmperorArchive, r * 8 + k);
    if (!emperor) return fail(emperor.error());
    copyName(p.EmperorName, *emperor);
  }
  // Runs once all picks are converted, and before the relations, which use the personalities.
  initNPCPersonalities(g);
  for (int i = 0; i < s.NumPlayers; ++i) {
    Player& p = player(g, i);
    p.OfficerForHire = -1;
    p.StagingStar = -1;
    p.Contact[static_cast<std::size_t>(i)] = 1;
    p.TurnDone = 0;
    p.BC = 50;
    p.Spies[static_cast<std::size_t>(i)] = 0;
    p.InfoButtons = 79;
    p.Ignoring = 0;
    p.FreightersTotal = 0;
    for (int j = 0; j < s.NumPlayers; ++j)
      p.Stardates[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(s.Stardate);
    initPlayerTech(g, i);
    initShipDesigns(g, i);
    // The table holds one range every 10 bytes, so a result of 2 from bestShipFuel reads offset
    // 20.
    p.FuelRange = g.exe->i16(kFuelRanges + 10 * static_cast<std::uint32_t>(bestShipFuel(g, i)));
  }
  if (auto r = assignHomeStarNames(g); !r) return r;
  // Comes last because it reads the races and personalities set above.
  initDiplomaticRelations(g);
  return {};
}

}  // namespace starmantle::game
