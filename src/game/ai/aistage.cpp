// Where each computer empire gathers its defence (stage points), how much
// a ship lags its owner's technology (refit desirability), and the
// surrender of a star's colonies from one empire to another.
#include "game/ai/analysis.h"
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/design/services.h"
#include "game/galaxy/moveorders.h"

namespace starmantle::game {
namespace {

bool colonyStar(const Star& st, int p) { return (st.ColonyOwners >> p & 1) != 0; }

}  // namespace

// Stars with a stage weight are picked greedily, each pick ruling out its neighbours, and the
// first pick becomes StagingStar. When no star has a weight, a single own colony star is looked
// for by three tests in turn, and the first test that finds one settles it. The weights, values,
// ranges and turns must already be in the arena.
void computeDefensiveStagePoints(Game& g, int a) {
  State& s = *g.state;
  if (a < 0 || a >= kMaxPlayers) return;
  Player& pl = s.Players[static_cast<std::size_t>(a)];
  if (pl.Eliminated) return;
  aiArena& ai = arena(g);
  const int n = nStars(s);
  const auto bit = static_cast<std::uint8_t>(1u << a);
  for (int k = 0; k < n; ++k)
    s.Stars[static_cast<std::size_t>(k)].AIStagePoint &= static_cast<std::uint8_t>(~bit);
  pl.StagingStar = -1;
  const auto weight = [&](int k) { return aiArena::at(stageWeights) + k * 32 + a * 4; };
  const auto value = [&](int k) { return ai.u32(aiArena::at(stageValues) + k * 32 + a * 4); };
  // The stars still in the running, from the last to the first: weighed
  // above 0, neither chosen nor knocked out by a choice less than 2 turns
  // away. Each pass takes the heaviest, the last star among equals.
  std::array<std::uint32_t, kMaxStars> w{};
  std::array<std::uint8_t, kMaxStars> open{};
  int nOpen = 0;
  for (int k = n - 1; k >= 0; --k) {
    w[static_cast<std::size_t>(k)] = ai.u32(weight(k));
    if (w[static_cast<std::size_t>(k)] != 0)
      open[static_cast<std::size_t>(nOpen++)] = static_cast<std::uint8_t>(k);
  }
  const bool chosen = nOpen > 0;
  for (int pass = 0; nOpen > 0; ++pass) {
    int best = open[0];
    for (int i = 1; i < nOpen; ++i) {
      const int k = open[static_cast<std::size_t>(i)];
      if (w[static_cast<std::size_t>(k)] > w[static_cast<std::size_t>(best)]) best = k;
    }
    s.Stars[static_cast<std::size_t>(best)].AIStagePoint |= bit;
    if (pass == 0) pl.StagingStar = static_cast<std::int8_t>(best);
    // 576 bytes a star of departure, 8 a destination and one an empire: from star 2 to star 5 for
    // empire 1 is 1152 + 40 + 1 = 1193.
    const std::int64_t turnsFrom = aiArena::at(starTurns) + best * 576 + a;
    int kept = 0;
    for (int i = 0; i < nOpen; ++i) {
      const int k = open[static_cast<std::size_t>(i)];
      if (k == best) continue;
      if (ai.u8(turnsFrom + k * 8) < 2) {
        ai.setU32(weight(k), 0);
        continue;
      }
      open[static_cast<std::size_t>(kept++)] = static_cast<std::uint8_t>(k);
    }
    nOpen = kept;
  }
  if (chosen) return;

  // The own colony stars of some worth that another empire reaches, from
  // the last to the first: only they may win a test of the fuel ranges.
  std::array<std::uint8_t, kMaxStars> reached{};
  int nReached = 0;
  for (int k = n - 1; k >= 0; --k) {
    const unsigned others = ai.u8(aiArena::at(rangeMask) + k) & ~bit & 0xFFu;
    if (colonyStar(s.Stars[static_cast<std::size_t>(k)], a) && others != 0 && value(k) != 0)
      reached[static_cast<std::size_t>(nReached++)] = static_cast<std::uint8_t>(k);
  }
  int best = -1;
  std::uint32_t most = 0;
  // The range grows by 3 from the drive speed until a star is found: speed 2 tries 2, 5 and so on
  // up to 47. A speed of 50 or more still gets one try, because the limit is checked after it.
  for (int d = pl.FTLSpeed; best < 0 && nReached > 0;) {
    for (int i = 0; i < nReached; ++i) {
      const int k = reached[static_cast<std::size_t>(i)];
      if (value(k) <= most) continue;
      for (int l = nPlayers(s) - 1; l >= 0; --l) {
        if (l != a && ai.inRange(k, l) && starInRangeOfPlayer(s, k, l, d)) {
          best = k, most = value(k);
          break;
        }
      }
    }
    d += 3;
    if (d >= 50) break;
  }
  if (best < 0) {
    // The stars with another empire's colony, from the first to the last.
    std::array<std::uint8_t, kMaxStars> foreign{};
    int nForeign = 0;
    for (int l = 0; l < n; ++l) {
      if ((s.Stars[static_cast<std::size_t>(l)].ColonyOwners & ~bit) != 0)
        foreign[static_cast<std::size_t>(nForeign++)] = static_cast<std::uint8_t>(l);
    }
    for (int k = n - 1; k >= 0 && nForeign > 0; --k) {
      if (!colonyStar(s.Stars[static_cast<std::size_t>(k)], a) || value(k) <= most) continue;
      for (int i = 0; i < nForeign; ++i) {
        if (starParsecs(g, k, foreign[static_cast<std::size_t>(i)]) <= pl.FuelRange) {
          best = k, most = value(k);
          break;
        }
      }
    }
  }
  if (best < 0) {
    // With >= even a star worth 0 can win, so an empire with a colony star ends up with a staging
    // star. Among equals the first star wins here, not the last as above.
    for (int k = n - 1; k >= 0; --k) {
      if (colonyStar(s.Stars[static_cast<std::size_t>(k)], a) && value(k) >= most)
        best = k, most = value(k);
    }
  }
  if (best < 0) return;
  pl.StagingStar = static_cast<std::int8_t>(best);
  s.Stars[static_cast<std::size_t>(best)].AIStagePoint |= bit;
}

// Adds up how far the design trails the levels kept for its owner, each kind of part with its own
// factor. Shield 1 against 3 gives 20 and computer 2 against 3 gives 7, so 27; a part ahead of its
// level takes nothing off. A design without beams, or without weapons of kinds 1 and 2, adds
// nothing for them.
std::uint32_t refitLag(Game& g, int owner, const save::Design& d) {
  const aiArena& ai = arena(g);
  const auto T = [&](int k) {
    return static_cast<int>(ai.u8(aiArena::at(techInfo) + owner * 21 + k));
  };
  std::uint32_t v = 0;
  if (d.Shield < T(0)) v += static_cast<std::uint32_t>(10 * (T(0) - d.Shield));
  if (d.Computer < T(4)) v += static_cast<std::uint32_t>(7 * (T(4) - d.Computer));
  if (d.Armor < T(2)) v += static_cast<std::uint32_t>(5 * (T(2) - d.Armor));
  int beams = 0;
  int others = 0;
  for (const save::WeaponSlot& slot : d.Weapons) {
    if (!fittedWeapon(g, slot.Weapon)) continue;
    const int k = wpnU8(g, slot.Weapon, 12);
    const int tv = techValueOfWeapon(g, slot.Weapon);
    if (k == 0) beams = std::max(beams, tv);
    if (k == 1 || k == 2) others = std::max(others, tv);
  }
  if (beams != 0 && beams < T(12)) v += static_cast<std::uint32_t>(8 * (T(12) - beams));
  if (others != 0 && others < T(14)) v += static_cast<std::uint32_t>(6 * (T(14) - others));
  return v;
}

// A design equal to the builder's present one of the same size gets 0 however large the lag, since
// a refit to it would change nothing. Builder has to be a valid empire, which refitDesirability
// checks first.
std::uint32_t refitOfLag(const State& s, const save::Design& d, std::uint32_t lag) {
  if (lag != 0 && d.Size < 5 && d == s.Players[static_cast<std::size_t>(d.Builder)].Designs[d.Size])
    return 0;
  return lag;
}

std::uint32_t refitDesirability(Game& g, int ship) {
  const State& s = *g.state;
  const Ship& sh = s.ship(ship);
  const int b = sh.Owner;
  if (b < 0 || b >= kMaxPlayers || sh.Design.Builder != b) return 0;
  return refitOfLag(s, sh.Design, refitLag(g, b, sh.Design));
}

// The home star stays, a star already given up by p can't be given again, and one that q gave to p
// can't go back, which would close a loop in SurrenderTo. p must also keep a colony at some other
// star.
bool maySurrenderStar(State& s, int star, int p, int q) {
  if (star < 0 || star >= kMaxStars || p < 0 || p >= kMaxPlayers || q < 0 || q >= kMaxPlayers)
    return false;
  const Player& giver = s.Players[static_cast<std::size_t>(p)];
  if (giver.HomePlanet >= 0 && s.planet(giver.HomePlanet).Star == star) return false;
  const Star& st = s.Stars[static_cast<std::size_t>(star)];
  if (st.SurrenderTo[static_cast<std::size_t>(q)] == p ||
      st.SurrenderTo[static_cast<std::size_t>(p)] != -1)
    return false;
  if (!starInRangeOfPlayer(s, star, q, s.Players[static_cast<std::size_t>(q)].FuelRange))
    return false;
  for (int k = 0; k < nStars(s); ++k) {
    if (k != star && colonyStar(s.Stars[static_cast<std::size_t>(k)], p)) return true;
  }
  return false;
}

// Entries are kept one step long, so that a look-up needs no chain. Say empire 1 had given to 2,
// and 2 now gives to 3: entries 2 and 1 both become 3. If 3 had already given to 4, both end at 4.
// Ask maySurrenderStar first, as it rules out a q whose own entry is p.
void surrenderStar(State& s, int star, int p, int q) {
  if (star < 0 || star >= kMaxStars || p < 0 || p >= kMaxPlayers || q < 0 || q >= kMaxPlayers)
    return;
  auto& to = s.Stars[static_cast<std::size_t>(star)].SurrenderTo;
  to[static_cast<std::size_t>(p)] = static_cast<std::int8_t>(q);
  for (auto& t : to) {
    if (t == p) t = static_cast<std::int8_t>(q);
  }
  const std::int8_t end = to[static_cast<std::size_t>(q)];
  if (end == -1) return;
  for (auto& t : to) {
    if (t == q) t = end;
  }
}

}  // namespace starmantle::game
