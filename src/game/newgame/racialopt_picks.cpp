// The custom race's pick arithmetic and the two forms of a picks record.
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/newgame/race_select.h"
#include "game/newgame/racialopt.h"
#include "game/newgame/services.h"
#include "game/report/services.h"

namespace starmantle::game {

namespace {

// Offset in the executable image of one signed byte, the picks a player has before anything is
// chosen.
constexpr std::uint32_t kStartingPicks = 0x178513;

// The cost at index i; a selection outside its levels costs nothing.
int cost(std::span<const std::int8_t> costs, int i) {
  // This guards only the table's two ends. An index that strays into another attribute's entries
  // still returns a cost, so callers check the level first.
  return i >= 0 && static_cast<std::size_t>(i) < costs.size() ? costs[static_cast<std::size_t>(i)]
                                                              : 0;
}
int cost(const raceOptState& o, int i) { return cost(o.costs, i); }

}  // namespace

pickTally calculatePicks(int start, std::span<const std::int8_t> costs,
                         const std::array<std::int16_t, 10>& levels,
                         std::span<const std::int16_t, 22> flags) {
  int picks = start;
  int neg = 0;
  // A drawback has a negative cost, so taking it raises picks and also lowers neg: a cost of -4
  // turns 10 picks into 14 and neg 0 into -4.
  auto take = [&](int c) {
    picks -= c;
    if (c < 0) neg += c;
  };
  for (int a = 0; a < 9; ++a) {
    const int level = levels[static_cast<std::size_t>(a)];
    // Level 0 has no entry in the table. Attribute 2 at level 3 reads index 8; a level 4 would
    // read attribute 3's first entry, hence the range test here.
    if (level >= 1 && level <= 3) take(cost(costs, 3 * a + level - 1));
  }
  // Unlike an attribute's level, government 0 has an entry of its own, so the range starts at 0.
  if (levels[9] >= 0 && levels[9] <= 3) take(cost(costs, 27 + levels[9]));
  for (int k = 0; k < 22; ++k) {
    if (flags[static_cast<std::size_t>(k)] == 1) take(cost(costs, 31 + k));
  }
  return {static_cast<std::int16_t>(picks), static_cast<std::int16_t>(neg)};
}

void calculateRacePicks(Game& g) {
  raceOptState& o = raceSelect(g).opt;
  const pickTally t = calculatePicks(g.exe->i8(kStartingPicks), o.costs, o.button, o.toggle);
  o.negativePicks = t.negative;
  o.picks = t.left;
}

std::int16_t realAbilityCost(Game& g, int k) {
  const raceOptState& o = raceSelect(g).opt;
  auto on = [&o](int j) { return o.toggle[static_cast<std::size_t>(j)] == 1; };
  const int c = cost(o, 31 + k);
  // Switching off an ability that is on gives back its cost, so a drawback that is on costs picks
  // to remove.
  int r = on(k) ? -c : c;
  if (k == 5 && on(6)) {
    r -= cost(o, 37);
  } else if (k == 6 && on(5)) {
    r -= cost(o, 36);
  } else if (k == 0 && on(1)) {
    r -= cost(o, 32);
  } else if (k == 1 && on(0)) {
    r -= cost(o, 31);
  } else if (k == 9) {
    // Ability 9 excludes both ability 8 and any level of attribute 1, so both may be given back.
    // With costs -6, 5 and -3 the result is -6 - 5 + 3 = -8.
    if (on(8)) r -= cost(o, 39);
    const int level = o.button[1];
    if (level >= 1 && level <= 3) r -= cost(o, 3 + level - 1);
  } else if (k == 8 && on(9)) {
    r -= cost(o, 40);
  } else if (k == 10 && on(11)) {
    r -= cost(o, 42);
  } else if (k == 11 && on(10)) {
    r -= cost(o, 41);
  } else if (k == 13 && on(12)) {
    r -= cost(o, 43);
  } else if (k == 12 && on(13)) {
    r -= cost(o, 44);
  }
  return static_cast<std::int16_t>(r);
}

void convertPlayerToFlags(Game& g, std::span<const std::int8_t, 31> picks) {
  raceOptState& o = raceSelect(g).opt;
  // Codes come in pairs, so 4 and 5 both give government 2, and convertFlagsToPlayer writes 4 for
  // either.
  o.button[9] = static_cast<std::int16_t>(picks[0] / 2);
  for (std::size_t a = 0; a < 9; ++a) o.button[a] = picks[1 + a];
  for (std::size_t k = 0; k < 5; ++k) o.toggle[k] = picks[10 + k];
  // Byte 15 holds two exclusive abilities, 1 for ability 5 and -1 for ability 6. That is why later
  // abilities sit at 9 + k instead of 10 + k.
  o.toggle[5] = picks[15] == -1 ? 0 : picks[15];
  o.toggle[6] = picks[15] == -1 ? 1 : 0;
  for (std::size_t k = 7; k < 22; ++k) o.toggle[k] = picks[9 + k];
}

void convertFlagsToPlayer(Game& g, std::span<std::int8_t, 31> picks) {
  const raceOptState& o = raceSelect(g).opt;
  picks[0] = static_cast<std::int8_t>(2 * o.button[9]);
  for (int a = 0; a < 9; ++a)
    picks[static_cast<std::size_t>(1 + a)] =
        raceLevelValue(g, 1 + a, o.button[static_cast<std::size_t>(a)]);
  for (std::size_t k = 0; k < 5; ++k) picks[10 + k] = static_cast<std::int8_t>(o.toggle[k]);
  // Should both toggles be 1, ability 5 wins.
  picks[15] = o.toggle[5] == 1 ? 1 : o.toggle[6] == 1 ? -1 : 0;
  for (std::size_t k = 7; k < 22; ++k) picks[9 + k] = static_cast<std::int8_t>(o.toggle[k]);
}

// The record must be in value form: a second pass would look up the levels as if they were values.
// A short record is converted as far as it goes.
void convertCustomRaceFlags(Game& g, std::span<std::int8_t> record) {
  for (int a = 0; a < 9 && static_cast<std::size_t>(a + 1) < record.size(); ++a) {
    std::int8_t& v = record[static_cast<std::size_t>(a + 1)];
    std::int8_t level = 0;
    for (int l = 1; l <= 3 && level == 0; ++l) {
      if (v == raceLevelValue(g, 1 + a, l)) level = static_cast<std::int8_t>(l);
    }
    v = level;
  }
}

}  // namespace starmantle::game
