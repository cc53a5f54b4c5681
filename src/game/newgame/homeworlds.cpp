// The home worlds of a new galaxy: one home star per player, far enough
// apart, each made into a fair start (enough true planets, a home planet of
// the race's climate, size, minerals and gravity, the home colony, a planet
// within 4 parsecs and a food planet within 6).
#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

#include "clib/qsort.h"
#include "game/combat/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/moveorders.h"
#include "game/newgame/empires.h"
#include "game/newgame/gen_state.h"
#include "game/newgame/generation.h"

namespace starmantle::game {
namespace {

// Chooses and furnishes the home stars in one chain led by generateHomeWorlds. It tries smaller
// and smaller spacings until buildHomeStarList finds a group of stars that are all far enough from
// one another, marks them through Star.Owner, and calls modifyHomeWorlds, which finds them again
// by that mark and applies the enforce steps in a fixed order. The steps share State and the
// genState record, and they use PlanetCount as the index of the record being generated. A failed
// step ends the chain with false, and the galaxy has to be made again.
constexpr std::uint32_t kMinTruePlanets = 0x178485;   // signed byte
constexpr std::uint32_t kClimateInGroup = 0x17D77F;   // 4 bytes a climate
constexpr std::uint32_t kClassGroups = 0x17D761;      // 5 bytes a spectral class
constexpr std::uint32_t kMineralsByClass = 0x17D6EE;  // 10 rows x 6 classes
constexpr std::uint32_t kGravity = 0x17D72A;          // 5 a mineral richness
constexpr std::uint32_t kFarmsOfSize2 = 0x17D7FE;
constexpr std::uint32_t kCentralStarPatch = 0x1784DD;
constexpr std::uint32_t kPatchFlag4 = 0x1787B8, kPatchFlag2 = 0x1787C1, kPatchFlag8 = 0x178755;
constexpr std::uint32_t kHomeStartA = 0x17846E, kHomeStartB = 0x17844A, kHomeStartC = 0x178456,
                        kHomeStartD = 0x17847A;
// The most stars one candidate group can hold; further stars that would fit are passed over.
constexpr int kGroupSize = 20;
// Bounds that the classic data never reaches.
constexpr int kMaxRedraws = 1000;
constexpr int kMaxSteps = 1000;

State& st(Game& g) { return *g.state; }
Star& starOf(Game& g, int s) { return g.state->Stars[static_cast<std::size_t>(s)]; }
Planet& planetOf(Game& g, int p) { return g.state->Planets[static_cast<std::size_t>(p)]; }

// Reads the layout of starDist.far: star 19 is bit 3 of byte 2.
bool bit(const std::array<std::uint8_t, 9>& set, int j) {
  return (set[static_cast<std::size_t>(j / 8)] >> (j % 8) & 1) != 0;
}

// Squared, so that spacings compare in whole numbers without a root; minSq is squared as well.
std::int32_t sqDist(const Star& a, const Star& b) {
  const std::int32_t dx = a.X - b.X, dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}

// A body index of the star's slot o, or -1 (also for one outside the table).
int body(Game& g, int s, int o) {
  const int p = starOf(g, s).Planets[static_cast<std::size_t>(o)];
  return p >= 0 && p < kMaxPlanets ? p : -1;
}

// Accepts the -1 that body gives for an empty slot, so callers can pass its result straight in.
bool isTruePlanet(Game& g, int p) { return p >= 0 && planetOf(g, p).Type == 3; }

int truePlanets(Game& g, int s) {
  int n = 0;
  for (int o = 0; o < 5; ++o) n += isTruePlanet(g, body(g, s, o)) ? 1 : 0;
  return n;
}

// A new spectral class for the star, drawn while the test fails; false
// (logged once) when no class passes after the bound.
template <class F>
bool redrawClassWhile(Game& g, int s, F&& fails, std::string_view routine) {
  // The test runs before the first draw, so a star that already fits keeps its class and uses up
  // no random number. The class from the last permitted draw is still tested before giving up.
  for (int n = 0; fails(); ++n) {
    if (n == kMaxRedraws) {
      logOnce(g, fmt::format("{}: no fitting spectral class after {} draws; a new galaxy", routine,
                             kMaxRedraws));
      return false;
    }
    starOf(g, s).SpectralClass = generateSpectralClass(g, g.settings.GalaxyAge());
  }
  return true;
}

// buildHomeStarList calls this once for every star it starts from, which can be more often than
// the message has steps. When the counter reaches homeMax the message is set up again instead of
// stepping past its end.
void progressStep(Game& g) {
  const genProgress& gp = genProgressRecord(g);
  if (gp.counter >= gp.homeMax) {
    if (auto r = setUpHomeGenMsg(g); !r) Logf(g, "generation progress: {}", r.error().text());
  } else {
    homeGenStep(g);
  }
}

}  // namespace

// Does nothing once all steps are shown, unlike progressStep, which then starts the message again.
// A failure is logged and does not stop the generation.
void homeGenStep(Game& g) {
  const genProgress& gp = genProgressRecord(g);
  if (gp.counter >= gp.homeMax) return;
  if (auto r = genProgressStep(g, gp.homeMax, false); !r)
    Logf(g, "generation progress: {}", r.error().text());
}

// Marks for every star which others are at least the root of minSq away; a star is never far from
// itself, since its distance is 0 and minSq is at least 15000. The far bits are not cleared here:
// generateHomeWorlds clears them once, and because its spacing only shrinks from try to try, bits
// set earlier stay true.
void buildMinStarDistances(Game& g, std::int32_t minSq) {
  genState& gen = genRecord(g);
  const int n = std::min<int>(st(g).NumStars, kMaxStars);
  for (int i = 0; i < n; ++i) {
    starDist& d = gen.goodStars[static_cast<std::size_t>(i)];
    d.count = 0;
    for (int j = 0; j < n; ++j) {
      const std::int32_t dd = sqDist(starOf(g, i), starOf(g, j));
      if (dd < minSq) continue;
      d.far[static_cast<std::size_t>(j / 8)] |= static_cast<std::uint8_t>(1u << (j % 8));
      d.dist[static_cast<std::size_t>(j)] = dd;
      ++d.count;
    }
  }
}

// Returns true when no group is large enough, and list is then left untouched; false means that
// list is filled. Star 0 is kept out of every group, so it never becomes a home.
bool buildHomeStarList(Game& g, std::array<std::int16_t, 8>& list, std::int32_t minSq) {
  State& s = st(g);
  const genState& gen = genRecord(g);
  const int n = std::min<int>(s.NumStars, kMaxStars);
  std::array<std::array<std::int16_t, kGroupSize>, kMaxStars> groups{};
  std::array<int, kMaxStars> counts{};
  for (int i = 1; i < n; ++i) {
    progressStep(g);
    auto& grp = groups[static_cast<std::size_t>(i)];
    int& count = counts[static_cast<std::size_t>(i)];
    grp[0] = static_cast<std::int16_t>(i);
    count = 1;
    // Grows the group greedily in index order: star j joins only if it is far from star i and from
    // every member taken so far. If 1 is far from 4 and 6 but 4 and 6 are close together, the
    // group of 1 takes 4 and rejects 6.
    for (int j = 1; j < n; ++j) {
      if (j == i || !bit(gen.goodStars[static_cast<std::size_t>(i)].far, j)) continue;
      bool all = true;
      for (int m = 0; m < count && all; ++m) {
        const int a = grp[static_cast<std::size_t>(m)];
        all = a == j || (bit(gen.goodStars[static_cast<std::size_t>(a)].far, j) &&
                         sqDist(starOf(g, a), starOf(g, j)) >= minSq);
      }
      if (all && count < kGroupSize)
        grp[static_cast<std::size_t>(count++)] = static_cast<std::int16_t>(j);
    }
  }
  // Picks one of the groups that can seat all players in a single pass. The first such group
  // always wins, as a draw from 1..1 is 1; the second replaces it with a chance of 1 in 2. r grows
  // only when a group wins, so the later odds depend on the earlier draws.
  int r = 1, choice = -1;
  for (int k = 0; k < kMaxStars; ++k) {
    if (counts[static_cast<std::size_t>(k)] < s.NumPlayers) continue;
    if (genDraw(g, r) == 1) {
      choice = k;
      ++r;
    }
  }
  if (choice < 0) return true;
  auto& grp = groups[static_cast<std::size_t>(choice)];
  const int count = counts[static_cast<std::size_t>(choice)];
  // Four random swaps over the whole group, so that members beyond the first NumPlayers can also
  // move into the seats copied below.
  for (int k = 0; k < 4; ++k) {
    const int a = genDraw(g, count), b = genDraw(g, count);
    std::swap(grp[static_cast<std::size_t>(a - 1)], grp[static_cast<std::size_t>(b - 1)]);
  }
  // Entries past the number of players stay -1.
  list.fill(-1);
  for (int p = 0; p < s.NumPlayers && p < 8; ++p)
    list[static_cast<std::size_t>(p)] = grp[static_cast<std::size_t>(p)];
  return false;
}

// Shuffles which player gets which star. Both draws are made before they are compared, so a swap
// of a place with itself is skipped but still uses its numbers.
void randomizeHomeWorlds(Game& g, std::array<std::int16_t, 8>& list) {
  const int n = st(g).NumPlayers;
  for (int k = 0; k < 100; ++k) {
    const int a = genDraw(g, n), b = genDraw(g, n);
    if (a != b)
      std::swap(list[static_cast<std::size_t>(a - 1)], list[static_cast<std::size_t>(b - 1)]);
  }
}

// Picks a slot that is empty or holds something other than a true planet. After 101 failed random
// tries it takes the first such slot in order, and if all five are true planets it returns a
// random one, so the caller may be given a slot whose planet will be overwritten.
int usableOrbit(Game& g, int s) {
  auto usable = [&](int o) {
    const int p = starOf(g, s).Planets[static_cast<std::size_t>(o)];
    return p < 0 || (p < st(g).PlanetCount && planetOf(g, p).Type != 3);
  };
  for (int k = 0; k < 101; ++k) {
    const int o = genDraw(g, 5) - 1;
    if (usable(o)) return o;
  }
  for (int o = 0; o < 5; ++o)
    if (usable(o)) return o;
  return genDraw(g, 5) - 1;
}

// Builds a fresh true planet in the given record and ties it to slot o. It does not raise
// PlanetCount: a caller that passes PlanetCount as the record must add 1 afterwards. When the
// table is full it logs and changes nothing.
void makeOnePlanet(Game& g, int s, int planet, int o, bool food) {
  State& S = st(g);
  if (planet < 0 || planet >= kMaxPlanets || S.PlanetCount >= kMaxPlanets) {
    logOnce(g, "Make_One_Planet_: no free planet record; no planet made");
    return;
  }
  Star& star = starOf(g, s);
  // A food planet needs a star of class 0 to 4, so a higher class is redrawn within that range.
  if (food && star.SpectralClass >= 5)
    star.SpectralClass = static_cast<std::uint8_t>(genDraw(g, 5) - 1);
  genState& gen = genRecord(g);
  // The flag steers the climate draw and must hold for this one generateSatellite call only, hence
  // the reset right after it.
  gen.makeFoodPlanet = food ? 1 : 0;
  Planet& rec = planetOf(g, planet);
  rec = Planet{};
  rec.Type = 3;
  rec.Orbit = static_cast<std::uint8_t>(o);
  generateSatellite(g, s, o, 3);
  gen.makeFoodPlanet = 0;
  const int held = body(g, s, o);
  // A new record for a slot that already has a body is copied over that body's record, and the
  // count drops by 1 to cancel the caller's increment. With PlanetCount 100 and body 40 in the
  // slot, record 100 is built, copied to 40, and the count goes to 99 and back to 100. With an
  // empty slot the star points to 100 and the count becomes 101.
  if (planet == S.PlanetCount && held >= 0) {
    --S.PlanetCount;
    planetOf(g, held) = rec;
  } else {
    star.Planets[static_cast<std::size_t>(o)] = static_cast<std::int16_t>(planet);
  }
}

// Adds true planets until the star has the minimum from the classic data. A star that has them
// already is left alone, class included; otherwise a class of 6 or more is redrawn first. A
// minimum above 5 can never be met with five slots and ends in false at the step bound.
bool enforce3PlanetMinimum(Game& g, int s) {
  State& S = st(g);
  const int min = g.exe->i8(kMinTruePlanets);
  if (truePlanets(g, s) >= min) return true;
  if (!redrawClassWhile(
          g, s, [&] { return starOf(g, s).SpectralClass >= 6; }, "Enforce_3_Planet_Minimum_"))
    return false;
  for (int k = 0; truePlanets(g, s) < min; ++k) {
    if (k == kMaxSteps || S.PlanetCount >= kMaxPlanets) {
      logOnce(g, "Enforce_3_Planet_Minimum_: the minimum cannot be reached; a new galaxy");
      return false;
    }
    const int o = usableOrbit(g, s);
    const int b = body(g, s, o);
    if (b < 0) {
      makeOnePlanet(g, s, S.PlanetCount, o, false);
      ++S.PlanetCount;
    } else {
      // A body that is not a true planet is turned into one in its own record, so the table does
      // not grow. generateSatellite is given no record index; PlanetCount is pointed at b for the
      // call and then put back.
      Planet& p = planetOf(g, b);
      p.Type = 3;
      p.Orbit = static_cast<std::uint8_t>(o);
      const std::int16_t kept = S.PlanetCount;
      S.PlanetCount = static_cast<std::int16_t>(b);
      generateSatellite(g, s, o, 3);
      S.PlanetCount = kept;
    }
  }
  return true;
}

// Returns the body that becomes the home, or -1 when the star has no bodies or no class fits. The
// first body with the wanted climate is taken, whatever its type. Failing that, a random body is
// given the climate.
int enforceClimate(Game& g, int s, int climate) {
  std::vector<int> bodies;
  int home = -1;
  for (int o = 0; o < 5 && home < 0; ++o) {
    const int p = body(g, s, o);
    if (p < 0) continue;
    bodies.push_back(p);
    if (planetOf(g, p).Climate == climate) home = p;
  }
  if (bodies.empty()) {
    Logf(g, "Enforce_Climate_: star {} has no planets (the original exits)", s);
    return -1;
  }
  if (home < 0) {
    // The climate groups that may hold this climate: for climate 8 the four flags are read from
    // offset 32 of the table.
    std::vector<int> allowed;
    for (int grp = 0; grp < 4; ++grp)
      if (g.exe->u8(kClimateInGroup + 4 * static_cast<std::uint32_t>(climate) +
                    static_cast<std::uint32_t>(grp)) != 0)
        allowed.push_back(grp);
    // True while none of the five groups listed for the star's class is an allowed one, which
    // makes redrawClassWhile draw another class.
    auto noGroup = [&] {
      const std::uint32_t at =
          kClassGroups + 5 * static_cast<std::uint32_t>(starOf(g, s).SpectralClass);
      for (std::uint32_t k = 0; k < 5; ++k)
        if (std::find(allowed.begin(), allowed.end(), g.exe->u8(at + k)) != allowed.end())
          return false;
      return true;
    };
    if (allowed.empty() || !redrawClassWhile(g, s, noGroup, "Enforce_Climate_")) return -1;
    home = bodies[static_cast<std::size_t>(genDraw(g, static_cast<int>(bodies.size())) - 1)];
    Planet& p = planetOf(g, home);
    p.Climate = static_cast<std::uint8_t>(climate);
    p.ClimateGroup = static_cast<std::uint8_t>(
        allowed[static_cast<std::size_t>(genDraw(g, static_cast<int>(allowed.size())) - 1)]);
  }
  // Worked out again in both cases, as the climate or the star's class may just have changed.
  planetOf(g, home).FoodPerFarmer = generateFoodPerFarmer(g, s, home);
  return home;
}

// Improves the first true planet of the star other than the home, for each of four bytes in the
// classic data that is 0xFF. The cases run in order and later ones overwrite: c and d replace the
// minerals that b set, and c goes before d.
void patchHomeStart(Game& g, int s, int home) {
  const bool a = g.exe->u8(kHomeStartA) == 0xFF, b = g.exe->u8(kHomeStartB) == 0xFF,
             c = g.exe->u8(kHomeStartC) == 0xFF, d = g.exe->u8(kHomeStartD) == 0xFF;
  if (!a && !b && !c && !d) return;
  int q = -1;
  for (int o = 0; o < 5 && q < 0; ++o) {
    const int p = body(g, s, o);
    if (p != home && isTruePlanet(g, p)) q = p;
  }
  if (q < 0) {
    Logf(g, "the patch's home start found no habitable planet in the star array");
    return;
  }
  const Player& owner = st(g).player(starOf(g, s).Owner);
  // Gives 0 with pick 10, 2 with pick 11 and 1 with neither, the same values that modifyHomeWorlds
  // passes to enforceGravity.
  const auto grav = static_cast<std::uint8_t>(owner.Picks[11] - owner.Picks[10] + 1);
  Planet& p = planetOf(g, q);
  if (a) p.Size = 4, p.MaxFarms = 10, p.Gravity = grav;
  if (b) {
    // Only raises a small planet, so the size 4 set by case a stays.
    if (p.Size < 2) p.Size = 2, p.MaxFarms = 5;
    // Maps 0, 2 and 4 to 1, and 1 and 3 to 2.
    p.Minerals = static_cast<std::uint8_t>((p.Minerals & 1) + 1);
    p.Gravity = grav;
  }
  if (c) {
    p.Minerals = 4, p.Gravity = grav;
  } else if (d) {
    p.Minerals = 3, p.Gravity = grav;
  }
}

// A planet that is already size 2 keeps its own MaxFarms; only a changed one takes the table's
// value.
void enforceMediumPlanetSize(Game& g, int planet) {
  Planet& p = planetOf(g, planet);
  if (p.Size == 2) return;
  p.Size = 2;
  p.MaxFarms = g.exe->u8(kFarmsOfSize2);
}

// Sets the minerals, then redraws the star's class until it is one of 0 to 4 whose column in the
// ten rows contains m. False means that no such class came up.
bool enforceMineralRichness(Game& g, int planet, int m) {
  Planet& p = planetOf(g, planet);
  p.Minerals = static_cast<std::uint8_t>(m);
  const int s = p.Star;
  auto unfit = [&] {
    const int cls = starOf(g, s).SpectralClass;
    if (cls > 4) return true;
    for (std::uint32_t row = 0; row < 10; ++row)
      if (g.exe->u8(kMineralsByClass + 6 * row + static_cast<std::uint32_t>(cls)) == m)
        return false;
    return true;
  };
  if (!redrawClassWhile(g, s, unfit, "Enforce_Mineral_Richness_")) return false;
  // One row of five sizes for each richness: minerals 3 and size 2 read offset 17. The size must
  // therefore be settled before this call.
  p.Gravity = g.exe->u8(kGravity + 5 * static_cast<std::uint32_t>(p.Minerals) + p.Size);
  return true;
}

void enforceGravity(Game& g, int planet, int gravity, int /*player*/) {
  planetOf(g, planet).Gravity = static_cast<std::uint8_t>(gravity);
}

// Makes sure that some star other than s and star 0 has a true planet within maxParsecs and is not
// class 6. If none does, the nearest star that is nobody's home is furnished where needed and then
// pulled closer.
void guaranteePlanetAtMinDist(Game& g, int s, int maxParsecs,
                              const std::array<std::int16_t, 8>& homeStars) {
  State& S = st(g);
  const int n = std::min<int>(S.NumStars, kMaxStars);
  for (int i = 1; i < n; ++i) {
    if (i == s) continue;
    if (truePlanets(g, i) > 0 && starOf(g, i).SpectralClass != 6 &&
        parsecsBetweenStars(g, s, i) <= maxParsecs)
      return;
  }
  struct entry {
    std::int16_t dist, star;
  };
  std::vector<entry> list;
  for (int i = 0; i < n; ++i) {
    // Star 0 and the home itself go in as distance 999 and star 999, so they sort behind nearer
    // stars; if one is still picked, the test t >= n below turns it away.
    if (i == 0 || i == s)
      list.push_back({999, 999});
    else
      list.push_back(
          {static_cast<std::int16_t>(parsecsBetweenStars(g, s, i)), static_cast<std::int16_t>(i)});
  }
  clib::Qsort(std::span<entry>(list), 4,
              [](const entry& a, const entry& b) { return a.dist - b.dist; });
  int t = -1;
  for (const entry& e : list) {
    if (std::find(homeStars.begin(), homeStars.end(), e.star) == homeStars.end()) {
      t = e.star;
      break;
    }
  }
  if (t < 0 || t >= n) {
    logOnce(g, "Guarantee_Planet_At_Min_Dist_: no star to move; none moved");
    return;
  }
  Star& ts = starOf(g, t);
  if (truePlanets(g, t) == 0 || ts.SpectralClass == 6) {
    ts.SpectralClass = 4;
    const int r = genDraw(g, 10) - 1;
    // r is 0 to 9: three values give size 0, four give size 1 and three give size 2.
    ts.Size = static_cast<std::uint8_t>(r < 3 ? 0 : r < 7 ? 1 : 2);
    ts.Picture = static_cast<std::uint8_t>(genDraw(g, 3) - 1);
    ts.Planets.fill(-1);
    // Two tries, not a promise of two planets: a try without an orbit or a free record is skipped.
    // The count goes up only after the record at its index has been filled.
    for (int k = 0; k < 2; ++k) {
      const int o = generateOrbit(g, t);
      if (o < 0 || S.PlanetCount >= kMaxPlanets) continue;
      ts.Planets[static_cast<std::size_t>(o)] = S.PlanetCount;
      Planet& p = planetOf(g, S.PlanetCount);
      p.Type = 3;
      p.Orbit = static_cast<std::uint8_t>(o);
      generateSatellite(g, t, o, 3);
      ++S.PlanetCount;
    }
  }
  const Star& hs = starOf(g, s);
  // Moves the star step by step towards the home and stops as soon as it is in range, so it lands
  // no nearer than it must; the bound ends the loop if it never gets there.
  for (int k = 0; parsecsBetweenStars(g, s, t) > maxParsecs && k < kMaxSteps; ++k) {
    const auto [dx, dy] = coordMovement(ts.X, ts.Y, hs.X, hs.Y, 10);
    ts.X = static_cast<std::int16_t>(ts.X + dx);
    ts.Y = static_cast<std::int16_t>(ts.Y + dy);
  }
}

// Finds or makes a food planet within 6 parsecs of each colony and notes its star in nearestFood.
// Owners with pick 18 are skipped and keep -1. Returns false if some other owner got none.
bool ensureAtLeast1FoodPlanet(Game& g) {
  State& S = st(g);
  genState& gen = genRecord(g);
  const int n = std::min<int>(S.NumStars, kMaxStars);
  bool all = true;
  for (int c = 0; c < S.NumColonies; ++c) {
    const Colony& col = S.Colonies[static_cast<std::size_t>(c)];
    if (col.Planet < 0 || col.Planet >= kMaxPlanets) continue;
    const int owner = col.Owner;
    if (owner < 0 || owner >= kMaxPlayers || S.player(owner).Picks[18] != 0) continue;
    const int hs = planetOf(g, col.Planet).Star;
    std::vector<int> candidates;
    int foodStar = -1, bare = -1;
    // The first star in index order with a food planet ends the search, even if a later one is
    // nearer. Of the stars without true planets the last one seen is kept in bare; bodies of the
    // remaining stars become candidates.
    for (int i = 1; i < n && foodStar < 0; ++i) {
      if (i == hs || parsecsBetweenStars(g, hs, i) > 6) continue;
      if (truePlanets(g, i) == 0) {
        if (starOf(g, i).SpectralClass != 6) bare = i;
        continue;
      }
      bool food = false;
      for (int o = 0; o < 5; ++o) {
        const int p = body(g, i, o);
        if (p >= 0 && planetOf(g, p).FoodPerFarmer > 0) food = true;
      }
      if (food) {
        foodStar = i;
      } else {
        for (int o = 0; o < 5; ++o)
          if (const int p = body(g, i, o); p >= 0) candidates.push_back(p);
      }
    }
    std::int16_t result = -1;
    if (foodStar >= 0) {
      result = static_cast<std::int16_t>(foodStar);
    } else if (bare >= 0) {
      const int o = usableOrbit(g, bare);
      makeOnePlanet(g, bare, S.PlanetCount, o, true);
      // No increment when the table is full, since makeOnePlanet then added nothing.
      if (S.PlanetCount < kMaxPlanets) ++S.PlanetCount;
      result = static_cast<std::int16_t>(bare);
    } else if (!candidates.empty()) {
      // Last resort: a random candidate is made over in its own record. makeOnePlanet clears that
      // record, so its special is saved and put back.
      const int k = genDraw(g, static_cast<int>(candidates.size()));
      const int p = candidates[static_cast<std::size_t>(k - 1)];
      const int t = planetOf(g, p).Star;
      const std::uint8_t special = planetOf(g, p).Special;
      int slot = 0;
      while (slot < 4 && body(g, t, slot) != p) ++slot;
      // PlanetCount stands at p so that the generator fills that record. Restoring it also undoes
      // the decrement that makeOnePlanet makes for an occupied slot.
      const std::int16_t kept = S.PlanetCount;
      S.PlanetCount = static_cast<std::int16_t>(p);
      makeOnePlanet(g, t, p, slot, true);
      planetOf(g, p).Special = special;
      S.PlanetCount = kept;
      result = static_cast<std::int16_t>(t);
    }
    gen.nearestFood[static_cast<std::size_t>(owner)] = result;
    if (result < 0) all = false;
  }
  return all;
}

// Turns every star marked with an owner into that player's home. The homes are collected first, in
// star order and not player order, because guaranteePlanetAtMinDist needs the full list to avoid
// moving another player's star.
bool modifyHomeWorlds(Game& g) {
  State& S = st(g);
  const int n = std::min<int>(S.NumStars, kMaxStars);
  std::array<std::int16_t, 8> homes;
  homes.fill(-1);
  int k = 0;
  for (int s = 0; s < n && k < 8; ++s)
    if (starOf(g, s).Owner >= 0 && starOf(g, s).Owner <= 7)
      homes[static_cast<std::size_t>(k++)] = static_cast<std::int16_t>(s);
  for (int s : homes) {
    if (s < 0) break;
    const int p = starOf(g, s).Owner;
    Player& pl = S.Players[static_cast<std::size_t>(p)];
    // The planets come first, as enforceClimate picks the home among the bodies the star has.
    if (!enforce3PlanetMinimum(g, s)) return false;
    const int home = enforceClimate(g, s, pl.Picks[12] != 0 ? 5 : 8);
    if (home < 0) return false;
    Star& star = starOf(g, s);
    star.Special = 0;
    star.WormholeTo = -1;
    for (int o = 0; o < 5; ++o)
      if (const int b = body(g, s, o); b >= 0) planetOf(g, b).Special = 0;
    patchHomeStart(g, s, home);
    pl.HomePlanet = static_cast<std::int16_t>(home);
    Planet& hp = planetOf(g, home);
    if (pl.Picks[14] != 0)
      hp.Size = 3;
    else
      enforceMediumPlanetSize(g, home);
    // enforceClimate looks at the climate alone and can choose a body of another type, so the type
    // is set here.
    hp.Type = 3;
    hp.Minerals = 2;
    if (pl.Picks[15] > 0 && !enforceMineralRichness(g, home, 3)) return false;
    if (pl.Picks[15] < 0 && !enforceMineralRichness(g, home, 1)) return false;
    if (pl.Picks[16] != 0) hp.Special = star.Special = 10;
    // Has to follow the mineral step, which writes a gravity from its own table; the one that
    // suits the race must stand last.
    enforceGravity(g, home, pl.Picks[10] != 0 ? 0 : pl.Picks[11] != 0 ? 2 : 1, p);
    initHomeworldColony2(g, home, p, true);
    guaranteePlanetAtMinDist(g, s, 4, homes);
  }
  // The food check below walks the colonies up to this count. It waits until all homes are done
  // because the loop above can still move stars and so change the distances.
  S.NumColonies = S.NumPlayers;
  if (auto r = assignHomeStarNames(g); !r) Logf(g, "home worlds: {}", r.error().text());
  ensureAtLeast1FoodPlanet(g);
  return true;
}

// Returns false when no spacing seats all players or a home cannot be furnished; stars and planets
// may have been changed by then.
bool generateHomeWorlds(Game& g) {
  State& S = st(g);
  genState& gen = genRecord(g);
  gen.goodStars.fill(starDist{});
  gen.nearestFood.fill(-1);
  const int first = S.NumPlayers + (S.NumPlayers > 6 ? gen.galaxySize : 0);
  if (auto r = setUpHomeGenMsg(g); !r) Logf(g, "generation progress: {}", r.error().text());
  std::array<std::int16_t, 8> list;
  list.fill(-1);
  bool found = false;
  // Up to five tries, where a larger divisor means a smaller spacing. With MapMaxX 500, MapMaxY
  // 400 and MaxMapScale 10, divisor 4 gives x 125 and y 100, so minSq is 25625; divisor 6 gives 83
  // and 66, whose 11245 is lifted to the floor of 15000.
  for (int div = first; div <= first + 4 && !found; ++div) {
    // Old owners must go, since modifyHomeWorlds recognises a home by its Owner alone.
    for (int s = 0; s < S.NumStars; ++s) starOf(g, s).Owner = -1;
    const std::int32_t x = std::int32_t{S.MapMaxX} * S.MaxMapScale / (10 * div);
    homeGenStep(g);
    const std::int32_t y = std::int32_t{S.MaxMapScale} * S.MapMaxY / (10 * div);
    const std::int32_t minSq = std::max(x * x + y * y, std::int32_t{15000});
    buildMinStarDistances(g, minSq);
    homeGenStep(g);
    found = !buildHomeStarList(g, list, minSq);
  }
  if (!found) return false;
  randomizeHomeWorlds(g, list);
  for (int p = 0; p < S.NumPlayers && p < 8; ++p)
    starOf(g, list[static_cast<std::size_t>(p)]).Owner = static_cast<std::int8_t>(p);
  if (!modifyHomeWorlds(g)) return false;
  if (auto r = genProgressStep(g, genProgressRecord(g).homeMax, true); !r)
    Logf(g, "generation progress: {}", r.error().text());
  if (g.exe->u8(kCentralStarPatch) == 0) generateKyrse(g);
  Star& s0 = starOf(g, 0);
  // The last bytes of star 0's name carry the patch options as bits: with 4 and 8 set in their
  // bytes, 2 clear and patchByte giving 1, the value is 13. The zero before it ends the text for a
  // reader that stops at the first zero.
  s0.Name[14] =
      static_cast<std::uint8_t>((g.exe->u8(kPatchFlag4) & 4) | (g.exe->u8(kPatchFlag2) & 2) |
                                patchByte(g, 2) | (g.exe->u8(kPatchFlag8) & 8));
  s0.Name[13] = 0;
  return true;
}

}  // namespace starmantle::game
