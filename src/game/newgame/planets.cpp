// The bodies of a star system and the specials of stars and planets, each
// property drawn from its classic table in the classic order.
#include <array>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/main_screen_state.h"
#include "game/newgame/gen_state.h"
#include "game/newgame/generation.h"
#include "game/turn/random_helpers.h"

namespace starmantle::game {
namespace {

// Addresses of tables inside the classic program's image, read through g.exe. A two-way table is
// stored row by row, so an entry lies at row times row width plus column.
constexpr std::uint32_t kBodies = 0x17D680;          // 10 rows x 6 classes
constexpr std::uint32_t kOrbitWeights = 0x8BB39;     // 5 orbits x 3 ages
constexpr std::uint32_t kBodyTypes = 0x17D6BC;       // 10 rows x 5 orbits
constexpr std::uint32_t kSizeThresholds = 0x17D7F7;  // 5 bytes
constexpr std::uint32_t kMinerals = 0x17D6EE;        // 10 rows x 6 classes
constexpr std::uint32_t kPlanetsGravity = 0x17D72A;  // 5 richness x 5 sizes
constexpr std::uint32_t kClimateGroups = 0x17D761;   // 6 classes x 5 orbits
constexpr std::uint32_t kClimates01 = 0x17D7A7;      // 10 climates x 4 groups
constexpr std::uint32_t kClimates2 = 0x17D7CF;
constexpr std::uint32_t kMaxFarms = 0x17D7FC;          // by size
constexpr std::uint32_t kFood = 0x17D81C;              // by climate
constexpr std::uint32_t kSpecialThreshold = 0x17D826;  // 1 byte
constexpr std::uint32_t kSpecialWeights = 0x17D832;    // 12 bytes
constexpr std::uint32_t kPatchSevenToFour = 0x178461;

constexpr int kSettingsDifficulty = 212;
constexpr int kSettingsSize = 214;
constexpr int kSettingsAge = 215;

// genDraw counts from 1, so this gives 0 to n - 1, ready for use as a table row.
int draw0(Game& g, int n) { return genDraw(g, n) - 1; }

Star& planetsStarOf(Game& g, int star) { return g.state->Stars[static_cast<std::size_t>(star)]; }
Planet& planetsPlanetOf(Game& g, int p) { return g.state->Planets[static_cast<std::size_t>(p)]; }

std::uint8_t food(Game& g, int climate) {
  return g.exe->u8(kFood + static_cast<std::uint32_t>(climate));
}

std::int16_t zoomCount(Game& g) { return g.ms ? g.ms->zoomCount : 0; }

}  // namespace

// The number is drawn before the class is tested, so a star of class 6 or above still uses up one
// draw and later results for a seed stay in step. Roll 3 with class 2 reads byte 6 * 3 + 2 = 20.
std::uint8_t generateNumberOfSatellites(Game& g, int star) {
  const int r = draw0(g, 10);
  const int cls = planetsStarOf(g, star).SpectralClass;
  if (cls >= 6) return 0;
  return g.exe->u8(kBodies + static_cast<std::uint32_t>(6 * r + cls));
}

// Adds at most one body to the star. The record is built at index PlanetCount and counted only at
// the end, because generateSatellite finds it through that same index.
void planetGeneration(Game& g, int star) {
  const int orbit = generateOrbit(g, star);
  if (orbit < 0) return;
  const int type = generateSatelliteType(g, star, orbit);
  // Type 0 and the companion star results, 5 and up, get no planet record. The draws for orbit and
  // type are spent all the same.
  if (type < 1 || type > 3) return;
  State& s = *g.state;
  if (s.PlanetCount >= kMaxPlanets) {
    logOnce(g, "Planet_Generation_: no free planet record");
    return;
  }
  planetsStarOf(g, star).Planets[static_cast<std::size_t>(orbit)] = s.PlanetCount;
  Planet& p = planetsPlanetOf(g, s.PlanetCount);
  // Orbit must be in the record before generateSatellite runs, since getPlanetGroup reads it from
  // there.
  p.Orbit = static_cast<std::uint8_t>(orbit);
  p.Type = static_cast<std::uint8_t>(type);
  generateSatellite(g, star, orbit, type);
  ++s.PlanetCount;
}

// Returns an empty orbit from 0 to 4, or -1 when none can be drawn. The weight sits at 3 * orbit +
// age, so orbit 2 at age 1 reads byte 7.
int generateOrbit(Game& g, int star) {
  const int age = g.settings.Data[kSettingsAge];
  std::array<std::uint8_t, 5> weights{};
  bool any = false;
  for (int o = 0; o < 5; ++o) {
    // An age above 2 has no column in the table; its weights stay 0 and the function ends with -1.
    weights[static_cast<std::size_t>(o)] =
        age <= 2 ? g.exe->u8(kOrbitWeights + static_cast<std::uint32_t>(3 * o + age)) : 0;
    if (weights[static_cast<std::size_t>(o)] > 0 &&
        planetsStarOf(g, star).Planets[static_cast<std::size_t>(o)] == -1)
      any = true;
  }
  // The classic loop never ends without an empty orbit of some weight.
  if (!any) {
    logOnce(g, "Generate_Orbit_: no empty orbit of weight above 0; the body is skipped");
    return -1;
  }
  // Taken orbits keep their weight and are simply drawn again. Zeroing them first would change the
  // number of draws and with it everything generated afterwards.
  for (;;) {
    const int o = getWeightedChoiceChar(g.state->Random, weights);
    if (o >= 0 && planetsStarOf(g, star).Planets[static_cast<std::size_t>(o)] == -1) return o;
  }
}

// Rolls a table row until the result is allowed: type 2 in the innermost orbit is rejected and
// rolled again.
int generateSatelliteType(Game& g, int star, int orbit) {
  genState& gen = genRecord(g);
  int type = 0;
  do {
    const int t = draw0(g, 10);
    gen.tRoll = static_cast<std::int16_t>(t);
    type = g.exe->u8(kBodyTypes + static_cast<std::uint32_t>(5 * t + orbit));
    // Table value 4 is never returned. It costs a second draw and becomes type 1, except in orbit
    // 0 on row 1 with a second roll of 10 or less, where it marks a companion star.
    if (type == 4) {
      const int v = genDraw(g, 100);
      type = 1;
      if (t == 1 && v <= 10 && orbit == 0) {
        gen.companionStar = 1;
        const int cls = planetsStarOf(g, star).SpectralClass;
        // Classes 0 and 1 both give 5, class 2 gives 6 and so on, all above the planet types.
        type = cls == 0 ? 5 : cls + 4;
      }
    }
  } while (type == 2 && orbit == 0);
  if (type == 0) logOnce(g, "Generate_Satellite_Type_: type 0 (the original waits for a key)");
  return type;
}

// Fills the uncounted record at PlanetCount. The order matters twice: it fixes the sequence of
// draws, and later values need earlier ones. Gravity needs size and minerals, climate needs its
// group, and the farming values need size and climate.
void generateSatellite(Game& g, int star, int /*orbit*/, int /*type*/) {
  const int p = g.state->PlanetCount;
  Planet& pl = planetsPlanetOf(g, p);
  pl.Star = static_cast<std::uint8_t>(star);
  pl.Size = generateSize(g);
  pl.Minerals = generateMineralClass(g, star);
  pl.Gravity = generateGravityClass(g, p);
  pl.ClimateGroup = getPlanetGroup(g, p);
  pl.Climate = generateClimate(g, pl.ClimateGroup);
  pl.Picture = static_cast<std::uint8_t>(draw0(g, 3));
  setSecondaryPlanetData(g, star, p);
}

// The first threshold that reaches the roll wins, so the thresholds act as running totals. If the
// first two were 1 and 3, a roll of 3 would give size 1. A roll above all five gives 255.
std::uint8_t generateSize(Game& g) {
  const int r = genDraw(g, 10);
  for (int i = 0; i < 5; ++i)
    if (g.exe->u8(kSizeThresholds + static_cast<std::uint32_t>(i)) >= r)
      return static_cast<std::uint8_t>(i);
  return 255;
}

// The draw again comes before the class test. Classes 6 and up give 255, which
// generateGravityClass answers with 0.
std::uint8_t generateMineralClass(Game& g, int star) {
  const int r = draw0(g, 10);
  const int cls = planetsStarOf(g, star).SpectralClass;
  if (cls >= 6) return 255;
  return g.exe->u8(kMinerals + static_cast<std::uint32_t>(6 * r + cls));
}

// Makes no draw; gravity follows from the record alone. Minerals 2 with size 3 reads byte 5 * 2 +
// 3 = 13.
std::uint8_t generateGravityClass(Game& g, int planet) {
  const Planet& p = planetsPlanetOf(g, planet);
  if (p.Minerals >= 5 || p.Size >= 5) return 0;
  return g.exe->u8(kPlanetsGravity + static_cast<std::uint32_t>(5 * p.Minerals + p.Size));
}

std::uint8_t getPlanetGroup(Game& g, int planet) {
  const Planet& p = planetsPlanetOf(g, planet);
  int o = p.Orbit;
  // A companion star shifts the orbits by two: orbit 3 is looked up as 1, and orbits 0 and 1 fall
  // into group 0.
  if (genRecord(g).companionStar == 1) o -= 2;
  if (o < 0) return 0;
  const int cls = planetsStarOf(g, p.Star).SpectralClass;
  if (cls >= 6 || o > 4) return 0;
  return g.exe->u8(kClimateGroups + static_cast<std::uint32_t>(5 * cls + o));
}

// Draws a climate by the weights of the galaxy's age and the planet's group. Climate 6 in group 2
// reads byte 4 * 6 + 2 = 26. When makeFoodPlanet is set, only climates that yield food are
// accepted.
std::uint8_t generateClimate(Game& g, int group) {
  const genState& gen = genRecord(g);
  std::array<std::uint8_t, 10> weights{};
  for (int c = 0; c < 10; ++c) {
    const std::uint32_t at = static_cast<std::uint32_t>(4 * c + group);
    // A group outside 0 to 3 would read a neighbouring entry, so the weights are left at 0.
    if (group < 0 || group > 3) break;
    // Ages 0 and 1 share one table; age 2 has its own.
    if (gen.galaxyAge == 0 || gen.galaxyAge == 1)
      weights[static_cast<std::size_t>(c)] = g.exe->u8(kClimates01 + at);
    if (gen.galaxyAge == 2) weights[static_cast<std::size_t>(c)] = g.exe->u8(kClimates2 + at);
  }
  bool foodOnly = gen.makeFoodPlanet != 0;
  if (foodOnly) {
    int candidates = 0, only = -1;
    for (int c = 0; c < 10; ++c) {
      if (weights[static_cast<std::size_t>(c)] > 0 && food(g, c) > 0) ++candidates, only = c;
    }
    // A single possible climate is returned without a draw, so the random sequence does not
    // advance here.
    if (candidates == 1) return static_cast<std::uint8_t>(only);
    // Without a food climate of any weight the classic loop never ends.
    if (candidates == 0) {
      logOnce(
          g,
          "Generate_Climate_: no food climate of weight above 0; one draw without the food test");
      foodOnly = false;
    }
  }
  for (;;) {
    const int c = getWeightedChoiceChar(g.state->Random, weights);
    // With the food test on, other climates are drawn again. Without it the first draw stands, and
    // a negative choice counts as climate 0.
    if (!foodOnly || (c >= 0 && food(g, c) > 0)) return static_cast<std::uint8_t>(c < 0 ? 0 : c);
  }
}

// Stars of class 6 and up allow no farms unless the star's special is 11.
std::uint8_t generateMaxFarms(Game& g, int star, int planet) {
  const Star& st = planetsStarOf(g, star);
  if (st.SpectralClass >= 6 && st.Special != 11) return 0;
  return g.exe->u8(kMaxFarms + planetsPlanetOf(g, planet).Size);
}

std::uint8_t generateFoodPerFarmer(Game& g, int star, int planet) {
  const Star& st = planetsStarOf(g, star);
  if (st.SpectralClass >= 6 && st.Special != 11) return 0;
  return food(g, planetsPlanetOf(g, planet).Climate);
}

// Run this after size and climate are final, as both results are looked up from them. It also sets
// Colony to -1, so it would cut an existing colony off from its planet.
void setSecondaryPlanetData(Game& g, int star, int planet) {
  Planet& p = planetsPlanetOf(g, planet);
  p.MaxFarms = generateMaxFarms(g, star, planet);
  p.FoodPerFarmer = generateFoodPerFarmer(g, star, planet);
  p.Colony = -1;
}

// May give the star a special, then rolls separately for a monster. When the first roll fails, s
// stays 0 and specialCount[0] is raised, so stars without a special are counted too.
void generateStarSpecial(Game& g, int star, bool& wormhole) {
  std::uint8_t s = 0;
  const int r = genDraw(g, 100);
  if (r > g.exe->u8(kSpecialThreshold)) {
    const std::uint8_t patch = g.exe->u8(kPatchSevenToFour);
    getPlanetOrStarSpecial(g, star, wormhole, s, true, 0, patch == 254 || patch == 255);
  }
  const int difficulty = g.settings.Data[kSettingsDifficulty];
  // A roll of 0 to 99 below the chance adds a monster: 8 in 100 at difficulty 3, 12 at 4 and 5 at
  // the others.
  const int chance = difficulty == 3 ? 8 : difficulty == 4 ? 12 : 5;
  genState& gen = genRecord(g);
  if (draw0(g, 100) < chance) ++gen.nSpaceMonsters;
  if (s < gen.specialCount.size()) ++gen.specialCount[s];
}

// Draws a special from 1 to 11 and looks for a place for it, drawing again when there is none. The
// pick is returned in special; with apply false, neither the star nor a planet is marked.
void getPlanetOrStarSpecial(Game& g, int star, bool& wormhole, std::uint8_t& special, bool apply,
                            std::uint32_t exclude, bool sevenToFour) {
  State& s = *g.state;
  Star& st = planetsStarOf(g, star);
  genState& gen = genRecord(g);
  // One entry per orbit, 0 or 1, used as weights, so each suitable planet is equally likely.
  std::array<std::uint16_t, 5> any{}, warm{}, warmLarge{};
  for (std::size_t o = 0; o < 5; ++o) {
    const int p = st.Planets[o];
    if (p < 0 || p >= kMaxPlanets) continue;
    const Planet& pl = planetsPlanetOf(g, p);
    if (pl.Type != 3 || pl.Special != 0) continue;
    any[o] = 1;
    if (pl.Climate >= 3 && pl.Climate <= 9) {
      warm[o] = 1;
      if (pl.Size >= 2) warmLarge[o] = 1;
    }
  }
  auto empty = [](const std::array<std::uint16_t, 5>& l) {
    for (auto v : l)
      if (v) return false;
    return true;
  };
  std::array<std::uint8_t, 12> weights{};
  for (int k = 1; k <= 11; ++k) {
    // Bit k of exclude bars special k: 0x10 bars special 4.
    if (exclude >> k & 1) continue;
    // With a zoom count of 3, special 8 stays possible until nMarooned passes 5.
    if (k == 8 && gen.nMarooned > zoomCount(g) + 2) continue;
    // Specials that need a warm planet lose their weight when none fits. Specials 4 and 5 are not
    // filtered, so a draw of them without a free planet costs an attempt.
    if ((k == 6 || k == 7) && empty(warmLarge)) continue;
    if (k == 10 && empty(warm)) continue;
    weights[static_cast<std::size_t>(k)] =
        g.exe->u8(kSpecialWeights + static_cast<std::uint32_t>(k));
  }
  // Size 2 allows 12 wormholes, size 3 allows 16.
  const int wormholeCap = 4 * g.settings.Data[kSettingsSize] + 4;
  // The attempt limit ends the loop when the draws keep giving specials that cannot be placed;
  // special is then 0.
  for (int attempt = 1; attempt <= 101; ++attempt) {
    int gch = getWeightedChoiceChar(s.Random, weights);
    // The swap comes after the draw, so the weights and the random sequence are the same with or
    // without it.
    if (sevenToFour && gch == 7) gch = 4;
    special = static_cast<std::uint8_t>(gch);
    bool done = false;
    // Picks one orbit from the list and marks both the planet and its star. False means the list
    // offered no orbit, and the special is drawn again.
    auto onPlanet = [&](const std::array<std::uint16_t, 5>& list) {
      const int h = getWeightedChoiceShort(s.Random, list);
      if (h < 0) return false;
      if (apply) {
        const int p = st.Planets[static_cast<std::size_t>(h)];
        if (p >= 0 && p < kMaxPlanets)
          planetsPlanetOf(g, p).Special = static_cast<std::uint8_t>(gch);
        st.Special = static_cast<std::uint8_t>(gch);
      }
      return true;
    };
    switch (gch) {
      case 1:
        // At the cap, or with apply false, a wormhole is not accepted and the loop draws again.
        if (apply && gen.nWormholes < wormholeCap) {
          wormhole = true;
          ++gen.nWormholes;
          done = true;
        }
        break;
      case 2:
      case 3:
      case 9:
        if (apply) st.Special = static_cast<std::uint8_t>(gch);
        done = true;
        break;
      case 4:
      case 5:
        done = onPlanet(any);
        break;
      case 6:
      case 7:
        done = onPlanet(warmLarge);
        break;
      case 10:
        done = onPlanet(warm);
        break;
      case 8:
        ++gen.nMarooned;
        if (apply) st.Special = 8;
        done = true;
        break;
      default:
        break;
    }
    if (attempt == 101) {
      special = 0;
      break;
    }
    if (done) break;
  }
}

}  // namespace starmantle::game
