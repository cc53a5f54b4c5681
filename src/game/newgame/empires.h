#pragma once

// The empires of a new game and their home worlds: the leaders, the players
// with their races, technology, designs and relations, the home stars and
// home colonies, the central star, the monsters, wormholes and marooned
// heroes, and the advanced-civilisation starts. The new-game sequence calls
// them in its fixed order; every draw comes from State.Random in the
// classic order. They run on a Game without an engine.

#include <array>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::game {

struct Game;

// Leaders.

// The 67 leaders from the leader archive of the language, leaders 41 and 52
// with fresh random skills, leader 65 with two random technologies, and
// every leader's skill value.
Result<void> initLeaders(Game& g);

struct skillRowFields {
  std::int32_t mask = 0;
  std::uint8_t kind = 0;  // 0 common, 1 a captain's special, 2 a colony leader's special
  std::uint8_t points = 0;
};
// Row 0..53 of the classic skill table (zero fields outside it).
skillRowFields skillRow(Game& g, int row);
// Replaces both skill sets by count random skills of the kind (a common
// skill instead, 2 times in 7, when drawKind is on).
void getRandomSkills(Game& g, std::uint32_t& special, std::uint32_t& common, int kind, int count,
                     bool drawKind);
std::int16_t officerSkillValue(Game& g, int leader);

// Players.

inline constexpr int kRaces = 13;
inline constexpr int kPicks = 31;

// A fresh copy of race record r (0..12) of RACESTUF.LBX entry 7: the first
// 31 bytes are the race's picks in level form. Refused: a race outside
// 0..12 or a record shorter than 31 bytes.
Result<Bytes> raceSpecialsRecord(Game& g, int race);

// Races, colours and names of the computer players, every empire's
// personality, objective, themes, starting values, technology, designs and
// fuel range, the home star names and the starting relations.
Result<void> initPlayers(Game& g);
void raceCustomization(Game& g, int player);
// The weighted choice of the personality step: weights halved together
// while their sum is above 1000.
std::uint8_t weightedIndex(Game& g, std::span<const int> weights);
void initNPCPersonalities(Game& g);
// Names each race's home star: the home of the first player of that race.
Result<void> assignHomeStarNames(Game& g);
void initDiplomaticRelations(Game& g);

// Starting technology.

void initPlayerTech(Game& g, int player);
bool techLegalForPlayer(Game& g, int player, int app);

// Starting colonies.

// Founds colony NumColonies on the planet for the player with its first
// colonists, capital, starting buildings and (home colonies at tech level
// 1) the first ships. False, logged, when all 250 colony records are used.
bool initHomeworldColony2(Game& g, int planet, int player, bool home);

// Home worlds.

// One home star per player, far enough apart, made into fair home systems
// with their colonies. False when no set of home stars fits (then a new
// galaxy is laid out).
bool generateHomeWorlds(Game& g);
void homeGenStep(Game& g);
void buildMinStarDistances(Game& g, std::int32_t minSq);
// True means failure: no group of mutually distant stars for all players.
bool buildHomeStarList(Game& g, std::array<std::int16_t, 8>& list, std::int32_t minSq);
void randomizeHomeWorlds(Game& g, std::array<std::int16_t, 8>& list);
// False when a home system could not be made (a spectral class redrawn
// without end, a star without bodies).
bool modifyHomeWorlds(Game& g);
bool enforce3PlanetMinimum(Game& g, int star);
int usableOrbit(Game& g, int star);
void makeOnePlanet(Game& g, int star, int planet, int orbit, bool food);
int enforceClimate(Game& g, int star, int climate);
void patchHomeStart(Game& g, int star, int home);
void enforceMediumPlanetSize(Game& g, int planet);
bool enforceMineralRichness(Game& g, int planet, int minerals);
void enforceGravity(Game& g, int planet, int gravity, int player);
void guaranteePlanetAtMinDist(Game& g, int star, int maxParsecs,
                              const std::array<std::int16_t, 8>& homeStars);
bool ensureAtLeast1FoodPlanet(Game& g);

// Central star, monsters, wormholes, heroes.

// Makes the central star out of star 0 and moves it near the middle of the
// map; the star whose place it took.
int generateKyrse(Game& g);
int getKyrseStarID(Game& g);
bool starIsKyrse(Game& g, int star);
bool monsterCandidate(Game& g, int star);
void makeSystemMonsters(Game& g);
void makeSystemMonstersIntoShips(Game& g);
void generateWormholeLinks(Game& g);
void assignMaroonedHeroes(Game& g);
int randomPlanet(Game& g, int star);
void upgradePlanetGuardedByMonster(Game& g, int planet, int kind);
void setSpecialForStarGuardedByMonster(Game& g, int star, int kind);
void setWormholeID(Game& g, int star, const std::array<bool, 72>& homeStars);

// Advanced-civilisation starts.

// Extra colonies near every home, equal in number for all players, the
// weaker empires' planets improved toward 90 % of the best one's worth.
void advancedCivilizationColonies(Game& g);
// One or two leaders for every player.
void allocateAdvCivGameOfficers(Game& g);

}  // namespace starmantle::game
