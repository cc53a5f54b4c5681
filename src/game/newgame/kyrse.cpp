// The fixed features of a new galaxy: the central star moved near the
// middle of the map, the space monsters guarding improved systems and the
// central star's guardian, the wormholes between distant stars, and the
// marooned heroes waiting at their stars.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "clib/qsort.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/moveorders.h"
#include "game/newgame/empires.h"
#include "game/newgame/gen_state.h"
#include "game/newgame/generation.h"
#include "game/turn/random_helpers.h"
#include "game/turn/turn_monsters.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kCentralName = 0x179577;      // 6 bytes with the zero
constexpr std::uint32_t kCentralNameText = 0x179433;  // the same name
// Address of one byte in the executable image; a nonzero byte makes setWormholeID store -1 in
// place of links.
constexpr std::uint32_t kPatchNoWormholes = 0x1783D3;
constexpr int kGuardian = 9;
// The classic repeats without limit; real data ends far sooner.
constexpr int kMaxSpecialDraws = 1000;

Star& kyrseStarOf(Game& g, int s) { return g.state->Stars[static_cast<std::size_t>(s)]; }
Planet& kyrsePlanetOf(Game& g, int p) { return g.state->Planets[static_cast<std::size_t>(p)]; }
int stars(Game& g) { return std::min<int>(g.state->NumStars, kMaxStars); }

// An empty orbit and an index outside the planet table both come back as -1, so callers test only
// for >= 0.
int kyrseBody(Game& g, int s, int o) {
  const int p = kyrseStarOf(g, s).Planets[static_cast<std::size_t>(o)];
  return p >= 0 && p < kMaxPlanets ? p : -1;
}

bool hasBody(Game& g, int s) {
  for (int o = 0; o < 5; ++o)
    if (kyrseBody(g, s, o) >= 0) return true;
  return false;
}

bool isHomeStar(Game& g, int s) {
  const State& S = *g.state;
  for (int p = 0; p < S.NumPlayers && p < kMaxPlayers; ++p) {
    const int hp = S.Players[static_cast<std::size_t>(p)].HomePlanet;
    // The test for a real body keeps a negative HomePlanet from matching an empty orbit, since
    // kyrseBody gives -1 for those.
    for (int o = 0; o < 5; ++o)
      if (kyrseBody(g, s, o) >= 0 && kyrseBody(g, s, o) == hp) return true;
  }
  return false;
}

bool isNearestFood(Game& g, int s) {
  const auto& nf = genRecord(g).nearestFood;
  return std::find(nf.begin(), nf.end(), s) != nf.end();
}

std::int32_t kyrseSqDist(const Star& a, const Star& b) {
  const std::int32_t dx = a.X - b.X, dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}

}  // namespace

// The centre point follows the map scale: at CurMapScale 15 it is 253 * 15 / 10 + 21 = 400 across
// and 321 down. Home stars and nearestFood stars are passed over in both the near search and the
// fallback.
int getKyrseStarID(Game& g) {
  const State& S = *g.state;
  const int n = stars(g);
  const int cx = 253 * S.CurMapScale / 10 + 21, cy = 200 * S.CurMapScale / 10 + 21;
  struct cand {
    std::int32_t dist = -1;
    std::int16_t star = -1;
  };
  std::vector<cand> list(static_cast<std::size_t>(n));
  std::vector<bool> taken(static_cast<std::size_t>(n));
  int k = 0;
  // The radius widens from 4 to 7, and the count is tested only between rounds, so one round can
  // take more than four stars. The taken flags keep a star from being listed twice.
  for (int r = 4; r <= 7 && k < 4; ++r) {
    for (int j = 0; j < n; ++j) {
      if (taken[static_cast<std::size_t>(j)] || isHomeStar(g, j) || isNearestFood(g, j)) continue;
      const Star& st = S.Stars[static_cast<std::size_t>(j)];
      const int d = parsecsBetweenPoints(st.X, st.Y, cx, cy);
      if (d < r) {
        taken[static_cast<std::size_t>(j)] = true;
        list[static_cast<std::size_t>(k++)] = {d, static_cast<std::int16_t>(j)};
      }
    }
  }
  clib::Qsort(std::span<cand>(list), 6,
              [](const cand& a, const cand& b) { return a.dist - b.dist; });
  std::vector<int> near;
  for (const cand& c : list)
    if (c.dist > 0) near.push_back(c.star);
  if (near.size() >= 2)
    return near[static_cast<std::size_t>(genDraw(g, static_cast<int>(near.size())) - 1)];
  // Needs at least one star that is neither a home star nor in nearestFood, or the loop never
  // ends.
  for (;;) {
    const int s = genDraw(g, S.NumStars) - 1;
    if (!isHomeStar(g, s) && !isNearestFood(g, s)) return s;
  }
}

// Star 0 becomes the central star by trading coordinates with the star picked, so both keep their
// index and planets. The result is the index of the star now at star 0's old place.
int generateKyrse(Game& g) {
  State& S = *g.state;
  const int s = getKyrseStarID(g);
  Star& s0 = kyrseStarOf(g, 0);
  int a = -1;
  // With bodies in both orbits, a draw of 1 in 3 gives orbit 4, which overrides orbit 3; orbit 3
  // stays in 1/2 * 2/3 = 1/3 of cases. Otherwise orbit 2, 3 or 4 is drawn, whether or not a body
  // is there.
  for (int o = 3; o <= 4; ++o)
    if (kyrseBody(g, 0, o) >= 0 && genDraw(g, o - 1) == 1) a = o;
  if (a < 0) a = genDraw(g, 3) + 1;
  if (kyrseBody(g, 0, a) < 0) {
    if (S.PlanetCount >= kMaxPlanets) {
      logOnce(g, "Generate_Kyrse_: no free planet record; the central star has no planet");
      a = -1;
    } else {
      s0.Planets[static_cast<std::size_t>(a)] = S.PlanetCount++;
    }
  }
  for (int o = 0; o < 5; ++o)
    if (o != a && kyrseBody(g, 0, o) >= 0) kyrsePlanetOf(g, kyrseBody(g, 0, o)).Type = 1;
  s0.Special = 11;
  const auto name = g.exe->bytes(kCentralName, 6);
  std::copy(name.begin(), name.end(), s0.Name.begin());
  if (s0.SpectralClass == 6) s0.SpectralClass = static_cast<std::uint8_t>(genDraw(g, 6) - 1);
  Star& other = kyrseStarOf(g, s);
  std::swap(s0.X, other.X);
  std::swap(s0.Y, other.Y);
  if (a >= 0) {
    const int p = kyrseBody(g, 0, a);
    Planet& pl = kyrsePlanetOf(g, p);
    // The record may belong to a body generated earlier, so it is cleared before the new values go
    // in. The food and farm calls come last, with climate and size already set.
    pl = Planet{};
    pl.Colony = -1;
    pl.Star = 0;
    pl.Orbit = static_cast<std::uint8_t>(a);
    pl.Type = 3;
    pl.Size = 4;
    pl.Gravity = 1;
    pl.ClimateGroup = 2;
    pl.Climate = 9;
    pl.Minerals = 4;
    pl.Special = 11;
    pl.FoodPerFarmer = generateFoodPerFarmer(g, 0, p);
    pl.MaxFarms = generateMaxFarms(g, 0, p);
  }
  return s;
}

bool starIsKyrse(Game& g, int star) {
  const Star* st = g.state->starAt(star);
  return st && save::CString(st->Name) == g.exe->cstring(kCentralNameText);
}

bool monsterCandidate(Game& g, int star) {
  if (starIsKyrse(g, star) || isHomeStar(g, star) || isNearestFood(g, star)) return false;
  for (int o = 0; o < 5; ++o)
    if (const int p = kyrseBody(g, star, o); p >= 0 && kyrsePlanetOf(g, p).Colony != -1)
      return false;
  return hasBody(g, star) && kyrseStarOf(g, star).SpectralClass != 6;
}

// Only marks stars; makeSystemMonstersIntoShips builds the ships from the marks. The early return
// on a zero scale keeps it out of the divisions.
void makeSystemMonsters(Game& g) {
  State& S = *g.state;
  genState& gen = genRecord(g);
  if (S.CurMapScale == 0) return;
  const std::int32_t mx = S.MapMaxX * 10 / S.CurMapScale, my = S.MapMaxY * 10 / S.CurMapScale;
  const std::int32_t spread = mx * mx + my * my;
  if (gen.nSpaceMonsters > 20) gen.nSpaceMonsters = 20;
  if (gen.nSpaceMonsters == 0) return;
  const int n = stars(g);
  std::vector<std::uint16_t> weights(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) weights[static_cast<std::size_t>(i)] = monsterCandidate(g, i) ? 1 : 0;
  std::vector<int> chosen;
  for (int m = 0; m < gen.nSpaceMonsters; ++m) {
    // The required squared distance shrinks as monsters are added: the second needs spread / 2,
    // the third spread / 4, the fourth spread / 6. The first has nothing to be near.
    const std::int32_t minSq = spread / (m == 0 ? 1 : 2 * m);
    int f = -1;
    for (int t = 0; t < 251; ++t) {
      const int d = getWeightedChoiceShort(S.Random, weights);
      if (d < 0) break;
      const bool spaced = std::all_of(chosen.begin(), chosen.end(), [&](int c) {
        return kyrseSqDist(kyrseStarOf(g, c), kyrseStarOf(g, d)) >= minSq;
      });
      if (spaced) {
        f = d;
        break;
      }
    }
    // One monster without a place after 251 draws ends the placing, so fewer than nSpaceMonsters
    // may be marked.
    if (f < 0) return;
    Star& st = kyrseStarOf(g, f);
    // TwinkleFrame holds the star's own special while 9 stands as the marker; the two must be
    // restored together.
    st.TwinkleFrame = static_cast<std::int8_t>(st.Special);
    st.Special = 9;
    weights[static_cast<std::size_t>(f)] = 0;
    chosen.push_back(f);
  }
}

int randomPlanet(Game& g, int star) {
  std::array<std::uint16_t, 5> w{};
  for (int o = 0; o < 5; ++o) {
    const int p = kyrseBody(g, star, o);
    const int type = p >= 0 ? kyrsePlanetOf(g, p).Type : 0;
    w[static_cast<std::size_t>(o)] = type >= 1 && type <= 3 ? 1 : 0;
  }
  const int o = getWeightedChoiceShort(g.state->Random, w);
  return o < 0 ? -1 : kyrseBody(g, star, o);
}

// Bit n of the mask stands for star special n: 0xA96 has bits 1, 2, 4, 7, 9 and 11. Bit 0 is clear
// in all three masks, so a star with special 0 and a planet special is left as it is, and a draw
// is made only where neither the star nor its planets have one.
void setSpecialForStarGuardedByMonster(Game& g, int star, int kind) {
  const std::uint32_t mask = kind == 12 ? 0xA96 : kind == 13 ? 0xF4E : 2;
  Star& st = kyrseStarOf(g, star);
  for (int o = 0; o < 5; ++o) {
    const int p = kyrseBody(g, star, o);
    if (p < 0 || kyrsePlanetOf(g, p).Special == 0) continue;
    if ((mask >> st.Special & 1) == 0) return;
    for (int k = 0; k < 5; ++k)
      if (const int b = kyrseBody(g, star, k); b >= 0) kyrsePlanetOf(g, b).Special = 0;
    break;
  }
  bool wormhole = false;
  for (int n = 0; st.Special == 0; ++n) {
    if (n == kMaxSpecialDraws) {
      logOnce(g,
              "Set_Special_For_Star_Guarded_By_Monster_: no special after 1000 draws; none given");
      st.Special = 0;
      return;
    }
    getPlanetOrStarSpecial(g, star, wormhole, st.Special, true, mask, false);
  }
}

void upgradePlanetGuardedByMonster(Game& g, int planet, int kind) {
  if (planet < 0 || planet >= kMaxPlanets) return;
  Planet& p = kyrsePlanetOf(g, planet);
  std::array<std::uint16_t, 5> sizes{}, minerals{};
  std::array<std::uint16_t, 10> climates{};
  const bool wasPlanet = p.Type == 3;
  auto on = [](auto& w, std::initializer_list<int> ks) {
    for (int k : ks) w[static_cast<std::size_t>(k)] = 1;
  };
  on(minerals, {3, 4});
  if (kind == 10 || kind == 12)
    on(sizes, {2, 3, 4});
  else
    on(sizes, {3, 4});
  const bool allClimates = kind == 10 || kind == 13;
  if (allClimates) {
    // A body already of Type 3 leaves climates empty here, and its climate draw is skipped below.
    if (!wasPlanet) climates.fill(1);
  } else {
    on(climates, {8, 9});
  }
  p.Type = 3;
  const int s = getWeightedChoiceShort(g.state->Random, sizes);
  // The draws only raise values: a Size of 4 stays 4 when 3 is drawn.
  if (p.Size < s) p.Size = static_cast<std::uint8_t>(s);
  const int n = getWeightedChoiceShort(g.state->Random, minerals);
  if (p.Minerals < n) p.Minerals = static_cast<std::uint8_t>(n);
  if (!allClimates || !wasPlanet) {
    const int c = getWeightedChoiceShort(g.state->Random, climates);
    if (p.Climate < c) p.Climate = static_cast<std::uint8_t>(c);
  }
  setSecondaryPlanetData(g, p.Star, planet);
  setSpecialForStarGuardedByMonster(g, p.Star, kind);
}

void makeSystemMonstersIntoShips(Game& g) {
  State& S = *g.state;
  auto reserve = [&] {
    if (S.NumShips < kMaxShips) S.Ships[static_cast<std::size_t>(S.NumShips)].Owner = 8;
  };
  for (int i = stars(g) - 1; i >= 0; --i) {
    Star& st = kyrseStarOf(g, i);
    if (st.Special != 9) continue;
    const int kind = genDraw(g, 5) - 1 + 10;
    const int p = randomPlanet(g, i);
    reserve();
    buildNonplayerShip(g, kind, i, false);
    // The real special must be back before the upgrade, whose mask test and draw read it; with 9
    // still there, no new special would be drawn.
    st.Special = static_cast<std::uint8_t>(st.TwinkleFrame);
    st.TwinkleFrame = 0;
    upgradePlanetGuardedByMonster(g, p, kind);
  }
  for (int i = 0; i < stars(g); ++i) {
    if (kyrseStarOf(g, i).Special != 11) continue;
    reserve();
    buildNonplayerShip(g, kGuardian, i, false);
    break;
  }
}

void setWormholeID(Game& g, int a, const std::array<bool, 72>& homeStars) {
  const int n = stars(g);
  const int limit = g.settings.GalaxySize() + 3;
  std::vector<int> cands;
  for (int b = 0; b < n && cands.size() < 19; ++b) {
    const Star& st = kyrseStarOf(g, b);
    if (b == a || homeStars[static_cast<std::size_t>(b)] || st.WormholeTo != -1 ||
        st.SpectralClass == 6 || st.Special != 0 || parsecsBetweenStars(g, a, b) <= limit)
      continue;
    cands.push_back(b);
  }
  const int collected = static_cast<int>(cands.size());
  bool any = false;
  // Candidates without a body keep their slot as -1, so they still count in collected and in the
  // range of the draws.
  for (int& c : cands) {
    if (!hasBody(g, c)) c = -1;
    any = any || c >= 0;
  }
  if (!any) return;
  for (int k = 0; k < collected * 5 / 3; ++k) {
    const int x = genDraw(g, collected), y = genDraw(g, collected);
    int& cx = cands[static_cast<std::size_t>(x - 1)];
    int& cy = cands[static_cast<std::size_t>(y - 1)];
    if (x != y && cx >= 0 && cy >= 0) std::swap(cx, cy);
  }
  int partner = -1, c = 1;
  for (int b : cands) {
    if (b < 0) continue;
    // The first live candidate is always taken, since a draw from 1 can only be 1, so partner is
    // set when the loop ends.
    if (genDraw(g, c) == 1) {
      partner = b;
      ++c;
    }
  }
  // The flag is read after the draws, so it changes the links but not the random sequence.
  const bool none = g.exe->u8(kPatchNoWormholes) != 0;
  kyrseStarOf(g, partner).WormholeTo = static_cast<std::int8_t>(none ? -1 : a);
  kyrseStarOf(g, a).WormholeTo = static_cast<std::int8_t>(none ? -1 : partner);
}

void generateWormholeLinks(Game& g) {
  const int n = stars(g);
  std::array<bool, 72> home{};
  for (int i = 0; i < n; ++i) home[static_cast<std::size_t>(i)] = isHomeStar(g, i);
  for (int w = 0; w < genRecord(g).nWormholes; ++w) {
    for (int t = 0; t < 201; ++t) {
      // The draw gives 1 to NumStars - 1, so star 0, the central star, is never the starting end
      // of a link.
      const int a = genDraw(g, g.state->NumStars - 1);
      if (a >= n) continue;
      const Star& st = kyrseStarOf(g, a);
      if (home[static_cast<std::size_t>(a)] || st.Special != 0 || !hasBody(g, a) ||
          st.SpectralClass == 6 || st.WormholeTo != -1)
        continue;
      // The attempt counts even when no partner is found, so there may be fewer links than
      // nWormholes.
      setWormholeID(g, a, home);
      break;
    }
  }
}

void assignMaroonedHeroes(Game& g) {
  State& S = *g.state;
  for (int s = 0; s < stars(g); ++s) {
    Star& st = kyrseStarOf(g, s);
    if (st.Special != 8) continue;
    bool placed = false;
    for (int t = 0; t < 100 && !placed; ++t) {
      Leader& l = S.Leaders[static_cast<std::size_t>(genDraw(g, 38) - 1)];
      if (l.Status != -1) continue;
      // Status 5 takes the leader out of later draws, so no hero waits at two stars.
      l.Status = 5;
      l.Location = static_cast<std::int16_t>(s);
      placed = true;
    }
    // After 100 draws without a free leader the star loses special 8, so it is not left marked for
    // a hero who was never placed.
    if (!placed) st.Special = 0;
  }
}

}  // namespace starmantle::game
