// Each empire's technology standing and its lag behind the empires it
// competes with, the planets it may still colonise, and the evolved race
// picks put into force.
#include <array>
#include <bit>
#include <optional>
#include <vector>

#include "clib/qsort.h"
#include "game/ai/analysis.h"
#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/design/services.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/tech.h"
#include "game/turn/turn_rebellion.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kFieldCost = 0x17D916;  // + 23 x field, 32-bit

// The planets the empire's colony ships already head for, and those its
// colonies build colony ships for (a human's colonies excepted), each
// taking one of the colonisable planets at its star: takeAt(star) takes
// one, false when none is left there. A colony building a colony ship for
// a star with none left stops building it. With ships given, the colony
// ships are looked for among those (from the last to the first) in place
// of the whole table.
template <class TakeAt>
void takeAssignedPlanets(Game& g, int a, const std::vector<std::int16_t>* ships, TakeAt&& takeAt) {
  State& s = *g.state;
  const Player& pl = s.player(a);
  if (!appKnown(pl, 91)) {
    const auto ask = [&](int i) {
      const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
      if (sh.Owner == a && sh.Design.Type == 1 && sh.Status == 1 && !canOrderShip(s, i))
        takeAt(sh.Location - 500);
    };
    if (ships != nullptr) {
      for (const std::int16_t i : *ships) ask(i);
    } else {
      for (int i = nShips(s) - 1; i >= 0; --i) ask(i);
    }
  }
  if (isHuman(pl)) return;
  for (int c = nColonies(s) - 1; c >= 0; --c) {
    Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner != a || col.Queue[0] != 11) continue;
    if (!takeAt(s.planet(col.Planet).Star)) col.Queue[0] = -2;
  }
}

// Whether bestUncolonizedUndestinedPlanet finds a planet: which planet it
// would be does not matter, so the colonisable planets are counted by
// star, for every empire in one pass over the planets, and the colony
// ships on their way listed in one pass over the ships.
class colonizableCounts {
 public:
  explicit colonizableCounts(Game& g) {
    const State& s = *g.state;
    const aiArena& ai = arena(g);
    for (int i = nShips(s) - 1; i >= 0; --i) {
      const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
      if (sh.Design.Type == 1 && sh.Status == 1) settlers_.push_back(static_cast<std::int16_t>(i));
    }
    for (int p = nPlanets(s) - 1; p >= 0; --p) {
      const Planet& pl = s.Planets[static_cast<std::size_t>(p)];
      if (!isUnsettled(pl)) continue;
      const unsigned reach = ai.u8(aiArena::at(extendedRangeMask) + pl.Star);
      for (unsigned rest = reach; rest != 0; rest &= rest - 1) {
        const auto a = static_cast<std::size_t>(std::countr_zero(rest));
        ++count_[a][pl.Star];
        ++total_[a];
      }
    }
  }
  bool anyLeft(Game& g, int a) {
    if (a < 0 || a >= kMaxPlayers) return false;
    auto count = count_[static_cast<std::size_t>(a)];
    int total = total_[static_cast<std::size_t>(a)];
    takeAssignedPlanets(g, a, &settlers_, [&](int star) {
      if (star < 0 || star >= static_cast<int>(count.size()) ||
          count[static_cast<std::size_t>(star)] == 0)
        return false;
      --count[static_cast<std::size_t>(star)];
      --total;
      return true;
    });
    return total > 0;
  }

 private:
  // By empire and star (a planet's star byte).
  std::array<std::array<std::int16_t, 256>, kMaxPlayers> count_{};
  std::array<int, kMaxPlayers> total_{};
  std::vector<std::int16_t> settlers_;
};

}  // namespace

int playerBestFromTable(Game& g, int player, int n, std::uint32_t table, int size) {
  const Player& p = g.state->player(player);
  for (int k = n; k >= 1; --k) {
    if (appKnown(p, g.exe->i16(table + static_cast<std::uint32_t>(size * k)))) return k;
  }
  return 0;
}

std::uint8_t techValueOfWeapon(Game& g, int weapon) {
  const int field = techAppFieldOf(g, wpnI16(g, weapon, 10));
  if (field < 0 || field > 82) return 0;
  return static_cast<std::uint8_t>(g.exe->u32(kFieldCost + 23u * static_cast<unsigned>(field)) /
                                   100);
}

void computeAITechInfo(Game& g) {
  State& s = *g.state;
  aiArena& ai = arena(g);
  ai.clear(techInfo);
  const int np = nPlayers(s);
  const auto T = [&](int p, int k) { return aiArena::at(techInfo) + p * 21 + k; };
  // The items' applications and the weapons' worths, the same for every
  // empire: read at the first empire that asks.
  struct itemTable {
    int n;
    std::uint32_t table;
    int size, at;
  };
  static constexpr std::array<itemTable, 5> kItems = {{{5, 0x17F6A7, 59, 0},
                                                       {6, 0x17F63E, 15, 2},
                                                       {5, 0x17FDF2, 22, 4},
                                                       {5, 0x17FFE8, 10, 6},
                                                       {6, 0x17FE76, 46, 11}}};
  std::array<std::array<int, 7>, kItems.size()> itemApps{};
  std::array<int, 21> weaponApps{};
  std::array<int, 21> weaponWorths;
  weaponWorths.fill(-1);
  bool read = false;
  for (int n = np - 1; n >= 0; --n) {
    const Player& pl = s.Players[static_cast<std::size_t>(n)];
    if (pl.Eliminated) continue;
    if (!read) {
      for (std::size_t i = 0; i < kItems.size(); ++i)
        for (int k = kItems[i].n; k >= 1; --k)
          itemApps[i][static_cast<std::size_t>(k)] =
              g.exe->i16(kItems[i].table + static_cast<std::uint32_t>(kItems[i].size * k));
      for (int w = 1; w <= 20; ++w) weaponApps[static_cast<std::size_t>(w)] = wpnI16(g, w, 10);
      read = true;
    }
    for (std::size_t i = 0; i < kItems.size(); ++i) {
      int best = 0;
      for (int k = kItems[i].n; k >= 1 && best == 0; --k)
        if (appKnown(pl, itemApps[i][static_cast<std::size_t>(k)])) best = k;
      ai.setU8(T(n, kItems[i].at), static_cast<std::uint32_t>(best));
    }
    ai.setU8(T(n, 7), appKnown(pl, 129) ? 3 : appKnown(pl, 130) ? 2 : appKnown(pl, 134) ? 1 : 0);
    for (int w = 1; w <= 20; ++w) {
      if (!appKnown(pl, weaponApps[static_cast<std::size_t>(w)])) continue;
      int& worth = weaponWorths[static_cast<std::size_t>(w)];
      if (worth < 0) worth = techValueOfWeapon(g, w);
      const auto at = T(n, w < 14 ? 12 : 14);
      ai.setU8(at, std::max<std::uint32_t>(ai.u8(at), static_cast<std::uint32_t>(worth)));
    }
    groundBonus bonus;
    computePlayerGroundCombatBonuses(g, n, bonus, true);
    const auto& r = bonus.b;
    ai.setU8(T(n, 16), r[2] + 4u * r[4] + 4u * r[12] + 4u);
    ai.setU16(T(n, 17), static_cast<std::uint32_t>(
                            r[6] + r[0] + r[8] + r[10] + static_cast<std::int8_t>(r[11]) + r[3] +
                            static_cast<std::int8_t>(r[13]) + r[14] / 2 + r[1] / 4));
  }
  // The pair loop reads the levels of every row, which it never writes,
  // and adds to the lags of one row at a time: the rows are read once, and
  // each row's lags are written back when its empire is done.
  constexpr int kRow = 21;
  std::array<std::array<std::uint8_t, kRow>, kMaxPlayers> rows;
  for (int p = 0; p < np; ++p)
    for (int k = 0; k < kRow; ++k)
      rows[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)] = ai.u8(T(p, k));
  const auto R = [&](int p, int k) -> std::uint8_t& {
    return rows[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)];
  };
  std::optional<colonizableCounts> colonizable;
  for (int i = np - 1; i >= 0; --i) {
    const Player& pi = s.Players[static_cast<std::size_t>(i)];
    if (pi.Eliminated) continue;
    const auto add = [&](int k, int v) { R(i, k) = static_cast<std::uint8_t>(R(i, k) + v); };
    const auto u16 = [&](int p) { return R(p, 17) | R(p, 18) << 8; };
    for (int j = np - 1; j >= 0; --j) {
      const bool c = pi.Contact[static_cast<std::size_t>(j)] != 0;
      if (j != i && !s.Players[static_cast<std::size_t>(j)].Eliminated) {
        for (const auto& [level, lag] : {std::pair{0, 1}, {2, 3}, {4, 5}, {12, 13}, {14, 15}}) {
          const int d = R(j, level) - R(i, level);
          if (d > 0) {
            add(lag, c ? 3 * d : d);
          } else if (d == 0) {
            add(lag, static_cast<int>(s.Random.Random(2)) - 1);
          }
        }
        const int d7 = R(j, 7) - R(i, 7);
        if (d7 > 0 && c) add(8, d7);
        if (c) {
          add(10, 1);
          const int dg = R(j, 16) - R(i, 16);
          const auto dt = static_cast<std::int16_t>(u16(j) - u16(i));
          int z = 1;
          if (dg > 0 && dt > 0) {
            z = dg * dt / 20;
          } else if (dg > 0) {
            z = dg / 4;
          } else if (dt > 0) {
            z = dt / 5;
          }
          add(19, std::max(z, 1));
        }
      }
      if (pi.Objective == 1) add(1, 1), add(5, 1);
      if (pi.Objective == 3) add(5, 1);
      if (pi.Personality == 2) add(1, 1), add(5, 1);
    }
    for (const int k : {1, 3, 5, 8, 10, 13, 15, 19}) ai.setU8(T(i, k), R(i, k));
    bool none = false;
    if (!appKnown(pi, 184)) {
      if (!colonizable) colonizable.emplace(g);
      none = !colonizable->anyLeft(g, i);
    }
    ai.setU8(T(i, 20), none ? 1 : 0);
  }
}

std::vector<colonizable> getColonizablePlanets(Game& g, int a,
                                               const std::vector<std::int16_t>* unsettled) {
  const State& s = *g.state;
  aiArena& ai = arena(g);
  std::vector<colonizable> list;
  if (a < 0 || a >= kMaxPlayers) return list;
  const std::size_t n =
      unsettled != nullptr ? unsettled->size() : static_cast<std::size_t>(nPlanets(s));
  list.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    const int p = unsettled != nullptr ? (*unsettled)[k] : static_cast<int>(n - 1 - k);
    const Planet& pl = s.Planets[static_cast<std::size_t>(p)];
    if (!isUnsettled(pl) || !ai.inExtendedRange(pl.Star, a)) continue;
    list.push_back(
        {static_cast<std::int16_t>(p),
         ai.contextualPlanetValues[static_cast<std::size_t>(a)][static_cast<std::size_t>(p)]});
  }
  return list;
}

std::vector<std::int16_t> unsettledPlanets(const State& s) {
  std::vector<std::int16_t> list;
  for (int p = nPlanets(s) - 1; p >= 0; --p) {
    if (isUnsettled(s.Planets[static_cast<std::size_t>(p)]))
      list.push_back(static_cast<std::int16_t>(p));
  }
  return list;
}

void deleteAlreadyAssignedPlanets(Game& g, int a, std::vector<colonizable>& list,
                                  const std::vector<std::int16_t>* ships) {
  const State& s = *g.state;
  // Takes the last entry at the star.
  takeAssignedPlanets(g, a, ships, [&](int star) {
    for (std::size_t k = list.size(); k-- > 0;) {
      if (s.planet(list[k].planet).Star == star) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
        return true;
      }
    }
    return false;
  });
}

int bestUncolonizedUndestinedPlanet(Game& g, int a) {
  auto list = getColonizablePlanets(g, a);
  clib::Qsort(list, 6, [](const colonizable& x, const colonizable& y) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(x.value) -
                                     static_cast<std::uint32_t>(y.value));
  });
  deleteAlreadyAssignedPlanets(g, a, list);
  return list.empty() ? -1 : list.back().planet;
}

void applyEvolutionaryUpgrades(Game& g) {
  State& s = *g.state;
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    Player& pl = s.Players[static_cast<std::size_t>(p)];
    if (!pl.Evolved || pl.EvolutionApplied) continue;
    std::copy(pl.BasePicks.begin() + 1, pl.BasePicks.end(), pl.Picks.begin() + 1);
    pl.EvolutionApplied = 1;
  }
}

}  // namespace starmantle::game
