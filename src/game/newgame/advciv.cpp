// Advanced-civilisation starts: extra colonies on good planets near every
// home, as many for each player, the weaker empires' planets improved
// toward the best one's worth, and leaders for every player.
#include <algorithm>
#include <array>
#include <memory>
#include <numeric>

#include "base/bytes.h"
#include "clib/qsort.h"
#include "game/ai/analysis.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/moveorders.h"
#include "game/newgame/empires.h"
#include "game/newgame/generation.h"
#include "game/turn/random_helpers.h"

namespace starmantle::game {
namespace {

constexpr int kSeedByte = 218;
constexpr std::int32_t kTaken = -32766;

// A candidate planet in a player's list; planet is -1 while the entry is unused. Worth and
// proximity hold for one round only and are computed again in the next.
struct advEntry {
  std::uint8_t ownStar = 0;
  std::int16_t proximity = 0;
  std::int32_t worth = 0;
  std::int16_t planet = -1;
  std::uint8_t taken = 0;
};

// Stored at the index of its own star number. A dist of 9999 means not yet in range, as the planet
// list takes stars up to 9 parsecs.
struct advStar {
  std::int16_t star = -1;
  std::int16_t dist = 9999;
};

// Only the first listLen entries are live. A planet's listed flag stays set after its entry leaves
// the list, so a planet handed out is not entered again.
struct advPlayer {
  std::int16_t inRange = 0, listLen = 0, taken = 0, reach = 0;
  std::array<std::uint8_t, kMaxPlanets> listed{};
  std::array<advStar, kMaxStars> stars{};
  std::array<advEntry, kMaxPlanets> entries{};
};

// The working record of one advanced start (Game.adv of the classic game),
// kept on the stack of the call since nothing else reads it.
struct advCiv {
  std::array<advPlayer, kMaxPlayers> player{};
  std::array<std::array<std::int32_t, kMaxStars>, kMaxStars> parsec{};
  // The player a planet is chosen for, and below it the player who holds a star; -1 is nobody.
  std::array<std::int8_t, kMaxPlanets> selected{};
  std::array<std::int8_t, kMaxStars> starOwner{};
};

struct worthiness {
  std::int32_t worth = 0;
  std::uint8_t ownStar = 0;
  std::int16_t proximity = 0;
};

// Claims the home stars, lets chooseAdvCivPlanets fill selected, improves the weaker empires'
// planets and founds the colonies last. Until that last loop a choice exists only in a_, so
// planets are still rated as uncolonized ones while the averages are compared.
class advStart {
 public:
  explicit advStart(Game& g) : g_(g), s_(*g.state) {}

  void run() {
    // Starting again from the seed in the settings makes the result independent of how many draws
    // the earlier steps took, for example when the galaxy had to be laid out several times.
    s_.Random.Set(base::loadU32(g_.settings.Data.data() + kSeedByte));
    a_.selected.fill(-1);
    a_.starOwner.fill(-1);
    for (int i = 0; i < players(); ++i) {
      advPlayer& p = a_.player[static_cast<std::size_t>(i)];
      const int hp = s_.Players[static_cast<std::size_t>(i)].HomePlanet;
      const int hs = s_.planet(hp).Star;
      p.entries.fill(advEntry{});
      p.stars.fill(advStar{});
      p.stars[static_cast<std::size_t>(hs)].star = static_cast<std::int16_t>(hs);
      a_.starOwner[static_cast<std::size_t>(hs)] = static_cast<std::int8_t>(i);
      if (hp >= 0 && hp < kMaxPlanets) {
        advEntry& e = p.entries[static_cast<std::size_t>(hp)];
        e.ownStar = 1;
        e.taken = 1;
        e.worth = kTaken;
        e.planet = static_cast<std::int16_t>(hp);
      }
    }
    buildParsecStarDistances();
    chooseAdvCivPlanets();
    twiddleSelectedAdvCivPlanets();
    // The walk goes by planet number, so the new colony records follow that order and not the
    // order in which the planets were chosen.
    for (int p = 0; p < s_.PlanetCount && p < kMaxPlanets; ++p) {
      const int owner = a_.selected[static_cast<std::size_t>(p)];
      if (owner >= 0) initHomeworldColony2(g_, p, owner, false);
    }
  }

 private:
  int players() const { return std::min<int>(s_.NumPlayers, kMaxPlayers); }
  int stars() const { return std::min<int>(s_.NumStars, kMaxStars); }
  int homeStar(int player) const {
    return s_.planet(s_.Players[static_cast<std::size_t>(player)].HomePlanet).Star;
  }
  int starOfPlanet(int planet) const { return s_.planet(planet).Star; }
  std::int16_t parsec(int a, int b) const {
    if (a < 0 || b < 0 || a >= kMaxStars || b >= kMaxStars) return -1;
    return static_cast<std::int16_t>(
        a_.parsec[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)]);
  }
  // The number of extra colonies per player: half the stars shared out in tenths, rounded up, less
  // one. 54 stars and 4 players give 27 * 10 / 4 = 67, then 76 / 10 = 7, so 6. 16 stars and 8
  // players give 0, and nobody gets any.
  int limit() const {
    const int q = s_.NumStars / 2 * 10 / std::max<int>(s_.NumPlayers, 1);
    return (q + 9) / 10 - 1;
  }

  void buildParsecStarDistances() {
    // Pairs without a star keep -1, which loses to the 0 that the search for the largest distance
    // starts from, so that search may run over the whole table.
    for (int i = 0; i < kMaxStars; ++i) a_.parsec[static_cast<std::size_t>(i)].fill(-1);
    for (int i = 0; i < stars(); ++i)
      for (int j = 0; j < stars(); ++j)
        a_.parsec[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
            i == j ? 0 : parsecsBetweenStars(g_, i, j);
  }

  // Opens a round: notes the stars within 9 parsecs of a star the player holds, with the least
  // distance to any of them, then extends and rates the planet list. Entries are kept from round
  // to round, so the range only grows as stars are won. Star 0 and stars with Special 9 are
  // neither a starting point nor a target.
  void buildAdvCivStarList() {
    std::int32_t m = 0;
    for (int i = 0; i < players(); ++i) {
      advPlayer& p = a_.player[static_cast<std::size_t>(i)];
      p.inRange = 0;
      const int hs = homeStar(i);
      for (int j = 1; j < kMaxStars; ++j)
        m = std::max(m, a_.parsec[static_cast<std::size_t>(hs)][static_cast<std::size_t>(j)]);
      p.reach = static_cast<std::int16_t>(m);
      for (int j = 1; j < kMaxStars && j < s_.NumStars; ++j) {
        if (s_.Stars[static_cast<std::size_t>(j)].Special == 9 ||
            a_.starOwner[static_cast<std::size_t>(j)] != i)
          continue;
        for (int k = 1; k < stars(); ++k) {
          const int d = parsec(j, k);
          if (d > 9 || s_.Stars[static_cast<std::size_t>(k)].Special == 9) continue;
          advStar& r = p.stars[static_cast<std::size_t>(k)];
          r.star = static_cast<std::int16_t>(k);
          r.dist = static_cast<std::int16_t>(std::min<int>(r.dist, d));
        }
      }
    }
    buildAdvCivPlanetList();
    getWorthForAllPlanets();
  }

  void buildAdvCivPlanetList() {
    for (int i = 0; i < players(); ++i) {
      advPlayer& p = a_.player[static_cast<std::size_t>(i)];
      for (const advStar& r : p.stars) {
        if (r.dist > 9 || r.star <= 0) continue;
        ++p.inRange;
        for (int o = 0; o < 5; ++o) {
          const int b = s_.star(r.star).Planets[static_cast<std::size_t>(o)];
          if (b < 0 || b >= kMaxPlanets) continue;
          const Planet& pl = s_.Planets[static_cast<std::size_t>(b)];
          // Type 3 without a colony is the condition for a candidate; the listed flag keeps a
          // planet from being entered again in a later round.
          if (pl.Type != 3 || p.listed[static_cast<std::size_t>(b)] || pl.Colony != -1) continue;
          if (p.listLen >= kMaxPlanets) continue;
          p.entries[static_cast<std::size_t>(p.listLen)] =
              advEntry{0, 0, 0, static_cast<std::int16_t>(b), 0};
          ++p.listLen;
          p.listed[static_cast<std::size_t>(b)] = 1;
        }
      }
    }
  }

  // All worths are computed anew because the last round changed who holds which star. A planet
  // already chosen keeps the default worth of 0.
  void getWorthForAllPlanets() {
    for (int i = 0; i < players(); ++i) {
      advPlayer& p = a_.player[static_cast<std::size_t>(i)];
      for (int k = 0; k < p.listLen; ++k) {
        advEntry& e = p.entries[static_cast<std::size_t>(k)];
        worthiness w;
        if (e.planet != -1 && a_.selected[static_cast<std::size_t>(e.planet)] == -1)
          w = advCivPlanetWorthiness(i, e.planet);
        e.worth = w.worth;
        e.ownStar = w.ownStar;
        e.proximity = w.proximity;
      }
      // The difference is positive when b is worth more, which sorts the highest worth to the
      // front. Subtracting as unsigned makes an overflow wrap instead of being undefined.
      clib::Qsort(std::span<advEntry>(p.entries), 10, [](const advEntry& a, const advEntry& b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(b.worth) -
                                         static_cast<std::uint32_t>(a.worth));
      });
    }
  }

  // Adds the proximity bonus, a percentage of the plain worth, to that worth, of which only 67 %
  // counts at a star the player already holds. With a plain worth of 200 and a bonus of 30 the
  // result is 60 + 200 = 260 at a new star and 60 + 134 = 194 at an own one.
  worthiness advCivPlanetWorthiness(int player, int planet) {
    if (planet < 0) return {-1, 0, 0};
    const std::int32_t e = uncolonizedPlanetWorthToPlayer(g_, planet, player);
    const std::int32_t d = proximityBonus(player, planet) * e / 100;
    const bool own = a_.starOwner[static_cast<std::size_t>(starOfPlanet(planet))] == player;
    return {d + (own ? e * 67 / 100 : e), static_cast<std::uint8_t>(own ? 1 : 0),
            static_cast<std::int16_t>(d)};
  }

  // Sums a percentage over the stars the player holds, more for nearer ones. Held stars at 2, 4
  // and 5 parsecs give 20 + 10 + 5 = 35; the planet's own star, at distance 0, adds nothing.
  std::int32_t proximityBonus(int player, int planet) {
    const advPlayer& p = a_.player[static_cast<std::size_t>(player)];
    const int ps = starOfPlanet(planet);
    std::int32_t bonus = 0;
    for (int k = 0; k < stars(); ++k) {
      const int s = p.stars[static_cast<std::size_t>(k)].star;
      if (s < 0 || a_.starOwner[static_cast<std::size_t>(s)] != player) continue;
      const int h = parsec(s, ps);
      bonus += h == 1 || h == 2 ? 20 : h == 3 || h == 4 ? 10 : h == 5 ? 5 : 0;
    }
    return bonus;
  }

  // Answers an index into the player's list, not a planet number, or -1 when the limit is reached
  // or nothing fits. The list is sorted by worth, so the first entry that passes is the best one.
  // A star held by another player is refused.
  int getNextAdvCivPlanet(int player) {
    const advPlayer& p = a_.player[static_cast<std::size_t>(player)];
    if (p.taken >= limit()) return -1;
    // The greatest distance from the home star. Galaxy size 2 gives 11, a reach of 40 gives 16,
    // and the larger of the two counts.
    const int d = std::max<int>(g_.settings.GalaxySize() + 9, 4 * p.reach / 10);
    const int hs = homeStar(player);
    for (int k = 0; k < p.listLen; ++k) {
      const advEntry& e = p.entries[static_cast<std::size_t>(k)];
      if (e.planet == -1 || a_.selected[static_cast<std::size_t>(e.planet)] != -1) continue;
      const int ps = starOfPlanet(e.planet);
      const int owner = a_.starOwner[static_cast<std::size_t>(ps)];
      if (owner != -1 && owner != player) continue;
      if (parsec(hs, ps) <= d) return k;
    }
    return -1;
  }

  // Works in rounds that give one planet to every player or to none, which is what keeps the
  // number of colonies equal.
  void chooseAdvCivPlanets() {
    std::array<std::int16_t, 8> order;
    order.fill(-1);
    for (int i = 0; i < players(); ++i)
      order[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
    int active = players();
    while (active > 0) {
      std::array<int, 8> chosen;
      chosen.fill(-1);
      // Must come before the choices: the indexes in chosen point into these lists, which then
      // stay unchanged until the round is settled.
      buildAdvCivStarList();
      // The order matters, since a choice closes its star to the players who come later in the
      // round.
      randomizeList(g_, order);
      for (int k = 0; k < 8; ++k) {
        const int v = order[static_cast<std::size_t>(k)];
        if (v == -1) continue;
        const int b = getNextAdvCivPlanet(v);
        if (b == -1) {
          // The slot numbered as the player, not the slot of the order.
          order[static_cast<std::size_t>(v)] = -1;
          --active;
          continue;
        }
        chosen[static_cast<std::size_t>(v)] = b;
        const int d =
            a_.player[static_cast<std::size_t>(v)].entries[static_cast<std::size_t>(b)].planet;
        // Marked at once and not at the end of the round, so the next player in the order already
        // sees the planet and its star as gone.
        a_.selected[static_cast<std::size_t>(d)] = static_cast<std::int8_t>(v);
        a_.starOwner[static_cast<std::size_t>(starOfPlanet(d))] = static_cast<std::int8_t>(v);
      }
      const int got = static_cast<int>(
          std::count_if(chosen.begin(), chosen.begin() + players(), [](int c) { return c >= 0; }));
      // Somebody went without, so the planets chosen in this round are released and active = 0
      // ends the loop.
      if (got < players()) {
        for (int i = 0; i < players(); ++i) {
          const int c = chosen[static_cast<std::size_t>(i)];
          if (c < 0) continue;
          const int d =
              a_.player[static_cast<std::size_t>(i)].entries[static_cast<std::size_t>(c)].planet;
          a_.selected[static_cast<std::size_t>(d)] = -1;
        }
        active = 0;
        continue;
      }
      for (int i = 0; i < players(); ++i) {
        advPlayer& p = a_.player[static_cast<std::size_t>(i)];
        ++p.taken;
        advEntry& e = p.entries[static_cast<std::size_t>(chosen[static_cast<std::size_t>(i)])];
        e.taken = 1;
        e.worth = kTaken;
        // The last entry fills the gap. That breaks the sorting, which the next round restores
        // before anything is chosen from the list.
        if (p.listLen > 1) e = p.entries[static_cast<std::size_t>(p.listLen - 1)];
        --p.listLen;
        // Complete rounds raise taken for all players together, so they reach the limit in the
        // same round and active falls to 0.
        if (p.taken >= limit()) {
          order[static_cast<std::size_t>(i)] = -1;
          --active;
        }
      }
    }
  }

  // The average is in tenths: worths of 120 and 135 give 255 * 10 / 2 = 1275. It is computed from
  // the planets as they stand, so improvements count at the next call.
  std::int32_t playersPlanetWorthinessAverage(int player) {
    std::int32_t sum = 0;
    for (int p = 0; p < s_.PlanetCount && p < kMaxPlanets; ++p)
      if (a_.selected[static_cast<std::size_t>(p)] == player)
        sum += advCivPlanetWorthiness(player, p).worth;
    const int taken = a_.player[static_cast<std::size_t>(player)].taken;
    if (taken == 0) {
      logOnce(g_,
              "Get_Players_Planet_Worthiness_Average_: no planets (the original divides by zero)");
      return 0;
    }
    return sum * 10 / taken;
  }

  // One improvement step. room holds the steps left for size, climate and minerals and serves as
  // the weights of the draw; the step taken is subtracted. True means that no step was left to
  // draw.
  static bool twiddlePlanet(Game& g, Planet& p, std::array<std::uint8_t, 3>& room) {
    const int c = getWeightedChoiceChar(g.state->Random, room);
    if (c < 0) return true;
    if (c == 0) p.Size = static_cast<std::uint8_t>(std::min(p.Size + 1, 4));
    if (c == 1) p.Climate = static_cast<std::uint8_t>(std::min(p.Climate + 1, 9));
    if (c == 2) p.Minerals = static_cast<std::uint8_t>(std::min(p.Minerals + 1, 4));
    --room[static_cast<std::size_t>(c)];
    return false;
  }

  // The highest average sets the goal, 90 % of it: 1275 gives 1147. The chosen planets of the
  // other players are then improved in order of planet number until their owner's average reaches
  // it.
  void twiddleSelectedAdvCivPlanets() {
    int best = 0;
    std::int32_t bestAvg = 0;
    for (int i = 0; i < players(); ++i) {
      const std::int32_t avg = playersPlanetWorthinessAverage(i);
      if (i == 0 || avg > bestAvg) best = i, bestAvg = avg;
    }
    const std::int32_t goal = static_cast<std::int16_t>(bestAvg) * 90 / 100;
    std::array<int, 8> specials{};
    for (int p = 0; p < s_.PlanetCount && p < kMaxPlanets; ++p) {
      const int owner = a_.selected[static_cast<std::size_t>(p)];
      const int sp = s_.Planets[static_cast<std::size_t>(p)].Special;
      if (owner >= 0 && (sp == 4 || sp == 5 || sp == 10))
        ++specials[static_cast<std::size_t>(owner)];
    }
    auto reached = [&](int i) {
      return static_cast<std::int16_t>(playersPlanetWorthinessAverage(i)) >= goal;
    };
    for (int i = 0; i < players(); ++i) {
      if (i == best) continue;
      for (int p = 0; p < s_.PlanetCount && p < kMaxPlanets; ++p) {
        if (a_.selected[static_cast<std::size_t>(p)] != i) continue;
        Planet& pl = s_.Planets[static_cast<std::size_t>(p)];
        Star& star = s_.Stars[static_cast<std::size_t>(pl.Star)];
        // The climate is improved towards 8. A climate of 9 needs the test, because 8 - 9 stored
        // in an unsigned byte would be 255 steps.
        std::array<std::uint8_t, 3> room{
            static_cast<std::uint8_t>(4 - pl.Size),
            static_cast<std::uint8_t>(pl.Climate < 8 ? 8 - pl.Climate : 0),
            static_cast<std::uint8_t>(4 - pl.Minerals)};
        bool done = false;
        // A player with fewer of the specials 4, 5 and 10 than the best one may get one, but only
        // where neither planet nor star has a special. Up to 100 draws look for it, and other
        // results are discarded.
        if (specials[static_cast<std::size_t>(i)] < specials[static_cast<std::size_t>(best)] &&
            pl.Special == 0 && star.Special == 0) {
          bool wormhole = false;
          std::uint8_t sp = 0;
          for (int k = 0; k < 100; ++k) {
            getPlanetOrStarSpecial(g_, pl.Star, wormhole, sp, false, 0, false);
            if (sp == 4 || sp == 5 || sp == 10) break;
            sp = 0;
          }
          if (sp != 0) {
            pl.Special = star.Special = sp;
            ++specials[static_cast<std::size_t>(i)];
          }
          done = reached(i);
        }
        // At most six steps per planet. The secondary data is set before reached() so that the
        // average is taken from the changed planet. Since done starts as false, a player already
        // at the goal can still get a step on the first planet.
        for (int k = 0; k < 6 && !done; ++k) {
          const bool full = twiddlePlanet(g_, pl, room);
          setSecondaryPlanetData(g_, pl.Star, p);
          done = reached(i);
          if (full) break;
        }
        if (done) break;
      }
    }
  }

  Game& g_;
  State& s_;
  advCiv a_{};
};

}  // namespace

void advancedCivilizationColonies(Game& g) {
  // About 300 KB: kept off the stack.
  auto start = std::make_unique<advStart>(g);
  start->run();
}

// Players with Picks[19] set get one leader out of the first ten; after that the others get two
// each.
void allocateAdvCivGameOfficers(Game& g) {
  State& s = *g.state;
  std::array<int, kMaxLeaders> list;
  std::array<bool, kMaxLeaders> given{};
  auto shuffle = [&](int n) {
    // The list starts in order again at every call, so the second shuffle knows nothing of the
    // first and given must remember who is gone. Swaps stay among the first n places; the leaders
    // behind them keep their order.
    std::iota(list.begin(), list.end(), 0);
    for (int k = 0; k < (n == 10 ? 10 : 25); ++k) {
      const int x = genDraw(g, n) - 1, y = genDraw(g, n) - 1;
      if (x != y) std::swap(list[static_cast<std::size_t>(x)], list[static_cast<std::size_t>(y)]);
    }
  };
  auto give = [&](int leader, int player) {
    Leader& l = s.Leaders[static_cast<std::size_t>(leader)];
    l.Status = 4;
    l.Owner = static_cast<std::int8_t>(player);
    given[static_cast<std::size_t>(leader)] = true;
  };
  const int n = std::min<int>(s.NumPlayers, kMaxPlayers);
  shuffle(10);
  int at = 0;
  for (int i = 0; i < n; ++i)
    if (s.Players[static_cast<std::size_t>(i)].Picks[19] != 0)
      give(list[static_cast<std::size_t>(at++)], i);
  shuffle(25);
  for (int i = 0; i < n; ++i) {
    if (s.Players[static_cast<std::size_t>(i)].Picks[19] != 0) continue;
    for (int k = 0; k < 2; ++k) {
      // Takes the first leader in the shuffled order who is still free, once for each of the two.
      for (int l : list) {
        if (given[static_cast<std::size_t>(l)]) continue;
        give(l, i);
        break;
      }
    }
  }
}

}  // namespace starmantle::game
