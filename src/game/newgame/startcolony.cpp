// A colony founded at the start of a new game: the home colony of every
// player and the extra colonies of an advanced start.
#include <fmt/format.h>

#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/poplimits.h"
#include "game/newgame/empires.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_production.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kStartingBuildingCounts = 0x13A3A;  // by tech level
constexpr std::uint32_t kStartingBuildings = 0x17D8AC;      // int16 codes, ended by 0
constexpr int kMaxStartingCodes = 64;                       // far past the classic list

// True for a building the start passes over because of the race picks or a full population. A
// skipped code does not count towards the number built.
bool skipped(int code, const Player& p, int pop, int lim) {
  switch (code) {
    case 5:
    case 13:
    case 32:
      return p.Picks[23] != 0;
    case 10:
    case 25:
      return pop >= lim;
    case 20:
    case 31:
      // Halving makes codes 6 and 7 count alike.
      return p.Picks[0] / 2 == 3;
    case 21:
    case 37:
    case 43:
      return p.Picks[18] != 0;
    default:
      return false;
  }
}

// The owner goes into the next free ship record before createShip is called. When the records are
// full only that write is left out.
void newShip(Game& g, int player, int slot, int colony) {
  State& s = *g.state;
  if (s.NumShips < kMaxShips)
    s.Ships[static_cast<std::size_t>(s.NumShips)].Owner = static_cast<std::int8_t>(player);
  createShip(g, player, slot, colony);
}

}  // namespace

// Founds the colony on the planet and returns whether it did. The checks come before the count is
// raised, so a refusal leaves the state unchanged.
bool initHomeworldColony2(Game& g, int planet, int player, bool home) {
  State& s = *g.state;
  if (s.NumColonies >= kMaxColonies) {
    logOnce(g, "Init_Homeworld_Colony_2_: all 250 colony records are used; no colony founded");
    return false;
  }
  Planet* pl = s.planetAt(planet);
  Player* pp = s.playerAt(player);
  if (!pl || !pp) return false;
  const Player& p = *pp;
  const int c = s.NumColonies++;
  Colony& col = s.Colonies[static_cast<std::size_t>(c)];
  // The record may hold old data, so it is cleared before the fields are filled.
  col = Colony{};
  pl->Colony = static_cast<std::int16_t>(c);
  col.Unknown004 = -1;
  col.Planet = static_cast<std::int16_t>(planet);
  col.Owner = static_cast<std::int8_t>(player);
  if (Star* st = s.starAt(pl->Star)) st->Visited |= static_cast<std::uint8_t>(1u << (player & 7));
  col.Queue.fill(-1);
  col.Occupation = 4;
  col.LastBuilt = -1;
  col.Climate = pl->Climate;
  // Asked only now because the limit is worked out from col, which needs its planet, owner and
  // climate.
  const int lim = colonyRacePopLimit(g, col, player);
  const int level = g.settings.TechLevel();
  int pop = 8;
  if (level == 2) {
    // With Picks[1] at 0 and a limit of 8, 300 * 8 * 6 / 3000 gives 4. The small-limit step then
    // makes it (4 + 8) / 2 = 6, and a home colony is raised to 8.
    pop = static_cast<std::uint8_t>((std::int32_t{p.Picks[1]} + 300) * lim * 2 * 3 / 3000);
    if (lim <= 8) pop = (pop + lim) / 2;
    if (pop == 0) pop = 1;
    if (home && pop < 8) pop = 8;
  }
  // Each colonist needs a slot in the fixed array, so the count is cut before the loop below fills
  // it.
  if (pop > static_cast<int>(col.Colonists.size())) {
    logOnce(g, fmt::format("Init_Homeworld_Colony_2_: {} colonists cut to {}", pop,
                           col.Colonists.size()));
    pop = static_cast<int>(col.Colonists.size());
  }
  col.PopCount = static_cast<std::uint8_t>(pop);
  const bool farming = pl->FoodPerFarmer != 0 && p.Picks[18] == 0;
  for (int i = 0; i < pop; ++i) {
    save::Colonist& k = col.Colonists[static_cast<std::size_t>(i)];
    k.SetRaceSlot(player);
    k.SetAllegiance(player & 7);
    k.SetInPlace(true);
    // Farming colonies deal out jobs 0, 1, 2 in turn, so 8 colonists get three, three and two.
    // Others alternate between 1 and 2, and nobody gets job 0.
    k.SetJob(farming ? i % 3 : (i & 1) + 1);
  }
  col.Buildings.fill(0);
  if (home && p.Picks[0] < 6) addBuilding(g, c, 9);
  const int n = level >= 0 && level <= 2
                    ? g.exe->u8(kStartingBuildingCounts + static_cast<std::uint32_t>(level))
                    : 0;
  int built = 0;
  for (int k = 0; k < kMaxStartingCodes; ++k) {
    const int code = g.exe->i16(kStartingBuildings + 2 * static_cast<std::uint32_t>(k));
    // The population limits the buildings too. With 8 colonists the sixth is allowed, as 5 * 3 / 2
    // = 7 is below 8, but a seventh is not, as 6 * 3 / 2 = 9.
    if (code == 0 || built >= n || col.PopCount <= built * 3 / 2) break;
    if (skipped(code, p, col.PopCount, lim)) continue;
    if (colonyCanBuildProduct(g, c, code) != 0) {
      addBuilding(g, c, code);
      ++built;
    }
  }
  if (level == 1 && home) {
    newShip(g, player, 0, c);
    newShip(g, player, 0, c);
    // The design is loaded before the ship of slot 5 is made.
    loadColonyShipDesign(g, player, pp->Designs[5]);
    newShip(g, player, 5, c);
  }
  // Taken from the planet after the buildings and ships are added.
  col.FoodPerFarmer = pl->FoodPerFarmer;
  col.CanFarm = pl->MaxFarms;
  col.Climate = pl->Climate;
  col.Marines = 3;
  col.Output.fill(0);
  col.Upkeep.fill(0);
  return true;
}

}  // namespace starmantle::game
