// The analysis's fast builders against the straightforward forms they
// replace, kept here: the same tables, the same travel cache and the same
// strengths on busy galaxies of several kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <tuple>
#include <vector>

#include "clib/qsort.h"
#include "game/ai/analysis.h"
#include "game/ai/economy.h"
#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/design/services.h"
#include "game/design/ship_bonuses.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/shipstats.h"
#include "game/turn/empire_economy.h"
#include "game/turn/rules_common.h"
#include "game/turn/services.h"
#include "game/turn/turn_buildings.h"
#include "testkit/game/busy_galaxy.h"

namespace starmantle::game {
namespace {

// The strength of a ship against a target's shield in one piece.
std::uint32_t plainStrengthVsShield(Game& g, int ship, int target, int shield) {
  Ship* sh = g.state->shipAt(ship);
  if (sh == nullptr) return 0;
  const int o = sh->Owner;
  const bool strategic = g.settings.Data[216] != 0;
  std::int16_t a;
  if (strategic) {
    a = g.exe->i16(0x17FE00 + 22u * static_cast<unsigned>(bestComputer(g, o)));
    if (o >= 0 && o < 8) a = static_cast<std::int16_t>(a + g.state->player(o).Picks[7]);
    updateStrategicShip(g, ship);
  } else {
    a = getShipCombatBonuses(g, ship).attack;
  }
  a = static_cast<std::int16_t>(a - baseGenericDcv(g, target));
  std::uint32_t f = 0;
  for (const save::WeaponSlot& slot : sh->Design.Weapons) {
    int w = slot.Weapon;
    if (!fittedWeapon(g, w)) continue;
    const int n = slot.Working;
    std::uint32_t m;
    if ((slot.Mods & 0x40) != 0 || w == 13 || w == 34) {
      m = static_cast<std::uint32_t>(wpnI16(g, w, 22) * n);
    } else {
      int multiple = n;
      if (w == 31) {
        w = bestPointDefenseWeapon(g, o), multiple = 3 * n;
      } else if (w == 29 || w == 30) {
        static constexpr int kBombs[] = {3};
        w = o > 7 ? 24 : bestWeapon(g, o, 21, kBombs), multiple = 3 * n;
      } else if (w == 28) {
        w = 27, multiple = 3 * n;
      } else if (w == 36) {
        multiple = 3 * n;
      }
      int d = wpnI16(g, w, 22);
      if (slot.Mods & 2)
        d += (50 * d + 50) / 100;
      else if (slot.Mods & 4)
        d = (50 * d + 50) / 100;
      m = static_cast<std::uint32_t>(std::max(d - shield, 0) * multiple);
    }
    if (m != 0) {
      switch (wpnU8(g, w, 12)) {
        case 0:
          m = m *
              static_cast<std::uint32_t>(
                  std::clamp<int>(static_cast<std::int16_t>(a + (slot.Mods ? 75 : 50)), 10, 100)) /
              100;
          break;
        case 1:
          m = slot.Ammo == 2 ? m * 3 / 4 : m;
          break;
        case 2:
          m = m * 3 / 4;
          break;
        case 3:
          m = 0;
          break;
        default:
          break;
      }
    }
    f += modifiedWeaponStrength(g, static_cast<std::uint16_t>(m), slot.Mods);
  }
  const auto k = static_cast<std::int16_t>(bestShipShield(g, o) - sh->Design.Shield);
  const std::uint32_t factor = k < 0 ? static_cast<std::uint32_t>(std::max(100 + 10 * k, 10)) : 100;
  const std::uint32_t s = f * factor / 100;
  if (strategic) return std::min(s, 64000u);
  const auto h =
      static_cast<std::int16_t>(maxShipHits(g, ship) - sh->StructureDamage - sh->ArmorDamage);
  const int h2 = h <= 100 ? h + (100 - h) / 10 : (h - 100) / 4 + 100;
  const std::uint32_t t = s * static_cast<std::uint32_t>(h2) / 100;
  if (s == 0) return 0;
  if (t <= 1) return 1;
  return std::min(t, 64000u);
}

int starAt(const State& s, const Ship& sh) {
  for (int i = 0; i < nStars(s); ++i) {
    if (s.Stars[static_cast<std::size_t>(i)].X == sh.X &&
        s.Stars[static_cast<std::size_t>(i)].Y == sh.Y)
      return i;
  }
  return -1;
}

// Table 7's entry worked out by reading and writing the block as it goes.
int plainStopOver(Game& g, int p, int a, int b, int* first, bool any) {
  aiArena& ai = arena(g);
  const State& s = *g.state;
  const std::int64_t e = aiArena::at(viaTurns) + a * 2304 + b * 32 + p * 4;
  const auto turns6 = [&](int from, int to) {
    return ai.u8(aiArena::at(starTurns) + from * 576 + to * 8 + p);
  };
  const auto star = [&](int i) {
    return i >= 0 && i < kMaxStars ? s.Stars[static_cast<std::size_t>(i)] : Star{};
  };
  if (ai.u8(e + 1) == 255) {
    const Player& pl = s.player(p);
    if (pl.FTLSpeed != 0 && !appKnown(pl, 99) && !appKnown(pl, 170) && star(a).WormholeTo == -1 &&
        star(b).WormholeTo == -1) {
      const int o = turns6(a, b);
      if (o < 255) {
        const int t = (parsecsBetweenStars(g, a, b) + pl.FTLSpeed - 1) / pl.FTLSpeed;
        if (t >= o) {
          if (ai.inRange(b, p)) {
            ai.setU8(e, static_cast<std::uint32_t>(t));
            ai.setU8(e + 1, static_cast<std::uint32_t>(b));
          } else {
            ai.setU8(e + 1, 72);
          }
          ai.setU8(e + 2, static_cast<std::uint32_t>(t));
          ai.setU8(e + 3, static_cast<std::uint32_t>(b));
        }
      }
    }
    const bool search = ai.u8(e + 1) == 255;
    for (int i = nStars(s) - 1; search && i >= 0 && ai.u8(e) >= 2; --i) {
      if (!ai.inExtendedRange(i, p)) continue;
      if (i != b) {
        const Star& si = s.Stars[static_cast<std::size_t>(i)];
        if (si.SpectralClass == 6 || si.Special == 9) continue;
        if ((si.ColonyOwners >> p & 1) == 0 && (si.ColonyOwners & ~(1u << p) & 0xFF) != 0) continue;
      }
      const int u = turns6(a, i);
      const int w = turns6(i, b);
      const int via = i == a ? b : i;
      if (ai.inRange(i, p) && u + w < ai.u8(e)) {
        ai.setU8(e, static_cast<std::uint32_t>(u + w));
        ai.setU8(e + 1, static_cast<std::uint32_t>(via));
      }
      if (u + w < ai.u8(e + 2)) {
        ai.setU8(e + 2, static_cast<std::uint32_t>(u + w));
        ai.setU8(e + 3, static_cast<std::uint32_t>(via));
      }
    }
    if (ai.u8(e + 1) == 255) ai.setU8(e + 1, 72);
    if (ai.u8(e + 3) == 255) ai.setU8(e + 3, 72);
  }
  if (first != nullptr) {
    const int f = ai.u8(e + (any ? 3 : 1));
    *first = f > 71 ? -1 : f;
  }
  return ai.u8(e + (any ? 2 : 0));
}

// Table 7's answers from every third star, as the analysis asks them with
// its answers kept or searched plainly: at
// (((p * 24 + x / 3) * 72 + y) * 2 + any) * 2 the turns, then the first star.
std::vector<int> stopOverAnswers(Game& g, bool kept) {
  if (kept) keepStopOvers(g);
  std::vector<int> got;
  for (int p = 0; p < kMaxPlayers; ++p) {
    for (int x = 0; x < kMaxStars; x += 3) {
      for (int y = 0; y < kMaxStars; ++y) {
        for (const bool any : {false, true}) {
          int first = 0;
          got.push_back(kept ? playerNTurnsFromStarToStarWithIntermediate(g, p, x, y, &first, any)
                             : plainStopOver(g, p, x, y, &first, any));
          got.push_back(first);
        }
      }
    }
  }
  if (kept) dropStopOvers(g);
  return got;
}

void plainPossibleShipStrengths(Game& g) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  ai.clear(possibleStrengths);
  for (int i = ai.nAllShips - 1; i >= 0; --i) {
    const int ship = ai.u16(aiArena::at(allShips) + 2 * i);
    const Ship& sh = s.ship(ship);
    const int owner = sh.Owner;
    int place = sh.Location;
    int eta = 0;
    if (sh.Location >= s.NumStars) {
      if (sh.Location >= 1000)
        place = starAt(s, sh);
      else
        place = sh.Location - 500, eta = sh.ETA;
    }
    if (place < 0 || place >= nStars(s) || owner < 0 || owner >= kMaxPlayers) continue;
    const auto src =
        aiArena::at(s.Stars[static_cast<std::size_t>(place)].InNebula != 0 ? shipNebulaStrengths
                                                                           : shipStrengths);
    const bool any = (sh.Design.Specials[1] >> 3 & 1) != 0;
    for (int p = nPlayers(s) - 1; p >= 0; --p) {
      if (p == owner) continue;
      const std::uint32_t v = ai.u16(src + ship * 16 + p * 2);
      for (int t = nStars(s) - 1; t >= 0; --t) {
        if (!ai.inExtendedRange(t, p) && t != place) continue;
        const int n = plainStopOver(g, owner, place, t, nullptr, any);
        for (int r = eta + n; r <= 9; ++r) {
          const std::int64_t at =
              aiArena::at(possibleStrengths) + t * 2560 + owner * 320 + p * 40 + r * 4;
          ai.setU32(at, ai.u32(at) + v);
        }
      }
    }
  }
}

// The stage weights asking every planet's star on its own.
void plainStageWeights(Game& g) {
  const State& s = *g.state;
  aiArena& ai = arena(g);
  const auto t3 = aiArena::at(colonyPlanetValues);
  ai.clear(colonyPlanetValues);
  for (int p = nPlanets(s) - 1; p >= 0; --p) {
    const Planet& pl = s.Planets[static_cast<std::size_t>(p)];
    if (pl.Colony == -1) continue;
    const int o = s.colony(pl.Colony).Owner;
    if (o < 0 || o >= kMaxPlayers) continue;
    ai.setU16(t3 + p * 16 + o * 2,
              ai.basePlanetValues[static_cast<std::size_t>(o)][static_cast<std::size_t>(p)]);
  }
  ai.clear(stageWeights);
  ai.clear(stageValues);
  const int np = nPlayers(s);
  std::array<std::array<bool, kMaxPlayers>, kMaxPlayers> threat{};
  for (int i = np - 1; i >= 0; --i) {
    bool atWar = false;
    for (int j = np - 1; j >= 0; --j) {
      threat[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
          isHuman(s.Players[static_cast<std::size_t>(j)]);
      const int t =
          s.Players[static_cast<std::size_t>(i)].TreatyStatus[static_cast<std::size_t>(j)];
      atWar = atWar || (t >= 4 && t <= 6);
    }
    if (!atWar) threat[static_cast<std::size_t>(i)].fill(true);
    threat[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = false;
  }
  const auto starCount = [&](int p) {
    return static_cast<std::int16_t>(ai.u16(aiArena::at(playerInfo) + p * 58 + 6));
  };
  for (int st = nStars(s) - 1; st >= 0; --st) {
    const Star& star = s.Stars[static_cast<std::size_t>(st)];
    if (star.ColonyOwners == 0) continue;
    std::array<int, kMaxPlayers> kept;
    kept.fill(-1);
    std::array<std::int16_t, kMaxPlayers> keptValue{};
    for (int k = 4; k >= 0; --k) {
      const int q = star.Planets[static_cast<std::size_t>(k)];
      if (q < 0 || q >= kMaxPlanets || s.Planets[static_cast<std::size_t>(q)].Colony == -1)
        continue;
      const int o = s.colony(s.Planets[static_cast<std::size_t>(q)].Colony).Owner;
      if (o < 0 || o >= kMaxPlayers) continue;
      const int v = ai.u16(t3 + q * 16 + o * 2);
      if (keptValue[static_cast<std::size_t>(o)] < v) {
        kept[static_cast<std::size_t>(o)] = q;
        keptValue[static_cast<std::size_t>(o)] = static_cast<std::int16_t>(v);
      }
    }
    for (int l = np - 1; l >= 0; --l) {
      const int v = kept[static_cast<std::size_t>(l)];
      if (v < 0) continue;
      std::uint32_t S = 0;
      for (int m = np - 1; m >= 0; --m) {
        if (!threat[static_cast<std::size_t>(l)][static_cast<std::size_t>(m)]) continue;
        const int h = 5 * starCount(m) >= starCount(l) ? 8 : starCount(m) == 1 ? 1 : 4;
        for (int n = nStars(s) - 1; n >= 0; --n) {
          const std::uint32_t D =
              ai.u32(aiArena::at(possibleStrengths) + n * 2560 + m * 320 + l * 40);
          if (D == 0) continue;
          const int E = playerNTurnsFromStarToStarWithIntermediate(g, m, n, st, nullptr, true);
          if (E < h) S += D / static_cast<std::uint32_t>(E + 1);
        }
      }
      std::uint32_t W = 0;
      // Asked once per star: a second answer comes from table 7 unchanged.
      std::array<int, kMaxStars> turnsTo;
      turnsTo.fill(-1);
      for (int x = nPlanets(s) - 1; x >= 0; --x) {
        if (x == v) continue;
        const int k = s.Planets[static_cast<std::size_t>(x)].Star;
        int n;
        if (k >= kMaxStars) {
          n = playerNTurnsFromStarToStarWithIntermediate(g, l, st, k, nullptr, false);
        } else {
          int& known = turnsTo[static_cast<std::size_t>(k)];
          if (known < 0)
            known = playerNTurnsFromStarToStarWithIntermediate(g, l, st, k, nullptr, false);
          n = known;
        }
        if (n <= 2) W += ai.u16(t3 + x * 16 + l * 2);
      }
      const auto A = static_cast<std::uint32_t>(static_cast<std::int32_t>(W / 16) +
                                                keptValue[static_cast<std::size_t>(l)]);
      ai.setU32(aiArena::at(stageValues) + st * 32 + l * 4, A);
      ai.setU32(aiArena::at(stageWeights) + st * 32 + l * 4, ((S + 7) / 8) * ((A + 7) / 8));
    }
  }
}

// The range masks colony by colony, each star's distance worked out for
// each colony's owner.
void plainStarRanges(Game& g) {
  const State& s = *g.state;
  aiArena& ai = arena(g);
  ai.clear(rangeMask);
  ai.clear(extendedRangeMask);
  for (int c = nColonies(s) - 1; c >= 0; --c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Planet == -1 || col.Owner < 0 || col.Owner >= kMaxPlayers) continue;
    const Star& from = s.star(s.planet(col.Planet).Star);
    const std::int64_t fr = s.Players[static_cast<std::size_t>(col.Owner)].FuelRange;
    const std::int64_t half = fr * 90 / 2;
    for (int j = nStars(s) - 1; j >= 0; --j) {
      const Star& to = s.Stars[static_cast<std::size_t>(j)];
      const std::int64_t dx = static_cast<std::int16_t>(from.X - to.X);
      const std::int64_t dy = static_cast<std::int16_t>(from.Y - to.Y);
      const std::int64_t d = dx * dx + dy * dy;
      if ((from.BlackHoleBlocked[static_cast<std::size_t>(j / 8)] >> (j % 8) & 1) != 0) continue;
      const std::uint32_t bit = 1u << col.Owner;
      if (half * half >= d)
        ai.setU8(aiArena::at(extendedRangeMask) + j,
                 ai.u8(aiArena::at(extendedRangeMask) + j) | bit);
      if (fr * fr * 900 >= d)
        ai.setU8(aiArena::at(rangeMask) + j, ai.u8(aiArena::at(rangeMask) + j) | bit);
    }
  }
}

// Table 6 asked flight by flight.
void plainStarTurns(Game& g) {
  aiArena& ai = arena(g);
  ai.fill(starTurns, 255);
  for (int a = nStars(*g.state) - 1; a >= 0; --a) {
    for (int p = nPlayers(*g.state) - 1; p >= 0; --p) {
      if (!ai.inExtendedRange(a, p)) continue;
      for (int b = nStars(*g.state) - 1; b >= 0; --b) {
        if (ai.inExtendedRange(b, p))
          ai.setU8(aiArena::at(starTurns) + a * 576 + b * 8 + p,
                   static_cast<std::uint32_t>(playerNTurnsFromStarToStar(g, p, a, b)));
      }
    }
  }
}

// Table 13's counts of colonies in reach, star by star and colony by colony.
void plainStarPlayerRangeInfo(Game& g) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  const auto t13 = aiArena::at(starInfo);
  for (int i = nStars(s) - 1; i >= 0; --i) {
    for (int c = nColonies(s) - 1; c >= 0; --c) {
      const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
      const int b = col.Owner;
      if (b < 0 || b >= kMaxPlayers || col.Planet < 0) continue;
      if (starInRangeOfGivenStar(g, i, s.planet(col.Planet).Star,
                                 s.Players[static_cast<std::size_t>(b)].FuelRange)) {
        const auto at = t13 + i * 49 + 1 + 6 * b + 4;
        ai.setU8(at, ai.u8(at) + 1u);
      }
    }
    const playersInRange in = findPlayersInRange(g, i);
    const Star& st = s.Stars[static_cast<std::size_t>(i)];
    for (int j = nPlayers(s) - 1; j >= 0; --j) {
      if ((st.ColonyOwners >> j & 1) == 0) continue;
      for (int k = nPlayers(s) - 1; k >= 0; --k) {
        if (k == j || s.Players[static_cast<std::size_t>(k)].Eliminated) continue;
        int slot = -1;
        if (in.normal >> k & 1) {
          const int t =
              s.Players[static_cast<std::size_t>(j)].TreatyStatus[static_cast<std::size_t>(k)];
          slot = t >= 1 && t <= 3 ? 0 : t == 0 ? 1 : t >= 4 && t <= 6 ? 2 : -1;
        } else if (in.extended >> k & 1) {
          slot = 3;
        }
        if (slot < 0) continue;
        const auto at = t13 + i * 49 + 1 + 6 * j + slot;
        ai.setU8(at, ai.u8(at) + 1u);
      }
    }
  }
}

// A colony's nearness worth to empire q summed star by star, each star's
// count of colonies in range read as it is reached.
std::uint16_t plainProximityWorth(Game& g, int colony, int q) {
  const State& s = *g.state;
  const Colony& col = s.colony(colony);
  const int o = col.Owner;
  if (g.settings.Data[212] == 0 || appKnown(s.player(o), 5)) return 0;
  const int star = s.planet(col.Planet).Star;
  const int R = s.player(o).FuelRange;
  const auto count = [&](int i) {
    const int c = arena(g).u8(aiArena::at(starInfo) + i * 49 + 1 + 6 * o + 4);
    return c == 0 ? 1 : c;
  };
  std::uint16_t sum = 0;
  int least = 0;
  for (int i = nStars(s) - 1; i >= 0; --i) {
    if (!starInRangeOfGivenStar(g, i, star, R)) continue;
    const Star& st = s.Stars[static_cast<std::size_t>(i)];
    if (q == o) {
      if (st.SpectralClass == 6) continue;
      const int worth = (st.ColonyOwners & ~(1u << o) & 0xFF) != 0 ? 120 : 80;
      sum = static_cast<std::uint16_t>(sum + worth / count(i));
    } else if ((st.ColonyOwners >> q & 1) != 0) {
      sum = static_cast<std::uint16_t>(sum + 100 / count(i));
      if (least == 0 || count(i) < least) least = count(i);
    }
  }
  if (q == o || sum == 0) return sum;
  return static_cast<std::uint16_t>(sum + 400 / least);
}

// Two games of one galaxy, made once per kind of galaxy and put back to
// the start for each test.
struct galaxyPair {
  std::unique_ptr<testkit::RulesGame> a, b;
  State start;
};

class FastAnalysis : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  // The games go with the suite, before the log's statics, and their
  // directories with them.
  static void TearDownTestSuite() { made.clear(); }
  void SetUp() override {
    galaxyPair& p = made[GetParam()];
    if (!p.a) {
      p.a = testkit::busyGalaxy(GetParam());
      p.b = testkit::busyGalaxy(GetParam());
      ASSERT_TRUE(p.a->ok() && p.b->ok()) << p.a->error();
      p.start = *p.a->game().state;
    }
    a = &p.a->game();
    b = &p.b->game();
    for (Game* g : {a, b}) {
      *g->state = p.start;
      computeAIData(*g);
    }
    ASSERT_EQ(a->ai->mem, b->ai->mem);
  }
  Game& A() { return *a; }
  Game& B() { return *b; }
  Game* a = nullptr;
  Game* b = nullptr;
  static inline std::map<std::uint32_t, galaxyPair> made;
};

TEST_P(FastAnalysis, StrengthsMatchTheOnePieceEstimate) {
  State& s = *A().state;
  for (int i = 0; i < nShips(s); ++i) {
    if (s.Ships[static_cast<std::size_t>(i)].Design.Type != 0) continue;
    for (int p = 0; p < kMaxPlayers; ++p) {
      for (int shield : {0, 3, static_cast<int>(bestShipShieldValue(A(), p))})
        ASSERT_EQ(shipStrengthVsShield(A(), i, p, shield), plainStrengthVsShield(B(), i, p, shield))
            << "ship " << i << " against " << p << " shield " << shield;
    }
  }
}

// Tables 0 and 1 hold each warship's strength against each other empire,
// in open space and in a nebula, as asked ship by ship; empires alike in
// defence share the work, which must not show.
TEST_P(FastAnalysis, ShipStrengthTablesMatchEstimatesAskedOneByOne) {
  State& s = *A().state;
  // Every empire as hard to hit as empire 0, their shields as they are but
  // empire 1's, which knows every application.
  for (Game* g : {&A(), &B()}) {
    for (auto& status : g->state->Players[1].AppStatus) status = 3;
  }
  const int defence = baseGenericDcv(A(), 0);
  for (int p = 1; p < nPlayers(s); ++p) {
    const int more = defence - baseGenericDcv(A(), p);
    for (Game* g : {&A(), &B()}) g->state->Players[static_cast<std::size_t>(p)].Picks[6] += more;
    ASSERT_EQ(baseGenericDcv(A(), p), defence);
  }
  computeAIData(A());
  std::set<int> shields;
  for (int p = 0; p < nPlayers(s); ++p) shields.insert(bestShipShieldValue(B(), p));
  EXPECT_GT(shields.size(), 1u) << "no empires alike in defence but not in shield";
  int pairs = 0;
  for (int i = 0; i < nShips(s); ++i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Status >= 3 || sh.Design.Type != 0) continue;
    if (sh.Location >= s.NumStars && sh.Status != 1 && sh.Status != 2) continue;
    bool bombsChecked = false;  // table 2, written where the ship has a target
    for (int p = 0; p < nPlayers(s); ++p) {
      if (p == sh.Owner || s.Players[static_cast<std::size_t>(p)].Eliminated) continue;
      for (int j = 0; j < 4 && !bombsChecked; ++j)
        ASSERT_EQ(A().ai->u16(aiArena::at(shipPlanetStrengths) + i * 8 + j * 2),
                  planetaryShieldStrengths(B(), i)[static_cast<std::size_t>(j)])
            << "ship " << i << " against planetary shield " << j;
      bombsChecked = true;
      const auto shield = static_cast<int>(bestShipShieldValue(B(), p));
      ASSERT_EQ(A().ai->u16(aiArena::at(shipStrengths) + i * 16 + p * 2),
                static_cast<std::uint16_t>(shipStrengthVsShield(B(), i, p, shield)))
          << "ship " << i << " against " << p;
      ASSERT_EQ(A().ai->u16(aiArena::at(shipNebulaStrengths) + i * 16 + p * 2),
                static_cast<std::uint16_t>(shipStrengthVsShield(B(), i, p, 0)))
          << "ship " << i << " against " << p << " in a nebula";
      ++pairs;
    }
  }
  EXPECT_GT(pairs, 0);
}

TEST_P(FastAnalysis, StopOversMatchTheSearchThroughTheBlock) {
  // In the bench galaxies a straight flight mostly settles the search
  // first; empires knowing application 99 always search the stop-overs.
  for (const bool searched : {false, true}) {
    for (const bool kept : {true, false}) {
      SCOPED_TRACE(kept ? "stop-overs kept" : "searched star by star");
      SCOPED_TRACE(searched ? "every empire searches" : "straight flights first");
      for (Game* g : {&A(), &B()}) {
        g->ai->fill(viaTurns, 255);
        if (searched) {
          for (auto& pl : g->state->Players) pl.AppStatus[99] = 3;
        }
      }
      if (kept) keepStopOvers(A());
      for (int p = 0; p < kMaxPlayers; ++p) {
        for (int x = 0; x < kMaxStars; x += 3) {
          for (int y = 0; y < kMaxStars; ++y) {
            int f1 = 0, f2 = 0;
            const bool any = (x + y) % 2 == 0;
            ASSERT_EQ(playerNTurnsFromStarToStarWithIntermediate(A(), p, x, y, &f1, any),
                      plainStopOver(B(), p, x, y, &f2, any))
                << p << " " << x << " " << y;
            ASSERT_EQ(f1, f2);
          }
        }
      }
      dropStopOvers(A());
      EXPECT_EQ(A().ai->mem, B().ai->mem);
    }
  }
}

TEST_P(FastAnalysis, ARowOfStopOversAnswersAsItsRequestsOneByOne) {
  // Two analyses in a row, the second one answering from what the first
  // kept; some entries already asked before each row, and rows with gaps.
  // Then every empire searching its stop-overs (no straight flight first),
  // anew and kept.
  for (const int round : {1, 2, 3, 4}) {
    SCOPED_TRACE(round % 2 == 1 ? "worked out" : "kept from the analysis before");
    SCOPED_TRACE(round <= 2 ? "straight flights first" : "every empire searches");
    for (Game* g : {&A(), &B()}) {
      if (round == 3) {
        for (auto& pl : g->state->Players) pl.AppStatus[99] = 3;
      }
      g->ai->fill(viaTurns, 255);
      keepStopOvers(*g);
      for (int y = 0; y < kMaxStars; y += 7)
        playerNTurnsFromStarToStarWithIntermediate(*g, *g->ai, y % kMaxPlayers, y, 71 - y, nullptr,
                                                   false);
    }
    for (int p = 0; p < kMaxPlayers; ++p) {
      for (int x = 0; x < kMaxStars; x += 5) {
        for (const bool any : {false, true}) {
          std::array<std::uint8_t, kMaxStars> want, row, one;
          for (int y = 0; y < kMaxStars; ++y)
            want[static_cast<std::size_t>(y)] = (x + y + p) % 3 != 0 ? 1 : 0;
          row.fill(200);
          one.fill(200);
          playerNTurnsRowWithIntermediate(A(), *A().ai, p, x, any, kMaxStars, want.data(),
                                          row.data());
          for (int y = 0; y < kMaxStars; ++y) {
            if (want[static_cast<std::size_t>(y)] != 0)
              one[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(
                  playerNTurnsFromStarToStarWithIntermediate(B(), *B().ai, p, x, y, nullptr, any));
          }
          ASSERT_EQ(row, one) << p << " from " << x << (any ? " any" : "");
        }
      }
    }
    dropStopOvers(A());
    dropStopOvers(B());
    EXPECT_EQ(A().ai->mem, B().ai->mem) << "table 7";
    ASSERT_TRUE(A().ai->starTurnsKept && A().ai->starTurnsKept->via);
    EXPECT_TRUE(A().ai->starTurnsKept->via->answers == B().ai->starTurnsKept->via->answers)
        << "the answers kept for the next analysis";
  }
}

TEST_P(FastAnalysis, ARowOfStopOversInASmallerGalaxyAnswersAsItsRequestsOneByOne) {
  // Rows asked over the galaxy's stars and over all 72, with the stars
  // counted in neither a whole word of 64 nor a block of 16.
  for (Game* g : {&A(), &B()}) {
    g->state->NumStars = 45;
    g->ai->fill(viaTurns, 255);
    fillStarTurns(*g);
    keepStopOvers(*g);
  }
  for (int p = 0; p < kMaxPlayers; ++p) {
    for (int x = 0; x < 45; x += 4) {
      for (const int stars : {45, kMaxStars}) {
        const bool any = (x + p) % 2 == 0;
        std::array<std::uint8_t, kMaxStars> want, row, one;
        for (int y = 0; y < kMaxStars; ++y)
          want[static_cast<std::size_t>(y)] = (x + y + p) % 4 != 0 ? 1 : 0;
        row.fill(200);
        one.fill(200);
        playerNTurnsRowWithIntermediate(A(), *A().ai, p, x, any, stars, want.data(), row.data());
        for (int y = 0; y < stars; ++y) {
          if (want[static_cast<std::size_t>(y)] != 0)
            one[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(
                playerNTurnsFromStarToStarWithIntermediate(B(), *B().ai, p, x, y, nullptr, any));
        }
        ASSERT_EQ(row, one) << p << " from " << x << " over " << stars;
      }
    }
  }
  dropStopOvers(A());
  dropStopOvers(B());
  EXPECT_EQ(A().ai->mem, B().ai->mem) << "table 7";
}

// The next tables fill table 7 again only where searches wrote it since:
// in rows asked at many stars and at few.
TEST_P(FastAnalysis, TableSevenIsFilledAgainWhereSearchesWroteIt) {
  const int stars = nStars(*A().state);
  for (int p = 0; p < kMaxPlayers; ++p) {
    for (int x = p % 3; x < stars; x += 3) {
      for (int y = 0; y < stars; y += x % 2 == 0 ? 1 : 7)
        playerNTurnsFromStarToStarWithIntermediate(A(), p, x, y, nullptr, x % 4 == 0);
    }
  }
  for (Game* g : {&A(), &B()}) aiTurnTables(*g);
  const auto& d = kAnalysisTables[viaTurns];
  EXPECT_TRUE(std::all_of(A().ai->mem.begin() + d.Offset, A().ai->mem.begin() + d.Offset + d.Size,
                          [](std::uint8_t v) { return v == 255; }));
  EXPECT_EQ(A().ai->mem, B().ai->mem);
}

TEST_P(FastAnalysis, PossibleStrengthsMatchTurnByTurnSums) {
  for (Game* g : {&A(), &B()}) g->ai->fill(viaTurns, 255);
  keepStopOvers(A());
  aiPossibleShipStrengths(A());
  plainPossibleShipStrengths(B());
  EXPECT_EQ(A().ai->mem, B().ai->mem) << "table 10 and the stop-overs asked";
}

// Ships that lost their strength against some players (or all) since the
// last analysis: the sums they no longer add to are 0 all the same.
TEST_P(FastAnalysis, PossibleStrengthsOfShipsWithoutStrengthAgainstSome) {
  for (Game* g : {&A(), &B()}) g->ai->fill(viaTurns, 255);
  keepStopOvers(A());
  aiPossibleShipStrengths(A());
  plainPossibleShipStrengths(B());
  for (Game* g : {&A(), &B()}) {
    for (int i = 0; i < kMaxShips; ++i) {
      for (int p = 0; p < kMaxPlayers; ++p) {
        if (i % 5 != 0 && (i % 2 != 0 || (p != 1 && p != 3))) continue;
        g->ai->setU16(aiArena::at(shipStrengths) + i * 16 + p * 2, 0);
        g->ai->setU16(aiArena::at(shipNebulaStrengths) + i * 16 + p * 2, 0);
      }
    }
  }
  aiPossibleShipStrengths(A());
  plainPossibleShipStrengths(B());
  EXPECT_EQ(A().ai->mem, B().ai->mem);
}

// The fast form reads the possible strengths only where the table's
// builder left strengths arriving at once; the plain one reads them all.
TEST_P(FastAnalysis, StageWeightsMatchPlanetByPlanetWorths) {
  for (Game* g : {&A(), &B()}) {
    g->ai->fill(viaTurns, 255);
    keepStopOvers(*g);
  }
  const possibleAtOnce atOnce = aiPossibleShipStrengths(A());
  aiPossibleShipStrengths(B());
  ASSERT_TRUE(atOnce.known);
  aiStageWeights(A(), &atOnce);
  plainStageWeights(B());
  int valued = 0;
  for (int i = 0; i < kMaxStars * kMaxPlayers; ++i)
    valued += A().ai->u32(aiArena::at(stageValues) + 4 * i) != 0 ? 1 : 0;
  EXPECT_GT(valued, 0);
  bool marked = false;
  for (const auto& owner : atOnce.stars) {
    for (const auto& stars : owner) marked = marked || stars[0] != 0 || stars[1] != 0;
  }
  EXPECT_TRUE(marked);
  EXPECT_EQ(A().ai->mem, B().ai->mem) << "tables 3-5 and the stop-overs asked";
}

TEST_P(FastAnalysis, KeptFlightsAndParsecsChangeNothing) {
  TravelMemo memo;
  for (int p = 0; p < kMaxPlayers; ++p) {
    for (int x = 0; x < kMaxStars; ++x) {
      for (int y = 0; y < kMaxStars; ++y)
        ASSERT_EQ(playerNTurnsFromStarToStar(A(), p, x, y, &memo),
                  playerNTurnsFromStarToStar(B(), p, x, y))
            << p << " " << x << " " << y;
    }
  }
  B().ai->parsecs.clear();
  computeStarPlayerRangeInfo(A());
  computeStarPlayerRangeInfo(B());
  computeBasePlanetValues(A());
  computeBasePlanetValues(B());
  EXPECT_EQ(A().ai->basePlanetValues, B().ai->basePlanetValues);
  EXPECT_EQ(A().ai->mem, B().ai->mem);
}

// Ships under way together share their move checks in table 8. Groups are
// made of copies of ships in flight, one copy in each with the long-range
// fuel special turned over and one without its officer: answers shared
// with ships of another range or navigator would show in the table.
TEST_P(FastAnalysis, ShipTurnsMatchAMoveCheckPerShip) {
  int grouped = 0;
  for (Game* g : {a, b}) {
    State& s = *g->state;
    // Ships under way take orders with this device.
    for (Player& p : s.Players) p.AppStatus[91] = 3;
    grouped = 0;
    for (int i = 0; i + 3 < nShips(s); i += 9) {
      const Ship& lead = s.Ships[static_cast<std::size_t>(i)];
      if (lead.Status != 1 || lead.Owner >= s.NumPlayers) continue;
      for (int k = 1; k <= 3; ++k) {
        Ship& copy = s.Ships[static_cast<std::size_t>(i + k)];
        copy = lead;
        if (k == 2) copy.Design.Specials[1] ^= 0x08;
        if (k == 3) copy.Officer = -1;
      }
      ++grouped;
    }
  }
  ASSERT_GT(grouped, 0);
  A().state->rangeResidue = B().state->rangeResidue = {7, 7, 7, 7};
  aiTurnTables(A());
  makeShipStarTurnsRows(A());
  // The table asked ship by ship.
  State& s = *B().state;
  aiArena& ai = arena(B());
  fillStarTurns(B());
  for (int t : {viaTurns, shipStarTurns, shipViaTurns}) ai.fill(t, 255);
  rangeMemo ranges;
  for (int i = nShips(s) - 1; i >= 0; --i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Status != 1) continue;
    const int d = sh.Location - 500;
    ai.setU8(aiArena::at(shipStarTurns) + i * 72 + d, sh.ETA);
    if (!canOrderShip(s, i)) continue;
    const std::int16_t list[] = {static_cast<std::int16_t>(i), -1};
    shipMoveCheck check(B(), list, &ranges);
    for (int j = nStars(s) - 1; j >= 0; --j) {
      if (j != d && ai.inExtendedRange(j, sh.Owner))
        ai.setU8(aiArena::at(shipStarTurns) + i * 72 + j,
                 static_cast<std::uint8_t>(check.to(j).turns));
    }
  }
  for (int i = 0; i < kMaxShips; ++i) {
    for (int j = 0; j < kMaxStars; ++j) {
      const auto at = aiArena::at(shipStarTurns) + i * 72 + j;
      ASSERT_EQ(A().ai->u8(at), ai.u8(at)) << "ship " << i << " star " << j;
    }
  }
  EXPECT_EQ(A().ai->mem, B().ai->mem);
  const RangeResidue& x = A().state->rangeResidue;
  const RangeResidue& y = B().state->rangeResidue;
  EXPECT_EQ(std::tie(x.player, x.rng, x.aux1Ret, x.aux1ECX),
            std::tie(y.player, y.rng, y.aux1Ret, y.aux1ECX));
}

// The rows of table 8 made when first read answer for the galaxy and the
// ships as they were when the table was made, however they changed since
// (the navigators, the treaties, the colonies, the drives), and leave the
// state as it is.
TEST_P(FastAnalysis, ShipTurnsMadeWhenReadAnswerForTheGalaxyOfTheTable) {
  for (Game* g : {a, b}) {
    for (Player& p : g->state->Players) p.AppStatus[91] = 3;
    g->state->rangeResidue = {7, 7, 7, 7};
    aiTurnTables(*g);
  }
  makeShipStarTurnsRows(B());
  State& s = *A().state;
  for (Player& p : s.Players) {
    p.FTLSpeed = static_cast<std::uint8_t>(p.FTLSpeed + 2);
    p.TreatyStatus.fill(2);
    p.Picks[29] = 1;
  }
  for (Star& st : s.Stars) {
    st.ColonyOwners = static_cast<std::uint8_t>(~st.ColonyOwners);
    st.WarpInterdictor = 0xFF;
    st.BlackHoleBlocked.fill(0);
  }
  for (Ship& sh : s.Ships) {
    sh.X = static_cast<std::int16_t>(sh.X + 45);
    sh.Officer = -1;
    sh.Design.Specials[1] ^= 0x08;
  }
  s.NumNebulas = 0;
  const State changed = s;
  makeShipStarTurnsRows(A());
  const auto t8 = aiArena::at(shipStarTurns);
  int made = 0;
  for (int i = 0; i < kMaxShips; ++i) {
    for (int j = 0; j < kMaxStars; ++j) {
      const auto at = t8 + i * 72 + j;
      ASSERT_EQ(A().ai->u8(at), B().ai->u8(at)) << "ship " << i << " star " << j;
      made += A().ai->u8(at) != 255 && j != s.Ships[static_cast<std::size_t>(i)].Location - 500;
    }
  }
  EXPECT_GT(made, 0);
  EXPECT_EQ(A().ai->mem, B().ai->mem);
  EXPECT_TRUE(s.Stars == changed.Stars && s.Players == changed.Players &&
              s.Nebulas == changed.Nebulas && s.NumNebulas == changed.NumNebulas);
  const RangeResidue& r = s.rangeResidue;
  const RangeResidue& was = changed.rangeResidue;
  EXPECT_EQ(std::tie(r.player, r.rng, r.aux1Ret, r.aux1ECX),
            std::tie(was.player, was.rng, was.aux1Ret, was.aux1ECX));
}

TEST_P(FastAnalysis, StarTurnsMatchFlightsAskedOneByOne) {
  fillStarTurns(A());
  plainStarTurns(B());
  EXPECT_EQ(A().ai->mem, B().ai->mem);
}

// Table 6 is kept from one analysis to the next: each change of what its
// entries rest on must show in the next table.
TEST_P(FastAnalysis, KeptStarTurnsFollowWhatTheyRestOn) {
  const auto extended = [](Game& g, int star) {
    return g.ai->mem.data() + aiArena::at(extendedRangeMask) + star;
  };
  const std::pair<const char*, std::function<void(Game&)>> changes[] = {
      {"a faster drive", [](Game& g) { g.state->Players[1].FTLSpeed += 2; }},
      {"a stargate pair",
       [](Game& g) {
         g.state->Stars[3].Stargate |= 2;
         g.state->Stars[40].Stargate |= 2;
       }},
      {"a jumpgate", [](Game& g) { g.state->Stars[5].Jumpgate |= 0xFF; }},
      {"an interdictor", [](Game& g) { g.state->Stars[7].WarpInterdictor = 0x01; }},
      {"a wormhole", [](Game& g) { g.state->Stars[9].WormholeTo = 30; }},
      {"a black hole in the way", [](Game& g) { g.state->Stars[11].BlackHoleBlocked.fill(0xFF); }},
      {"a range grown", [&](Game& g) { *extended(g, 13) = 0xFF; }},
      {"a range lost", [&](Game& g) { *extended(g, 15) = 0; }},
      {"ranges traded at two stars",
       [&](Game& g) {
         *extended(g, 21) ^= 0x5A;
         *extended(g, 22) ^= 0xA5;
       }},
      {"a range grown with a faster drive",
       [&](Game& g) {
         *extended(g, 25) |= 0x04;
         g.state->Players[2].FTLSpeed += 1;
       }},
      {"a range lost where a gate was built",
       [&](Game& g) {
         *extended(g, 27) &= 0xF0;
         g.state->Stars[27].Jumpgate ^= 0x30;
       }},
      // A gate or guard changed for one empire changes that empire's
      // flights alone, both ways.
      {"two ranges grown",
       [&](Game& g) {
         *extended(g, 31) = 0xFF;
         *extended(g, 32) = 0xFF;
       }},
      {"a jumpgate pair for one empire",
       [](Game& g) {
         g.state->Stars[31].Jumpgate |= 0x08;
         g.state->Stars[32].Jumpgate |= 0x08;
       }},
      {"a stargate pair for one empire",
       [](Game& g) {
         g.state->Stars[31].Stargate |= 0x10;
         g.state->Stars[32].Stargate |= 0x10;
       }},
      {"one end's jumpgate lost", [](Game& g) { g.state->Stars[31].Jumpgate &= ~0x08; }},
      {"one end's stargate lost", [](Game& g) { g.state->Stars[32].Stargate &= ~0x10; }},
      {"a second interdictor", [](Game& g) { g.state->Stars[7].WarpInterdictor |= 0x04; }},
      {"a star moved", [](Game& g) { g.state->Stars[17].X += 40; }},
      {"a nebula moved", [](Game& g) { g.state->Nebulas[0].X += 60; }},
      // Flights flown before are kept while the stars and nebulas stay.
      {"nebulas laid over stars",
       [](Game& g) {
         State& s = *g.state;
         s.NumNebulas = kMaxNebulas;
         for (int n = 0; n < kMaxNebulas; ++n) {
           const Star& st = s.Stars[static_cast<std::size_t>(10 + 9 * n)];
           s.Nebulas[static_cast<std::size_t>(n)].X = static_cast<std::int16_t>(st.X - 45);
           s.Nebulas[static_cast<std::size_t>(n)].Y = static_cast<std::int16_t>(st.Y - 30);
         }
       }},
      // From star -1 the entry lies in table 6's last rows: made fresh
      // there, it is searched and written over the table.
      {"a search from outside the stars",
       [](Game& g) {
         const auto e = aiArena::at(viaTurns) - 2304 + 5 * 32;
         for (int k = 0; k < 4; ++k) g.ai->setU8(e + k, 255);
         playerNTurnsFromStarToStarWithIntermediate(g, *g.ai, 0, -1, 5, nullptr, false);
       }},
  };
  fillStarTurns(A());
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    for (Game* g : {&A(), &B()}) change(*g);
    fillStarTurns(A());
    plainStarTurns(B());
    ASSERT_EQ(A().ai->mem, B().ai->mem);
  }
}

// The stop-over answers are kept from one analysis to the next: each
// change of what they rest on must show in the next analysis's answers.
TEST_P(FastAnalysis, KeptStopOversFollowWhatTheyRestOn) {
  // Every empire searching its stop-overs, so that each stop-over counts.
  for (Game* g : {&A(), &B()}) {
    for (auto& pl : g->state->Players) pl.AppStatus[99] = 3;
  }
  const auto kept = [&](Game& g) {
    g.ai->fill(viaTurns, 255);
    fillStarTurns(g);
    return stopOverAnswers(g, true);
  };
  // Table 6 made as the analysis makes it (its own test follows it).
  const auto plain = [&](Game& g) {
    g.ai->fill(viaTurns, 255);
    fillStarTurns(g);
    return stopOverAnswers(g, false);
  };
  std::vector<int> was = kept(A());
  ASSERT_EQ(was, plain(B()));
  // A stop-over some answer of player p goes through, and its star.
  int p = -1, at = -1;
  for (std::size_t k = 0; k < was.size() && p < 0; k += 2) {
    const auto asked = k / 4;  // player, from star, to star
    const int y = static_cast<int>(asked % kMaxStars);
    if (was[k + 1] >= 0 && was[k + 1] != y) {
      p = static_cast<int>(asked / kMaxStars / (kMaxStars / 3));
      at = was[k + 1];
    }
  }
  ASSERT_GE(p, 0);
  const auto mask = [](Game& g, aiTable t, int star) {
    return g.ai->mem.data() + aiArena::at(t) + star;
  };
  const unsigned bit = 1u << p;
  const std::pair<const char*, std::function<void(Game&)>> changes[] = {
      {"another empire's colony there",
       [&](Game& g) { g.state->Stars[at].ColonyOwners = static_cast<std::uint8_t>(~bit); }},
      {"a monster there",
       [&](Game& g) {
         g.state->Stars[at].ColonyOwners = static_cast<std::uint8_t>(bit);
         g.state->Stars[at].Special = 9;
       }},
      {"back as it was", [&](Game& g) { g.state->Stars[at].Special = 0; }},
      {"a faster drive", [&](Game& g) { g.state->Players[p].FTLSpeed += 3; }},
      {"jumpgates at the two stars in reach farthest apart, one of them asked from",
       [&](Game& g) {
         int from = -1, to = -1, most = -1;
         for (int i = 0; i < kMaxStars; i += 3) {
           for (int j = 0; j < kMaxStars; ++j) {
             if (j == i ||
                 (*mask(g, extendedRangeMask, i) & *mask(g, extendedRangeMask, j) & bit) == 0)
               continue;
             const int d = parsecsBetweenStars(g, i, j);
             if (d > most) most = d, from = i, to = j;
           }
         }
         g.state->Stars[from].Jumpgate |= static_cast<std::uint8_t>(bit);
         g.state->Stars[to].Jumpgate |= static_cast<std::uint8_t>(bit);
       }},
      {"straight flights first", [&](Game& g) { g.state->Players[p].AppStatus[99] = 0; }},
      {"a wormhole to another star in reach",
       [&](Game& g) {
         int to = 0;
         while (to == at || (*mask(g, extendedRangeMask, to) & bit) == 0) ++to;
         g.state->Stars[at].WormholeTo = static_cast<std::int8_t>(to);
       }},
      {"out of the normal range", [&](Game& g) { *mask(g, rangeMask, at) &= ~bit; }},
      {"out of the extended range", [&](Game& g) { *mask(g, extendedRangeMask, at) &= ~bit; }},
      // Where answers that never went through the star may change too.
      {"back in the extended range", [&](Game& g) { *mask(g, extendedRangeMask, at) |= bit; }},
      {"back in the normal range", [&](Game& g) { *mask(g, rangeMask, at) |= bit; }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    for (Game* g : {&A(), &B()}) change(*g);
    const std::vector<int> now = plain(B());
    EXPECT_NE(now, was) << "the change changes no answer";
    ASSERT_EQ(kept(A()), now);
    ASSERT_EQ(A().ai->mem, B().ai->mem);
    was = now;
  }
}

// A change of table 6 that brings the turns via a star to an answer's
// least takes the pick only where the search visits that star before the
// pick (highest first): a change of the turns from the answer's star
// (tested along its row) and one of the turns to its destination (tested
// answer by answer). The answers searched again read the changed turns.
TEST_P(FastAnalysis, KeptStopOversFollowTiesWithTheirPicks) {
  for (Game* g : {&A(), &B()}) {
    for (auto& pl : g->state->Players) pl.AppStatus[99] = 3;
    fillStarTurns(*g);
  }
  const auto answers = [](Game& g, bool kept) {
    g.ai->fill(viaTurns, 255);
    return stopOverAnswers(g, kept);
  };
  std::vector<int> was = answers(A(), true);
  ASSERT_EQ(was, answers(B(), false));
  const auto turns = [](Game& g, int p, int from, int to) -> std::uint8_t& {
    return g.ai->mem[aiArena::at(starTurns) + static_cast<std::size_t>(from * 576 + to * 8 + p)];
  };
  const State& s = *A().state;
  for (const bool along : {true, false}) {
    for (const bool before : {true, false}) {
      SCOPED_TRACE(along ? "the turns from the answer's star" : "the turns to its destination");
      SCOPED_TRACE(before ? "visited before the pick" : "visited after the pick");
      // An answer through a stop-over (least of all 2 or more), and a
      // stop-over beyond the normal range on the right side of its pick
      // whose other turns leave room for the tie.
      int p = -1, x = 0, y = 0, i = 0;
      std::size_t at = 0;
      for (std::size_t k = 2; k < was.size() && p < 0; k += 4) {
        const int least = was[k], f = was[k + 1];
        const auto asked = k / 4;
        const int q = static_cast<int>(asked / kMaxStars / 24);
        const int from = static_cast<int>(asked / kMaxStars % 24) * 3;
        const int to = static_cast<int>(asked % kMaxStars);
        if (least < 2 || least >= 255 || f < 0 || f == from || f == to) continue;
        const aiArena& ai = *A().ai;
        for (int c = before ? kMaxStars - 1 : f - 1; c >= 0 && c > (before ? f : -1); --c) {
          const Star& st = s.Stars[static_cast<std::size_t>(c)];
          if (c == from || c == to || !ai.inExtendedRange(c, q) || ai.inRange(c, q) ||
              st.SpectralClass == 6 || st.Special == 9 ||
              ((st.ColonyOwners >> q & 1) == 0 && (st.ColonyOwners & ~(1u << q) & 0xFF) != 0))
            continue;
          if ((along ? turns(A(), q, c, to) : turns(A(), q, from, c)) >= least) continue;
          p = q, x = from, y = to, i = c, at = k;
          break;
        }
      }
      ASSERT_GE(p, 0) << "no answer with such a stop-over";
      const int f = was[at + 1];
      for (Game* g : {&A(), &B()}) {
        if (along)
          turns(*g, p, x, i) = static_cast<std::uint8_t>(was[at] - turns(*g, p, i, y));
        else
          turns(*g, p, i, y) = static_cast<std::uint8_t>(was[at] - turns(*g, p, x, i));
      }
      const std::vector<int> now = answers(B(), false);
      ASSERT_EQ(now[at], was[at]);
      EXPECT_EQ(now[at + 1], before ? i : f);
      ASSERT_EQ(answers(A(), true), now);
      ASSERT_EQ(A().ai->mem, B().ai->mem);
      was = now;
    }
  }
}

// As the galaxy is (the colony stars' shares kept from the analysis made
// in SetUp), then with each change of what a share rests on, made where
// one colony's owner holds no other star, and with the last stars out of
// the galaxy.
TEST_P(FastAnalysis, RangeMasksMatchColonyByColony) {
  const State& at = *A().state;
  const int star = at.planet(at.Colonies[0].Planet).Star;
  const int owner = at.Colonies[0].Owner;
  const int other = (owner + 1) % nPlayers(at);
  ASSERT_TRUE(star >= 0 && star < nStars(at) && owner >= 0 && owner < kMaxPlayers);
  const auto range = [](State& s, int p) -> std::int16_t& {
    return s.Players[static_cast<std::size_t>(p)].FuelRange;
  };
  const std::pair<const char*, std::function<void(State&)>> changes[] = {
      {"as it is", [](State&) {}},
      {"the owner's other colonies taken over",
       [&](State& s) {
         for (int c = 1; c < nColonies(s); ++c) {
           auto& o = s.Colonies[static_cast<std::size_t>(c)].Owner;
           if (o == owner) o = static_cast<std::int8_t>(other);
         }
       }},
      {"the owner's range grown", [&](State& s) { range(s, owner) += 3; }},
      {"two empires of one range",
       [](State& s) { s.Players[3].FuelRange = s.Players[1].FuelRange; }},
      {"the colony's star moved",
       [&](State& s) { s.Stars[static_cast<std::size_t>(star)].X += 150; }},
      {"the owner and another of no range",
       [&](State& s) { range(s, owner) = range(s, other) = 0; }},
      {"the colony taken over",
       [&](State& s) { s.Colonies[0].Owner = static_cast<std::int8_t>(other); }},
      {"a black hole at the colony's star",
       [&](State& s) { s.Stars[static_cast<std::size_t>(star)].BlackHoleBlocked.fill(0xFF); }},
      {"the last stars out of the galaxy",
       [](State& s) { s.NumStars = static_cast<std::int16_t>(s.NumStars - 5); }},
  };
  for (const auto& [what, change] : changes) {
    for (Game* g : {&A(), &B()}) change(*g->state);
    aiStarRanges(A());
    plainStarRanges(B());
    EXPECT_EQ(A().ai->mem, B().ai->mem) << what;
  }
  int reached = 0;
  for (int j = 0; j < kMaxStars; ++j)
    reached += A().ai->u8(aiArena::at(rangeMask) + j) != 0 ? 1 : 0;
  EXPECT_GT(reached, 0);
}

// As the galaxy is (the reaches of its groups kept from the analysis
// made in SetUp), with an empire's range changed, a wormhole opened from a
// colony's star, and a colony's star moved (its parsecs again with it).
TEST_P(FastAnalysis, RangeCountsMatchColonyByColony) {
  State& s = *A().state;
  const int star = s.planet(s.Colonies[0].Planet).Star;
  const int owner = s.Colonies[0].Owner;
  ASSERT_TRUE(star >= 0 && star < nStars(s) && owner >= 0 && owner < kMaxPlayers);
  for (int round = 0; round < 4; ++round) {
    for (Game* g : {&A(), &B()}) {
      State& t = *g->state;
      if (round == 1) t.Players[static_cast<std::size_t>(owner)].FuelRange += 2;
      if (round == 2) {
        const int w = star == 0 ? nStars(t) - 1 : 0;
        t.Stars[static_cast<std::size_t>(star)].WormholeTo = static_cast<std::int8_t>(w);
        t.Stars[static_cast<std::size_t>(w)].WormholeTo = static_cast<std::int8_t>(star);
      }
      if (round == 3) {
        t.Stars[static_cast<std::size_t>(star)].X += 120;
        auto& parsecs = g->ai->parsecs;
        for (int i = 0; i < nStars(t); ++i) {
          const Star& a = t.Stars[static_cast<std::size_t>(star)];
          const Star& b = t.Stars[static_cast<std::size_t>(i)];
          const int n = i == star ? 0 : parsecsBetweenPoints(a.X, a.Y, b.X, b.Y);
          parsecs[static_cast<std::size_t>(star * kMaxStars + i)] = n;
          parsecs[static_cast<std::size_t>(i * kMaxStars + star)] = n;
        }
      }
    }
    computeStarPlayerRangeInfo(A());
    plainStarPlayerRangeInfo(B());
    ASSERT_EQ(A().ai->mem, B().ai->mem) << "round " << round;
  }
}

// Every empire's nearness worth of every colony at once, against each
// summed on its own; some stars' counts are damaged to 0.
TEST_P(FastAnalysis, NearnessWorthsMatchStarByStarSums) {
  State& s = *A().state;
  A().settings.Data[212] = B().settings.Data[212] = 2;
  for (Game* g : {&A(), &B()}) {
    for (int i = 0; i < kMaxStars; i += 7) g->ai->setU8(aiArena::at(starInfo) + i * 49 + 5, 0);
  }
  int worths = 0;
  for (int c = 0; c < nColonies(s); ++c) {
    const int o = s.Colonies[static_cast<std::size_t>(c)].Owner;
    if (o < 0 || o >= kMaxPlayers) continue;
    for (int q = 0; q < kMaxPlayers; ++q) {
      const std::uint16_t v = proximityWorthToPlayer(A(), c, q);
      ASSERT_EQ(v, plainProximityWorth(B(), c, q)) << "colony " << c << " to " << q;
      worths += v != 0 && q != o ? 1 : 0;
    }
  }
  EXPECT_GT(worths, 0) << "no worth to another empire";
}

// The usable warships in the order sortShips gives them, ships off a star
// among them: some at one point (alike to sortShips), some under way.
TEST_P(FastAnalysis, UsableWarshipsInTheOrderOfSortShips) {
  State& s = *A().state;
  for (int i = 0; i < nShips(s); i += 5) {
    Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (i % 15 == 0) {
      sh.Location = 1000, sh.X = 100, sh.Y = static_cast<std::int16_t>(i % 2);
    } else if (i % 10 == 0 && nStars(s) > 0) {
      sh.Status = 1, sh.Location = static_cast<std::int16_t>(500 + i % nStars(s));
    }
  }
  computeAIData(A());
  std::vector<std::int16_t> want;
  for (int i = nShips(s) - 1; i >= 0; --i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Design.Type == 0 && sh.Owner >= 0 && sh.Owner < s.NumPlayers && sh.Status < 3 &&
        sh.AIMission != 4)
      want.push_back(static_cast<std::int16_t>(i));
  }
  clib::Qsort(std::span(want), 2,
              [&](std::int16_t a, std::int16_t b) { return sortShips(s, a, b); });
  const aiArena& ai = *A().ai;
  ASSERT_EQ(ai.nAllShips, static_cast<int>(want.size()));
  int offStar = 0;
  for (std::size_t k = 0; k < want.size(); ++k) {
    ASSERT_EQ(ai.u16(aiArena::at(allShips) + 2 * static_cast<std::int64_t>(k)), want[k])
        << "place " << k;
    offStar += s.Ships[static_cast<std::size_t>(want[k])].Location >= 72 ? 1 : 0;
  }
  EXPECT_GT(offStar, 2);
}

// The contextual values planet by planet, the star's other planets read
// for each.
void plainContextualPlanetValues(Game& g) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  for (auto& row : ai.contextualPlanetValues) row.fill(0);
  for (int i = nPlayers(s) - 1; i >= 0; --i) {
    const auto& base = ai.basePlanetValues[static_cast<std::size_t>(i)];
    for (int j = nPlanets(s) - 1; j >= 0; --j) {
      if (base[static_cast<std::size_t>(j)] == 0) continue;
      ai.contextualPlanetValues[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
          contextualPlanetValue(s, base, i, j);
    }
  }
}

// Passing over eight planets worth 0 at once, against the planet by planet
// pass: as the galaxy is, and with its worths thinned to the first planet
// of each block of eight, then to the last.
TEST_P(FastAnalysis, ContextualValuesMatchPlanetByPlanetPass) {
  const int planets = nPlanets(*A().state);
  for (int round = 0; round < 3; ++round) {
    for (Game* g : {&A(), &B()}) {
      computeBasePlanetValues(*g);
      for (auto& row : g->ai->basePlanetValues) {
        for (int j = 0; j < planets; ++j) {
          if ((round == 1 && j % 8 != 0) || (round == 2 && j % 8 != 7))
            row[static_cast<std::size_t>(j)] = 0;
        }
      }
    }
    computeContextualPlanetValues(A());
    plainContextualPlanetValues(B());
    ASSERT_EQ(A().ai->contextualPlanetValues, B().ai->contextualPlanetValues) << "round " << round;
    int valued = 0;
    for (const auto& row : A().ai->contextualPlanetValues)
      valued +=
          static_cast<int>(std::ranges::count_if(row, [](std::uint16_t v) { return v != 0; }));
    EXPECT_GT(valued, 0) << "round " << round;
  }
}

// The base worths, kept per star and per planet while they are built,
// against each worth asked on its own through the plain parsecs, at each
// difficulty (the nearness
// counts from difficulty 1, and in a colony's worth from 2).
TEST_P(FastAnalysis, BaseWorthsMatchWorthsAskedOneByOne) {
  State& s = *A().state;
  B().ai->parsecs.clear();
  for (const int difficulty : {0, 1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "difficulty " << difficulty);
    A().settings.Data[212] = B().settings.Data[212] = static_cast<std::uint8_t>(difficulty);
    computeBasePlanetValues(A());
    int colonies = 0;
    for (int i = 0; i < nPlayers(s); ++i) {
      for (int j = 0; j < nPlanets(s); ++j) {
        const Planet& pl = s.Planets[static_cast<std::size_t>(j)];
        if (!B().ai->inExtendedRange(pl.Star, i)) continue;
        const std::uint16_t one = pl.Colony == -1 ? uncolonizedPlanetWorthToPlayer(B(), j, i)
                                                  : colonyWorthToPlayer(B(), pl.Colony, i);
        colonies += pl.Colony != -1 && one != 0 ? 1 : 0;
        ASSERT_EQ(
            A().ai->basePlanetValues[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], one)
            << "player " << i << " planet " << j;
      }
    }
    EXPECT_GT(colonies, 0);
  }
}

// One set of move checks kept across every empire's threats against every
// other (the empire changing on the way): the same threats, and the same
// residue of the range tests after each, as the checks asked afresh.
TEST_P(FastAnalysis, ThreatsWithKeptMoveChecksMatchThoseAskedAlone) {
  State& s = *A().state;
  A().settings.Data[212] = B().settings.Data[212] = 3;
  threatChecks checks;
  int threats = 0;
  for (int a = 0; a < nPlayers(s); ++a) {
    for (int b = 0; b < nPlayers(s); ++b) {
      SCOPED_TRACE(testing::Message() << a << " against " << b);
      A().state->rangeResidue = B().state->rangeResidue = {7, 7, 7, 7};
      const opportunityThreat kept = playerThreatensPlayer(A(), a, b, &checks);
      const opportunityThreat alone = playerThreatensPlayer(B(), a, b);
      ASSERT_EQ(std::tie(kept.star, kept.ratio, kept.planet),
                std::tie(alone.star, alone.ratio, alone.planet));
      const RangeResidue& x = A().state->rangeResidue;
      const RangeResidue& y = B().state->rangeResidue;
      ASSERT_EQ(std::tie(x.player, x.rng, x.aux1Ret, x.aux1ECX),
                std::tie(y.player, y.rng, y.aux1Ret, y.aux1ECX));
      threats += kept.planet != -1 ? 1 : 0;
    }
  }
  // The first galaxy's fleets find no opportunity; the others do.
  if (GetParam() != 0) EXPECT_GT(threats, 0);
}

INSTANTIATE_TEST_SUITE_P(Galaxies, FastAnalysis, ::testing::Values(0u, 1u, 2u));

// The computer's research and industry placements with a whole colony
// calculation after every placement.
void plainResearchIndustry(Game& g, colonyAI& ai) {
  State& s = *g.state;
  const Player& pl = s.player(ai.p);
  std::int32_t a = 18;
  if (pl.NetIncome < 0) a += isqrt(-static_cast<std::int32_t>(pl.NetIncome));
  std::int32_t b = 10;
  if (pl.Unknown59D != 0)
    b = 0;
  else if (pl.Objective == 3)
    b = 12;
  else if (pl.Objective == 4)
    a += 2;
  doPlayerColonyCalculations(g, ai.p);
  const auto place = [&](int colony, int i, int job) {
    save::Colonist& w =
        s.Colonies[static_cast<std::size_t>(colony)].Colonists[static_cast<std::size_t>(i)];
    w.SetJob(job);
    w.SetInPlace(true);
  };
  for (;;) {
    aiColonyRec* pick = nullptr;
    const auto recs = std::span(ai.recs).subspan(static_cast<std::size_t>(ai.nBlockaded),
                                                 static_cast<std::size_t>(ai.nFree));
    if (static_cast<std::uint32_t>(a * pl.ResearchProduced) <
        static_cast<std::uint32_t>(b * pl.IndustryProduced)) {
      for (aiColonyRec& r : recs)
        if (r.bestR > kNoBestR && (pick == nullptr || r.bestR >= pick->bestR)) pick = &r;
      if (pick == nullptr) return;
      place(pick->colony, pick->first++, 2);
    } else {
      for (aiColonyRec& r : recs)
        if (r.worstR < kNoWorstR && (pick == nullptr || r.worstR <= pick->worstR)) pick = &r;
      if (pick == nullptr) return;
      place(pick->colony, --pick->end, 1);
    }
    computeMaxMinRIWorthiness(g, *pick);
    colonyCalculation(g, pick->colony);
  }
}

class FastColonyJobs : public ::testing::TestWithParam<std::uint32_t> {};

// Whether the fast form took the same draws and left the same colonies as
// the plain one left in s; each difference is a failure.
bool sameDrawsAndColonies(const State& fast, const State& s) {
  random::Source fastDraws = fast.Random, plainDraws = s.Random;
  EXPECT_EQ(fastDraws.Random(1000), plainDraws.Random(1000));
  for (std::size_t k = 0; k < kMaxColonies; ++k) {
    if (!(fast.Colonies[k] == s.Colonies[k])) {
      ADD_FAILURE() << "colony " << k;
      return false;
    }
  }
  return !::testing::Test::HasFailure();
}

// The state a step's fast form leaves, and the state both forms began from.
struct fastRun {
  std::unique_ptr<State> start, fast;
};

// Runs the fast form of a step and then, from the same state, record and
// caches, the plain one, which is left in the game: the empires' records,
// the colonies' records with their worths and the rules' cache of unit
// yields must come out the same.
template <class Fast, class Plain>
fastRun fastThenPlain(Game& g, colonyAI& ai, Fast&& fast, Plain&& plain) {
  fastRun run{std::make_unique<State>(*g.state), nullptr};
  const colonyAI startAI = ai;
  const colonyProdCaches startCaches = prodCaches(g);
  fast(g, ai);
  run.fast = std::make_unique<State>(*g.state);
  const colonyProdCaches fastCaches = prodCaches(g);
  const std::vector<aiColonyRec> fastRecs = ai.recs;
  *g.state = *run.start;
  ai = startAI;
  prodCaches(g) = startCaches;
  plain(g, ai);
  EXPECT_TRUE(run.fast->Players == g.state->Players);
  for (std::size_t i = 0; i < ai.recs.size(); ++i) {
    const aiColonyRec &a = fastRecs[i], &b = ai.recs[i];
    EXPECT_EQ(std::tie(a.colony, a.farmers, a.first, a.end, a.bestR, a.worstR),
              std::tie(b.colony, b.farmers, b.first, b.end, b.bestR, b.worstR))
        << "record " << i;
  }
  for (std::size_t kind = 0; kind < 3; ++kind) {
    EXPECT_EQ(fastCaches.kinds[kind].colony, prodCaches(g).kinds[kind].colony) << kind;
    EXPECT_EQ(fastCaches.kinds[kind].vals, prodCaches(g).kinds[kind].vals) << kind;
  }
  return run;
}

// An empire's colony AI as the extra farmers find it: its colonies
// collected, the free ones' jobs worked out, research and industry placed.
// With `changedAfter` the colonies are to be changed before the farmers,
// as no rule changes them: the placements' recalculations are dropped.
colonyAI placedBeforeFarmers(Game& g, int p, bool changedAfter = true) {
  colonyAI ai;
  ai.p = p;
  collectAIColonies(g, ai);
  for (int i = ai.nBlockaded + ai.nFree - 1; i >= ai.nBlockaded; --i)
    doUnblockadedColony(g, ai, ai.recs[static_cast<std::size_t>(i)]);
  assignAdditionalResearchIndustry(g, ai);
  if (changedAfter) ai.freeJobs = colonyJobRecalcs{true};
  return ai;
}

// Every other colony of mixed races, some conquered (the ends of an open
// run may ask the cache for different race slots), then every empire's
// colonies worked out.
void mixRacesAndWorkOut(Game& g) {
  State& s = *g.state;
  for (int c = 0; c < nColonies(s); c += 2) {
    Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner < 0 || col.Owner >= kMaxPlayers) continue;
    for (int i = 0; i < colonistCount(col); ++i) {
      save::Colonist& w = col.Colonists[static_cast<std::size_t>(i)];
      if (i % 3 == 1) w.SetRaceSlot((col.Owner + 1 + c % 4 / 2) % nPlayers(s));
      if (i % 5 == 2) w.SetConquered(true);
    }
  }
  for (int p = 0; p < nPlayers(s); ++p) doPlayerColonyCalculations(g, p);
}

// Every empire's placements on a busy galaxy, with food shipped between its
// colonies; an odd empire pays itself a tribute (which keeps the
// calculation after every placement).
TEST_P(FastColonyJobs, ResearchAndIndustryMatchACalculationAfterEveryPlacement) {
  auto rg = testkit::busyGalaxy(GetParam());
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  int placed = 0, regrown = 0, untouchedRegrown = 0, madeUp = 0;
  // Worked out first: most free colonies are left as their calculation
  // would work them out, and the placements go on from their minimum
  // workers' recalculations.
  mixRacesAndWorkOut(g);
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    SCOPED_TRACE(testing::Message() << "empire " << p);
    s.Players[static_cast<std::size_t>(p)].Tribute[static_cast<std::size_t>(p)] =
        static_cast<std::int8_t>(p % 2 != 0 ? 2 : 0);
    colonyAI ai;
    ai.p = p;
    collectAIColonies(g, ai);
    // One free colony of androids farming, none of them to be placed, in
    // an empire that keeps its figures by difference.
    if (ai.nFree > 0 && p % 2 == 0) {
      Colony& c = s.Colonies[ai.recs[static_cast<std::size_t>(ai.nBlockaded)].colony];
      for (int k = 0; k < colonistCount(c); ++k) {
        c.Colonists[static_cast<std::size_t>(k)].SetRaceSlot(save::Colonist::Android);
        c.Colonists[static_cast<std::size_t>(k)].SetJob(0);
      }
    }
    for (int i = ai.nBlockaded - 1; i >= 0; --i)
      doBlockadedColony(g, ai, ai.recs[static_cast<std::size_t>(i)]);
    for (int i = ai.nBlockaded + ai.nFree - 1; i >= ai.nBlockaded; --i)
      doUnblockadedColony(g, ai, ai.recs[static_cast<std::size_t>(i)]);
    // Every third free colony all farmers, its minimum workers too, and
    // freighters to ship their food: a placement there changes what the
    // others are shipped.
    for (int i = ai.nBlockaded; i < ai.nBlockaded + ai.nFree; i += 3) {
      const aiColonyRec& r = ai.recs[static_cast<std::size_t>(i)];
      Colony& c = s.Colonies[r.colony];
      s.Planets[static_cast<std::size_t>(c.Planet)].FoodPerFarmer = 30;
      ai.current.reset(r.colony);  // no longer as its jobs left it
      for (int k = r.first; k < colonistCount(c); ++k) {
        c.Colonists[static_cast<std::size_t>(k)].SetJob(0);
        c.Colonists[static_cast<std::size_t>(k)].SetInPlace(true);
      }
    }
    s.Players[static_cast<std::size_t>(p)].FreightersTotal = 400;
    // Growth left over from before, for every colony of the empire: worked
    // out again whether a placement touches the colony or not.
    for (int c = 0; c < nColonies(s); ++c)
      if (s.Colonies[static_cast<std::size_t>(c)].Owner == p)
        s.Colonies[static_cast<std::size_t>(c)].PopGrowth.fill(7);
    // The rules' cache holds research yields of the empire's first colony
    // that its figures would not give, as yields asked before they last
    // changed would be; no colony of the empire asks for research before
    // the placements, and the first placement is there. Placements there
    // read them until the cache turns to another colony, and fresh ones
    // when they come back to it.
    int first = -1;
    bool researchInPlace = false;
    for (int c = nColonies(s) - 1; c >= 0; --c) {
      const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
      if (col.Owner != p || col.IsOutpost != 0) continue;
      first = c;
      for (int i = 0; i < colonistCount(col); ++i) {
        const save::Colonist w = col.Colonists[static_cast<std::size_t>(i)];
        researchInPlace |= w.InPlace() && w.Job() == kScientist;
      }
    }
    const auto open = std::ranges::find_if(
        ai.recs, [&](const aiColonyRec& r) { return r.colony == first && r.first < r.end; });
    if (!researchInPlace && open != ai.recs.end()) {
      open->bestR = 30000;
      open->worstR = -30000;
      colonyProdCache& cache = prodCaches(g).kinds[kScientist];
      cache.colony = first;
      cache.player = static_cast<std::uint8_t>(p);
      cache.vals.fill(1);
      ++madeUp;
    }
    const auto [start, fast] =
        fastThenPlain(g, ai, assignAdditionalResearchIndustry, plainResearchIndustry);
    ASSERT_FALSE(HasFailure());
    // Growth, the specialties and the short colonies' imports wait for the
    // post production that follows; then the colonies are the same whole.
    const auto withoutLater = [](Colony c) {
      c.PopGrowth = {};
      c.PopFraction = {};
      c.Specialty = 0;
      c.FoodImport = 0;
      return c;
    };
    for (int c = 0; c < kMaxColonies; ++c) {
      const auto k = static_cast<std::size_t>(c);
      ASSERT_TRUE(withoutLater(fast->Colonies[k]) == withoutLater(s.Colonies[k])) << "colony " << c;
    }
    const auto plain = std::make_unique<State>(s);
    *g.state = *fast;
    doPlayerColonyPostProduction(g, p);
    const auto fastAfter = std::make_unique<State>(s);
    *g.state = *plain;
    doPlayerColonyPostProduction(g, p);
    ASSERT_TRUE(fastAfter->Players == s.Players);
    for (int c = 0; c < kMaxColonies; ++c) {
      const auto k = static_cast<std::size_t>(c);
      ASSERT_TRUE(fastAfter->Colonies[k] == s.Colonies[k]) << "colony " << c;
      const bool touched = s.Colonies[k].Colonists != start->Colonies[k].Colonists;
      placed += touched ? 1 : 0;
      regrown += s.Colonies[k].PopGrowth != start->Colonies[k].PopGrowth ? 1 : 0;
      untouchedRegrown += !touched && s.Colonies[k].PopGrowth != start->Colonies[k].PopGrowth;
    }
  }
  EXPECT_GT(placed, 0) << "colonies with colonists placed";
  EXPECT_GT(regrown, 0) << "colonies whose growth changed";
  EXPECT_GT(untouchedRegrown, 0) << "colonies without placements whose growth changed";
  EXPECT_GT(madeUp, 0) << "empires whose first colony's research yields were made up";
}

// Every empire's research finished: every open colonist goes to industry,
// the lowest worth first, on a busy galaxy of mixed races, with the rules'
// cache holding made-up industry yields of each empire's first colony as
// the placements begin; an odd empire pays itself a tribute (which keeps
// the calculation after every placement). Every third free colony farms
// a rich planet with every other open colonist, which leaves its farm when
// placed. The records, the cache and the colonies come out as with a
// calculation after every placement.
TEST_P(FastColonyJobs, FinishedResearchPlacesIndustryAsACalculationAfterEveryPlacement) {
  auto rg = testkit::busyGalaxy(GetParam());
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  mixRacesAndWorkOut(g);
  int placed = 0, farming = 0;
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    SCOPED_TRACE(testing::Message() << "empire " << p);
    s.Players[static_cast<std::size_t>(p)].Unknown59D = 1;
    s.Players[static_cast<std::size_t>(p)].Tribute[static_cast<std::size_t>(p)] =
        static_cast<std::int8_t>(p % 2 != 0 ? 2 : 0);
    colonyAI ai;
    ai.p = p;
    collectAIColonies(g, ai);
    for (int i = ai.nBlockaded + ai.nFree - 1; i >= ai.nBlockaded; --i)
      doUnblockadedColony(g, ai, ai.recs[static_cast<std::size_t>(i)]);
    for (int i = ai.nBlockaded; i < ai.nBlockaded + ai.nFree; i += 3) {
      const aiColonyRec& r = ai.recs[static_cast<std::size_t>(i)];
      Colony& c = s.Colonies[r.colony];
      s.Planets[static_cast<std::size_t>(c.Planet)].FoodPerFarmer = 30;
      for (int k = r.first + 1; k < r.end; k += 2) {
        c.Colonists[static_cast<std::size_t>(k)].SetJob(kFarmer);
        c.Colonists[static_cast<std::size_t>(k)].SetInPlace(true);
        ++farming;
      }
      ai.current.reset(r.colony);  // no longer as its jobs left it
    }
    if (ai.nFree > 0) {
      colonyProdCache& cache = prodCaches(g).kinds[kWorker];
      cache.colony = ai.recs[static_cast<std::size_t>(ai.nBlockaded)].colony;
      cache.player = static_cast<std::uint8_t>(p);
      cache.vals.fill(2);
    }
    const auto [start, fast] =
        fastThenPlain(g, ai, assignAdditionalResearchIndustry, plainResearchIndustry);
    ASSERT_FALSE(HasFailure());
    for (const aiColonyRec& r : ai.recs) {
      const Colony& c = s.Colonies[r.colony];
      for (int i = r.fixed; i < std::min<int>(r.end2, colonistCount(c)); ++i)
        ASSERT_EQ(c.Colonists[static_cast<std::size_t>(i)].Job(), kWorker)
            << "colony " << int{r.colony};
    }
    for (int c = 0; c < kMaxColonies; ++c) {
      const auto k = static_cast<std::size_t>(c);
      Colony a = fast->Colonies[k], b = s.Colonies[k];
      for (Colony* x : {&a, &b})
        x->PopGrowth = {}, x->PopFraction = {}, x->Specialty = 0, x->FoodImport = 0;
      ASSERT_TRUE(a == b) << "colony " << c;
      placed += s.Colonies[k].Colonists != start->Colonies[k].Colonists ? 1 : 0;
    }
  }
  EXPECT_GT(placed, 0) << "colonies with colonists placed";
  EXPECT_GT(farming, 0) << "open colonists farming in place";
}

// Research finished, and two free colonies left open where one colony's
// worths (conquered colonists and others) lie on both sides of the
// other's: the placements go from the first colony to the second and back,
// so the last placement, and the colony the rules' cache ends on, is at the
// first. A run that went on at a colony past the other's worth would end at
// the second.
TEST_P(FastColonyJobs, FinishedResearchLeavesAColonyWhenAnotherIsWorthLess) {
  auto rg = testkit::busyGalaxy(GetParam());
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  // Richer and poorer planets, some with a research special; every other
  // colony all conquered, the rest every other colonist.
  for (int c = 0; c < nColonies(s); ++c) {
    Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    save::Planet& planet = s.Planets[static_cast<std::size_t>(col.Planet)];
    planet.Minerals = static_cast<std::uint8_t>(c % 5);
    if (c % 3 == 0) planet.Special = 10;
    for (int k = 0; k < colonistCount(col); k += c / 8 % 2 != 0 ? 1 : 2)
      col.Colonists[static_cast<std::size_t>(k)].SetConquered(true);
  }
  for (int p = 0; p < nPlayers(s); ++p) doPlayerColonyCalculations(g, p);
  int pairs = 0;
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    SCOPED_TRACE(testing::Message() << "empire " << p);
    s.Players[static_cast<std::size_t>(p)].Unknown59D = 1;
    s.Players[static_cast<std::size_t>(p)].Tribute[static_cast<std::size_t>(p)] = 0;
    colonyAI ai;
    ai.p = p;
    collectAIColonies(g, ai);
    for (int i = ai.nBlockaded + ai.nFree - 1; i >= ai.nBlockaded; --i)
      doUnblockadedColony(g, ai, ai.recs[static_cast<std::size_t>(i)]);
    // The lowest and highest worth of each record's open colonists.
    const auto span = [&](const aiColonyRec& r) {
      int lo = 32767, hi = -32768;
      for (int k = r.first; k < r.end; ++k) {
        const std::uint32_t w = s.Colonies[r.colony].Colonists[static_cast<std::size_t>(k)].Word;
        const int v = colonyPopProdProduced(g, r.colony, w, kScientist) -
                      colonyPopProdProduced(g, r.colony, w, kWorker);
        lo = std::min(lo, v), hi = std::max(hi, v);
      }
      return std::pair{lo, hi};
    };
    const std::size_t from = static_cast<std::size_t>(ai.nBlockaded);
    const std::size_t to = from + static_cast<std::size_t>(ai.nFree);
    std::size_t a = to, b = to;
    for (std::size_t i = from; i < to && a == to; ++i) {
      for (std::size_t j = from; j < to && a == to; ++j) {
        if (i == j || ai.recs[i].first >= ai.recs[i].end || ai.recs[j].first >= ai.recs[j].end)
          continue;
        const auto [loA, hiA] = span(ai.recs[i]);
        const auto [loB, hiB] = span(ai.recs[j]);
        // The first pick is at i and the last one too, a later record
        // winning a tie.
        if ((loA < loB || (loA == loB && i > j)) && (hiA > hiB || (hiA == hiB && i < j)))
          a = i, b = j;
      }
    }
    if (a == to) continue;
    for (std::size_t i = from; i < to; ++i) {
      if (i == a || i == b) continue;
      aiColonyRec& r = ai.recs[i];
      r.first = r.end;
      r.bestR = kNoBestR, r.worstR = kNoWorstR;
    }
    fastThenPlain(g, ai, assignAdditionalResearchIndustry, plainResearchIndustry);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(prodCaches(g).kinds[kWorker].colony, ai.recs[a].colony);
    ++pairs;
  }
  EXPECT_GT(pairs, 0) << "empires with a colony's worths on both sides of another's";
}

// A colony at the star of a running event 25 is none of its empire's
// records, yet the placements work it out with the others, its figures out
// of date, and mark it so; with the event over, the records alone stand for
// the empire's colonies.
TEST_P(FastColonyJobs, PlacementsWorkOutEveryColonyOfTheEmpire) {
  auto rg = testkit::busyGalaxy(GetParam());
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  mixRacesAndWorkOut(g);
  int tested = 0;
  for (const std::uint8_t status : {std::uint8_t{2}, std::uint8_t{0}}) {
    for (int p = nPlayers(s) - 1; p >= 0; --p) {
      SCOPED_TRACE(testing::Message() << "empire " << p << " status " << int{status});
      int aside = -1;
      for (int c = 0; c < nColonies(s) && aside < 0; ++c) {
        const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
        if (col.Owner == p && col.IsOutpost == 0 && colonistCount(col) > 0) aside = c;
      }
      if (aside < 0) continue;
      Colony& col = s.Colonies[static_cast<std::size_t>(aside)];
      s.EventData[25][1] = status;
      store16(&s.EventData[25][3], s.planet(col.Planet).Star);
      colonyAI ai;
      ai.p = p;
      collectAIColonies(g, ai);
      const bool inRecs =
          std::ranges::any_of(ai.recs, [&](const aiColonyRec& r) { return r.colony == aside; });
      ASSERT_EQ(inRecs, status == 0);
      for (int i = ai.nBlockaded + ai.nFree - 1; i >= ai.nBlockaded; --i)
        doUnblockadedColony(g, ai, ai.recs[static_cast<std::size_t>(i)]);
      ai.current.reset(static_cast<std::size_t>(aside));
      for (int k = 0; k < colonistCount(col); ++k)
        col.Colonists[static_cast<std::size_t>(k)].SetJob(k % 2 == 0 ? kScientist : kWorker);
      std::bitset<kMaxColonies> current;
      const auto [start, fast] = fastThenPlain(
          g, ai,
          [&](Game& g, colonyAI& ai) {
            assignAdditionalResearchIndustry(g, ai);
            current = ai.current;
          },
          plainResearchIndustry);
      ASSERT_FALSE(HasFailure());
      const auto k = static_cast<std::size_t>(aside);
      EXPECT_TRUE(current.test(k));
      EXPECT_EQ(fast->Colonies[k].Output, s.Colonies[k].Output);
      tested += start->Colonies[k].Output != s.Colonies[k].Output && status != 0;
      s.EventData[25][1] = 0;
    }
  }
  EXPECT_GT(tested, 0) << "colonies left out of the records whose figures were out of date";
}

// A free colony's minimum workers with a whole calculation after every
// worker, and its sorts asking every colonist's yields at every comparison.
void plainUnblockadedColony(Game& g, colonyAI& ai, aiColonyRec& r) {
  const int k = r.colony;
  Colony& c = g.state->Colonies[r.colony];
  const int minimum = eventCheckColonyResearching(*g.state, k) ? 0 : (c.PopCount + 4) / 5;
  assignRequiredColonists(g, ai, r);
  const auto sort = [&](int from, int to, auto&& order) {
    to = std::min(to, colonistCount(c));
    if (from >= to) return;
    std::span<save::Colonist> list(c.Colonists.data() + from, static_cast<std::size_t>(to - from));
    clib::Qsort(list, 4, [&](const save::Colonist& a, const save::Colonist& b) {
      return order(g, k, a.Word, b.Word);
    });
  };
  sort(r.fixed, colonistCount(c), c.FoodPerFarmer != 0 ? sortPopsFRI : sortPopsRI);
  const auto industryDemand = [&] {
    return c.IndustryDem[0] + c.IndustryDem[1] + c.IndustryDem[2] + c.IndustryDem[3];
  };
  for (;;) {
    preImportComputing(g, k);
    if (r.first >= r.end2) break;
    if (r.workers >= minimum && 2 * c.Output[1] >= industryDemand()) break;
    --r.end2;
    c.Colonists[r.end2].SetJob(1);
    c.Colonists[r.end2].SetInPlace(true);
    ++r.workers;
  }
  r.end = r.end2;
  r.poll = static_cast<std::uint8_t>(c.Pollution);
  sort(r.first, r.end, sortPopsRI);
  computeMaxMinRIWorthiness(g, r);
}

bool sameRecord(const aiColonyRec& a, const aiColonyRec& b) {
  return std::tie(a.colony, a.farmers, a.workers, a.fixed, a.first, a.end, a.end2, a.poll, a.bestR,
                  a.worstR) == std::tie(b.colony, b.farmers, b.workers, b.fixed, b.first, b.end,
                                        b.end2, b.poll, b.bestR, b.worstR);
}

// Colonies of mixed races, some conquered, save every fourth of one race,
// a third of them farming, the others' industry or research per colonist
// out of date (the yields the sorts ask before the colony is worked out are
// not those a fresh calculation gives): the colony, its record and the
// rules' cache of unit yields come out the same.
TEST_P(FastColonyJobs, MinimumWorkersMatchACalculationAfterEveryWorker) {
  auto rg = testkit::busyGalaxy(GetParam());
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  int mixed = 0;
  for (int c = 0; c < nColonies(s); ++c) {
    Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner < 0 || col.Owner >= kMaxPlayers) continue;
    if (c % 3 == 0) {
      s.Planets[static_cast<std::size_t>(col.Planet)].FoodPerFarmer = 3;
      col.FoodPerFarmer = 6;
    }
    if (c % 3 == 1) col.IndustryPer = static_cast<std::uint8_t>(col.IndustryPer + 4);
    if (c % 3 == 2) col.ResearchPer = static_cast<std::uint8_t>(col.ResearchPer + 3);
    if (c % 4 == 3) continue;
    for (int i = 0; i < colonistCount(col); ++i) {
      save::Colonist& w = col.Colonists[static_cast<std::size_t>(i)];
      if (i % 3 == 1) w.SetRaceSlot((col.Owner + 1 + c % 2) % nPlayers(s));
      if (i % 5 == 2) w.SetConquered(true);
    }
    ++mixed;
  }
  ASSERT_GT(mixed, 0);
  int workers = 0;
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    colonyAI ai;
    ai.p = p;
    collectAIColonies(g, ai);
    for (int i = ai.nBlockaded + ai.nFree - 1; i >= ai.nBlockaded; --i) {
      SCOPED_TRACE(testing::Message() << "empire " << p << " record " << i);
      aiColonyRec& r = ai.recs[static_cast<std::size_t>(i)];
      const auto start = std::make_unique<State>(s);
      const aiColonyRec startRec = r;
      const colonyProdCaches startCaches = prodCaches(g);
      doUnblockadedColony(g, ai, r);
      const Colony fast = s.Colonies[r.colony];
      const aiColonyRec fastRec = r;
      const colonyProdCaches fastCaches = prodCaches(g);
      *g.state = *start;
      r = startRec;
      prodCaches(g) = startCaches;
      plainUnblockadedColony(g, ai, r);
      ASSERT_TRUE(fast == s.Colonies[r.colony]) << "colony " << int{r.colony};
      ASSERT_TRUE(sameRecord(fastRec, r));
      for (std::size_t kind = 0; kind < 3; ++kind) {
        ASSERT_EQ(fastCaches.kinds[kind].colony, prodCaches(g).kinds[kind].colony) << kind;
        ASSERT_EQ(fastCaches.kinds[kind].player, prodCaches(g).kinds[kind].player) << kind;
        ASSERT_EQ(fastCaches.kinds[kind].vals, prodCaches(g).kinds[kind].vals) << kind;
      }
      workers += r.workers;
    }
  }
  EXPECT_GT(workers, 0);
}

// A blockaded colony's farmers and workers with a whole calculation after
// every step, and its sort asking every colonist's yields at every
// comparison.
void plainBlockadedColony(Game& g, colonyAI& ai, aiColonyRec& r) {
  const int k = r.colony;
  Colony& c = g.state->Colonies[r.colony];
  assignRequiredColonists(g, ai, r);
  std::span<save::Colonist> list(c.Colonists.data() + r.fixed,
                                 static_cast<std::size_t>(colonistCount(c) - r.fixed));
  clib::Qsort(list, 4, [&](const save::Colonist& a, const save::Colonist& b) {
    return sortPopsFI(g, k, a.Word, b.Word);
  });
  const auto foodDemand = [&] {
    return c.FoodDemand[0] + c.FoodDemand[1] + c.FoodDemand[2] + c.FoodDemand[3];
  };
  if (c.FoodPerFarmer == 0) {
    blockadedRestWork(g, r);
    preImportComputing(g, k);
    return;
  }
  for (;;) {
    preImportComputing(g, k);
    if (r.first >= r.end) break;
    if (2 * c.Output[0] >= foodDemand()) {
      --r.end;
      c.Colonists[r.end].SetJob(kWorker);
      c.Colonists[r.end].SetInPlace(true);
    } else if (r.farmers < c.CanFarm) {
      c.Colonists[r.first].SetJob(kFarmer);
      c.Colonists[r.first].SetInPlace(true);
      ++r.farmers, ++r.first;
    } else {
      blockadedRestWork(g, r);
      break;
    }
  }
  preImportComputing(g, k);
}

// Every other star blockaded for every empire, its colonies of mixed
// races, some conquered, on planets of different food or none: the
// colonies, their records and the rules' cache of unit yields come out the
// same.
TEST_P(FastColonyJobs, BlockadedColoniesMatchACalculationAfterEveryStep) {
  auto rg = testkit::busyGalaxy(GetParam());
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  for (int c = 0; c < nColonies(s); ++c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    s.Planets[static_cast<std::size_t>(col.Planet)].FoodPerFarmer =
        static_cast<std::uint8_t>(c % 4 * 2);
  }
  for (std::size_t star = 0; star < s.Stars.size(); star += 2) s.Stars[star].Blockaded = 0xFF;
  // A government that makes up for the blockade.
  for (int p = 0; p < nPlayers(s); ++p) s.Players[static_cast<std::size_t>(p)].Picks[0] = 7;
  mixRacesAndWorkOut(g);
  int farmers = 0, workers = 0;
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    SCOPED_TRACE(testing::Message() << "empire " << p);
    colonyAI ai;
    ai.p = p;
    collectAIColonies(g, ai);
    const auto blockaded = [](auto&& one) {
      return [one](Game& g, colonyAI& ai) {
        for (int i = ai.nBlockaded - 1; i >= 0; --i)
          one(g, ai, ai.recs[static_cast<std::size_t>(i)]);
      };
    };
    const auto [start, fast] =
        fastThenPlain(g, ai, blockaded(doBlockadedColony), blockaded(plainBlockadedColony));
    ASSERT_FALSE(HasFailure());
    for (int c = 0; c < kMaxColonies; ++c) {
      const auto k = static_cast<std::size_t>(c);
      ASSERT_TRUE(fast->Colonies[k] == s.Colonies[k]) << "colony " << c;
    }
    for (int i = 0; i < ai.nBlockaded; ++i) {
      const aiColonyRec& r = ai.recs[static_cast<std::size_t>(i)];
      farmers += r.first - r.fixed;
      workers += colonistCount(s.Colonies[r.colony]) - r.end;
    }
  }
  EXPECT_GT(farmers, 0) << "farmers placed at blockaded colonies";
  EXPECT_GT(workers, 0) << "workers placed at fed blockaded colonies";
}

// The industry check with a whole colony calculation after every colony it
// changes.
void plainIndustrySanityCheck(Game& g, colonyAI& ai) {
  State& s = *g.state;
  const bool finished = s.player(ai.p).Unknown59D != 0;
  for (int i = ai.nBlockaded + ai.nFree - 1; i >= ai.nBlockaded; --i) {
    const aiColonyRec& r = ai.recs[static_cast<std::size_t>(i)];
    Colony& c = s.Colonies[r.colony];
    if (!((c.Queue[0] == kProdTradeGoods && !finished) || eventCheckColonyResearching(s, r.colony)))
      continue;
    for (int k = std::min<int>(r.end2, colonistCount(c)) - 1; k >= r.fixed; --k) {
      save::Colonist& w = c.Colonists[static_cast<std::size_t>(k)];
      if (w.Job() != 1) break;
      w.SetJob(2);
    }
    colonyCalculation(g, r.colony);
  }
}

// Every empire's industry check and extra farmers, trade goods at every
// other free colony, food short and freighters plenty: the same colonies,
// empire records and draws as with a whole calculation after every
// changed colony. An odd empire pays itself its whole income in tribute,
// so that every record it makes carries the last one's income over.
TEST_P(FastColonyJobs, IndustryCheckLeavesTheEmpireToTheFarmers) {
  auto rg = testkit::busyGalaxy(GetParam());
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  int changed = 0;
  for (int p = 0; p < nPlayers(s); ++p) doPlayerColonyCalculations(g, p);
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    SCOPED_TRACE(testing::Message() << "empire " << p);
    Player& pl = s.Players[static_cast<std::size_t>(p)];
    pl.Tribute[static_cast<std::size_t>(p)] = static_cast<std::int8_t>(p % 2 != 0 ? 20 : 0);
    pl.FreightersTotal = 400;
    colonyAI ai = placedBeforeFarmers(g, p);
    for (int i = ai.nBlockaded; i < ai.nBlockaded + ai.nFree; i += 2) {
      Colony& c = s.Colonies[ai.recs[static_cast<std::size_t>(i)].colony];
      c.Queue[0] = kProdTradeGoods;
      // A third of them short of food, so that farmers are wanted.
      if (i % 3 == 0) s.Planets[static_cast<std::size_t>(c.Planet)].FoodPerFarmer = 1;
    }
    const auto [start, fast] = fastThenPlain(
        g, ai,
        [](Game& g, colonyAI& ai) {
          industrySanityCheck(g, ai);
          assignAdditionalUnblockadedFarmers(g, ai);
        },
        [](Game& g, colonyAI& ai) {
          plainIndustrySanityCheck(g, ai);
          assignAdditionalUnblockadedFarmers(g, ai);
        });
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(sameDrawsAndColonies(*fast, s));
    for (int c = 0; c < kMaxColonies; ++c) {
      const auto k = static_cast<std::size_t>(c);
      changed += s.Colonies[k].Colonists != start->Colonies[k].Colonists ? 1 : 0;
    }
    // The farmers make the record from the post production's tally moved
    // by each colony they place: it is the record a whole update makes of
    // the colonies they leave (the freighters they may add come after it).
    const auto record = s.Players;
    const std::int16_t freighters = pl.FreightersTotal;
    pl.FreightersTotal = start->Players[static_cast<std::size_t>(p)].FreightersTotal;
    updatePlayerStats(g, p);
    pl.FreightersTotal = freighters;
    ASSERT_TRUE(s.Players == record);
  }
  EXPECT_GT(changed, 0) << "colonies whose jobs changed";
}

INSTANTIATE_TEST_SUITE_P(Galaxies, FastColonyJobs, ::testing::Values(0u, 1u));

}  // namespace
}  // namespace starmantle::game

namespace starmantle::game {
namespace {

// The minimum workers are given by the yields of a colony's last figures
// (its colonists are sorted before it is worked out), and the cache keeps
// those yields through its calculations: a colony whose last figures are
// out of date, or whose yields the cache held, is left with figures a
// fresh calculation would not give. The research and industry placements
// work such colonies out again, and only those.
TEST_P(FastColonyJobs, OutOfDateYieldsAreWorkedOutAgainBeforeThePlacements) {
  auto rg = testkit::busyGalaxy(GetParam());
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  int stale = 0, kept = 0;
  for (int p = 0; p < nPlayers(s); ++p) doPlayerColonyCalculations(g, p);
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    SCOPED_TRACE(testing::Message() << "empire " << p);
    colonyAI ai;
    ai.p = p;
    collectAIColonies(g, ai);
    if (ai.nFree < 3) continue;
    // Every third colony's industry per worker out of date, one more
    // colony's yields held by the cache.
    for (int i = ai.nBlockaded; i < ai.nBlockaded + ai.nFree; i += 3)
      s.Colonies[ai.recs[static_cast<std::size_t>(i)].colony].IndustryPer += 4;
    for (int i = ai.nBlockaded + ai.nFree - 1; i >= ai.nBlockaded; --i) {
      const int k = ai.recs[static_cast<std::size_t>(i)].colony;
      if (i == ai.nBlockaded + 1) {
        colonyProdCache& cache = prodCaches(g).kinds[kWorker];
        cache.colony = k;
        cache.player = static_cast<std::uint8_t>(p);
        cache.vals.fill(9);
      }
      doUnblockadedColony(g, ai, ai.recs[static_cast<std::size_t>(i)]);
      // The colony against a fresh calculation, the rules' caches as they were.
      const Colony given = s.Colonies[k];
      const colonyProdCaches caches = prodCaches(g);
      prodCaches(g).kinds = {};
      preImportComputing(g, k);
      const bool same = given == s.Colonies[k];
      s.Colonies[k] = given;
      prodCaches(g) = caches;
      EXPECT_TRUE(same || !ai.current.test(k)) << "colony " << k << " marked worked out";
      stale += same ? 0 : 1;
      kept += ai.current.test(k) ? 1 : 0;
    }
    const auto start = std::make_unique<State>(s);
    const colonyAI startAI = ai;
    const colonyProdCaches startCaches = prodCaches(g);
    assignAdditionalResearchIndustry(g, ai);
    const auto marked = std::make_unique<State>(s);
    const colonyProdCaches markedCaches = prodCaches(g);
    *g.state = *start;
    ai = startAI;
    ai.current.reset();
    prodCaches(g) = startCaches;
    assignAdditionalResearchIndustry(g, ai);
    ASSERT_TRUE(marked->Players == s.Players);
    for (int c = 0; c < kMaxColonies; ++c)
      ASSERT_TRUE(marked->Colonies[static_cast<std::size_t>(c)] ==
                  s.Colonies[static_cast<std::size_t>(c)])
          << "colony " << c;
    for (std::size_t kind = 0; kind < 3; ++kind) {
      ASSERT_EQ(markedCaches.kinds[kind].colony, prodCaches(g).kinds[kind].colony) << kind;
      ASSERT_EQ(markedCaches.kinds[kind].vals, prodCaches(g).kinds[kind].vals) << kind;
    }
  }
  EXPECT_GT(stale, 0) << "colonies left out of date";
  EXPECT_GT(kept, 0) << "colonies not worked out again";
}

}  // namespace
}  // namespace starmantle::game

namespace starmantle::game {
namespace {

// The extra farmers with a whole colony calculation after every farmer,
// and their sorts asking every colonist's yields at every comparison.
void plainFarmers(Game& g, colonyAI& ai) {
  State& s = *g.state;
  const auto sort = [&](aiColonyRec& r) {
    Colony& c = s.Colonies[r.colony];
    ai.sortColony = r.colony;
    ai.sortRec = &r;
    const int to = std::min<int>(r.end, colonistCount(c));
    if (r.first >= to) return;
    std::span<save::Colonist> list(c.Colonists.data() + r.first,
                                   static_cast<std::size_t>(to - r.first));
    clib::Qsort(list, 4, [&](const save::Colonist& a, const save::Colonist& b) {
      return sortPopsFIR(g, ai, a.Word, b.Word);
    });
  };
  std::vector<aiColonyRec*> list;
  for (int i = ai.nBlockaded + ai.nFree - 1; i >= ai.nBlockaded; --i) {
    aiColonyRec& r = ai.recs[static_cast<std::size_t>(i)];
    const Colony& c = s.Colonies[r.colony];
    r.first = r.fixed;
    r.end = r.end2;
    if (r.fixed >= r.end2 || r.farmers >= c.CanFarm || c.FoodPerFarmer == 0) continue;
    sort(r);
    r.bestR = static_cast<std::int16_t>(fIRWorthiness(g, r, c.Colonists[r.first].Word));
    list.push_back(&r);
  }
  doPlayerColonyPostProduction(g, ai.p);
  Player& pl = s.Players[static_cast<std::size_t>(ai.p)];
  bool short_ = false;
  while ((pl.FoodSurplus < 0 || pl.FreightersFree < 0) && !list.empty()) {
    std::size_t pick = 0;
    if (pl.FreightersFree <= 0) {
      short_ = true;
      bool any = false;
      for (std::size_t i = 0; i < list.size(); ++i) {
        const Colony& c = s.Colonies[list[i]->colony];
        const int demand = c.FoodDemand[0] + c.FoodDemand[1] + c.FoodDemand[2] + c.FoodDemand[3];
        if (2 * c.Output[0] >= demand) continue;
        if (!any || list[i]->bestR >= list[pick]->bestR) pick = i;
        any = true;
      }
      if (!any) break;
    } else {
      for (std::size_t i = 1; i < list.size(); ++i)
        if (list[i]->bestR > list[pick]->bestR ||
            (pick != 0 && list[i]->bestR == list[pick]->bestR))
          pick = i;
    }
    aiColonyRec& r = *list[pick];
    Colony& c = s.Colonies[r.colony];
    const int before = c.Pollution;
    c.Colonists[r.first].SetJob(0);
    c.Colonists[r.first].SetInPlace(true);
    ++r.first, ++r.farmers;
    colonyCalculation(g, r.colony);
    if (c.Pollution < before) sort(r);
    r.bestR = r.farmers < c.CanFarm && r.first < c.PopCount
                  ? static_cast<std::int16_t>(fIRWorthiness(g, r, c.Colonists[r.first].Word))
                  : kNoBestR;
    if (!(r.first < r.end && r.farmers < c.CanFarm))
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  if (short_ && g.settings.Data[212] >= static_cast<int>(s.Random.Random(10)))
    pl.FreightersTotal = static_cast<std::int16_t>(pl.FreightersTotal + 5);
}

// The extra farmers against a whole calculation after every farmer, food
// short at every third free colony and freighters short in every other
// empire, with the rules' cache holding made-up industry yields of one
// colony as they begin, in turn of each colony with colonists to place:
// their sorts ask no industry yields (the colonists to place all
// research), so the placements read them there until the cache turns to
// another colony, and fresh ones when they come back to it.
TEST_P(FastColonyJobs, FarmersMatchACalculationAfterEveryFarmer) {
  auto rg = testkit::busyGalaxy(GetParam());
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  mixRacesAndWorkOut(g);
  int placed = 0, madeUp = 0;
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    Player& pl = s.Players[static_cast<std::size_t>(p)];
    pl.FreightersTotal = static_cast<std::int16_t>(p % 2 != 0 ? 400 : 0);
    colonyAI ai = placedBeforeFarmers(g, p);
    for (int i = ai.nBlockaded; i < ai.nBlockaded + ai.nFree; ++i) {
      const aiColonyRec& r = ai.recs[static_cast<std::size_t>(i)];
      Colony& c = s.Colonies[r.colony];
      if (i % 3 == 0) s.Planets[static_cast<std::size_t>(c.Planet)].FoodPerFarmer = 1;
      for (int k = r.fixed; k < std::min<int>(r.end2, colonistCount(c)); ++k)
        c.Colonists[static_cast<std::size_t>(k)].SetJob(kScientist);
    }
    doPlayerColonyCalculations(g, p);
    const auto start = std::make_unique<State>(s);
    const colonyAI startAI = ai;
    for (int i = ai.nBlockaded; i < ai.nBlockaded + ai.nFree; ++i) {
      const aiColonyRec& r = startAI.recs[static_cast<std::size_t>(i)];
      if (r.fixed >= r.end2) continue;
      SCOPED_TRACE(testing::Message() << "empire " << p << " held colony " << int{r.colony});
      *g.state = *start;
      ai = startAI;
      colonyProdCache& cache = prodCaches(g).kinds[kWorker];
      cache.colony = r.colony;
      cache.player = static_cast<std::uint8_t>(p);
      cache.vals.fill(1);
      ++madeUp;
      const auto [before, fast] =
          fastThenPlain(g, ai, assignAdditionalUnblockadedFarmers, plainFarmers);
      ASSERT_FALSE(HasFailure());
      ASSERT_TRUE(sameDrawsAndColonies(*fast, s));
      for (int c = 0; c < kMaxColonies; ++c) {
        const auto k = static_cast<std::size_t>(c);
        placed += s.Colonies[k].Colonists != before->Colonies[k].Colonists ? 1 : 0;
      }
    }
  }
  EXPECT_GT(placed, 0) << "colonies given farmers";
  EXPECT_GT(madeUp, 0) << "colonies whose industry yields were made up";
}

// Without freighters, the extra farmers go only to colonies that do not
// feed themselves: a colony that a farmer feeds is passed over from then
// on, while the others still take farmers.
TEST_P(FastColonyJobs, FarmersWithoutFreightersPassOverAColonyOnceFed) {
  auto rg = testkit::busyGalaxy(GetParam());
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  mixRacesAndWorkOut(g);
  int fed = 0;
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    SCOPED_TRACE(testing::Message() << "empire " << p);
    s.Players[static_cast<std::size_t>(p)].FreightersTotal = 0;
    colonyAI ai = placedBeforeFarmers(g, p);
    for (int i = ai.nBlockaded; i < ai.nBlockaded + ai.nFree; ++i) {
      const aiColonyRec& r = ai.recs[static_cast<std::size_t>(i)];
      Colony& c = s.Colonies[r.colony];
      s.Planets[static_cast<std::size_t>(c.Planet)].FoodPerFarmer =
          static_cast<std::uint8_t>(1 + i % 3);
      for (int k = r.fixed; k < std::min<int>(r.end2, colonistCount(c)); ++k)
        c.Colonists[static_cast<std::size_t>(k)].SetJob(kScientist);
    }
    doPlayerColonyCalculations(g, p);
    const auto [before, fast] =
        fastThenPlain(g, ai, assignAdditionalUnblockadedFarmers, plainFarmers);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(sameDrawsAndColonies(*fast, s));
    for (int c = 0; c < kMaxColonies; ++c) {
      const auto k = static_cast<std::size_t>(c);
      const Colony &was = before->Colonies[k], &is = s.Colonies[k];
      const auto feeds = [](const Colony& x) {
        return 2 * x.Output[0] >=
               x.FoodDemand[0] + x.FoodDemand[1] + x.FoodDemand[2] + x.FoodDemand[3];
      };
      fed += is.Colonists != was.Colonists && !feeds(was) && feeds(is) ? 1 : 0;
    }
  }
  EXPECT_GT(fed, 0) << "colonies fed by their farmers";
}

// A farmer placed where the last one was reads back the yields the last
// one asked only while asking again would: the colony's next worth is the
// one asked afresh after each job's cache was turned away and back to the
// colony with other yields, after a cache came to hold another colony at
// the same count of clears (as caches put back hold), and after the
// colony's food lost its yield.
TEST_P(FastColonyJobs, AFarmerWhereTheLastWasReadsItsYieldsBackOnlyAsTheCacheWould) {
  auto rg = testkit::busyGalaxy(GetParam());
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  mixRacesAndWorkOut(g);
  int changed = 0;
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    colonyAI ai = placedBeforeFarmers(g, p);
    for (int i = ai.nBlockaded; i < ai.nBlockaded + ai.nFree; ++i) {
      const Colony& c = s.Colonies[ai.recs[static_cast<std::size_t>(i)].colony];
      s.Planets[static_cast<std::size_t>(c.Planet)].FoodPerFarmer = 2;
    }
    doPlayerColonyCalculations(g, p);
    int tried = 0;
    for (int i = ai.nBlockaded; i < ai.nBlockaded + ai.nFree; ++i) {
      aiColonyRec& r = ai.recs[static_cast<std::size_t>(i)];
      Colony& c = s.Colonies[r.colony];
      if (r.end2 - r.fixed < 3 || c.CanFarm < r.farmers + 3 || c.FoodPerFarmer == 0) continue;
      if (++tried > 2) break;
      SCOPED_TRACE(testing::Message() << "empire " << p << " colony " << int{r.colony});
      r.first = r.fixed;
      r.end = r.end2;
      colonyJobRecalcs recalcs;
      makeFirstUnassignedIntoFarmer(g, ai, r, recalcs);
      const auto start = std::make_unique<State>(s);
      const colonyAI startAI = ai;
      const colonyProdCaches startCaches = prodCaches(g);
      const colonyJobRecalcs startRecalcs = recalcs;
      const int other = r.colony == 0 ? 1 : 0;
      const auto next = [&](auto&& change) {
        *g.state = *start;
        ai = startAI;
        prodCaches(g) = startCaches;
        recalcs = startRecalcs;
        change(prodCaches(g).kinds);
        aiColonyRec& x = ai.recs[static_cast<std::size_t>(i)];
        makeFirstUnassignedIntoFarmer(g, ai, x, recalcs);
        const Colony& k = s.Colonies[x.colony];
        const int plain = x.farmers < k.CanFarm && x.first < k.PopCount
                              ? fIRWorthiness(g, x, k.Colonists[x.first].Word)
                              : kNoBestR;
        EXPECT_EQ(x.bestR, plain);
        return plain;
      };
      const int unchanged = next([](auto&) {});
      for (std::size_t kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        changed += next([&](std::array<colonyProdCache, 3>& k) {
                     k[kind].turnTo(other, p);
                     k[kind].turnTo(r.colony, p);
                     k[kind].vals.fill(1);
                   }) != unchanged;
        // Made-up yields read before the cache comes to hold another colony.
        prodCaches(g) = startCaches;
        prodCaches(g).kinds[kind].vals.fill(2);
        *g.state = *start;
        ai = startAI;
        ai.farmerYields = colonyYieldsKept{};
        recalcs = startRecalcs;
        aiColonyRec& x = ai.recs[static_cast<std::size_t>(i)];
        makeFirstUnassignedIntoFarmer(g, ai, x, recalcs);
        const int madeUp = x.bestR;
        prodCaches(g).kinds[kind].colony = other;
        makeFirstUnassignedIntoFarmer(g, ai, x, recalcs);
        const Colony& k = s.Colonies[x.colony];
        const int plain = x.farmers < k.CanFarm && x.first < k.PopCount
                              ? fIRWorthiness(g, x, k.Colonists[x.first].Word)
                              : kNoBestR;
        EXPECT_EQ(x.bestR, plain) << "another colony held";
        changed += plain != madeUp ? 1 : 0;
      }
      changed += next([&](auto&) { s.Colonies[r.colony].FoodPerFarmer = 0; }) != unchanged;
      ASSERT_FALSE(HasFailure());
      *g.state = *start;
      ai = startAI;
      prodCaches(g) = startCaches;
    }
  }
  EXPECT_GT(changed, 0) << "worths changed by a change of what they rest on";
}

// The industry check and the extra farmers go on from the recalculations
// the research and industry placements leave. Research finished, so that
// every open colonist goes to industry, and in turn one free colony of
// each empire whose research goes to an event, which the industry check
// turns to research; food short at every third colony and freighters
// short in every other empire. The same colonies, records and draws as
// with a whole calculation after every change.
TEST_P(FastColonyJobs, FarmersGoOnFromThePlacementsRecalculations) {
  auto rg = testkit::busyGalaxy(GetParam());
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  for (int c = 0; c < nColonies(s); c += 3)
    s.Planets[static_cast<std::size_t>(s.Colonies[static_cast<std::size_t>(c)].Planet)]
        .FoodPerFarmer = 1;
  mixRacesAndWorkOut(g);
  int farmed = 0;
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    SCOPED_TRACE(testing::Message() << "empire " << p);
    Player& pl = s.Players[static_cast<std::size_t>(p)];
    pl.FreightersTotal = static_cast<std::int16_t>(p % 2 != 0 ? 400 : 0);
    pl.Unknown59D = 1;
    colonyAI ai;
    ai.p = p;
    collectAIColonies(g, ai);
    if (ai.nFree == 0) continue;
    // An event takes the research of a free colony short of food.
    int researching = ai.recs[static_cast<std::size_t>(ai.nBlockaded)].colony;
    for (int i = ai.nBlockaded; i < ai.nBlockaded + ai.nFree; ++i) {
      const int c = ai.recs[static_cast<std::size_t>(i)].colony;
      if (c % 3 == 0) researching = c;
    }
    s.EventData[16][1] = 2;
    store16(&s.EventData[16][3], researching);
    for (int i = ai.nBlockaded + ai.nFree - 1; i >= ai.nBlockaded; --i)
      doUnblockadedColony(g, ai, ai.recs[static_cast<std::size_t>(i)]);
    assignAdditionalResearchIndustry(g, ai);
    const auto [start, fast] = fastThenPlain(
        g, ai,
        [](Game& g, colonyAI& ai) {
          industrySanityCheck(g, ai);
          assignAdditionalUnblockadedFarmers(g, ai);
        },
        [](Game& g, colonyAI& ai) {
          plainIndustrySanityCheck(g, ai);
          plainFarmers(g, ai);
        });
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(sameDrawsAndColonies(*fast, s));
    const Colony &before = start->Colonies[static_cast<std::size_t>(researching)],
                 &after = s.Colonies[static_cast<std::size_t>(researching)];
    for (int i = 0; i < colonistCount(after); ++i)
      farmed += after.Colonists[static_cast<std::size_t>(i)].Job() == kFarmer &&
                before.Colonists[static_cast<std::size_t>(i)].Job() != kFarmer;
  }
  EXPECT_GT(farmed, 0) << "farmers placed at a researching colony";
}

}  // namespace
}  // namespace starmantle::game
