#pragma once

// A colony's buildings and build queue. Adding or removing a building
// carries its consequences: superseded buildings go with a refund, the
// capital moves, the star's facility masks change, the planet itself may
// change, queue entries that no longer make sense leave, and population
// limits are enforced again. Here too: the queue operations every screen
// and computer player shares, the test of what a colony may build, the
// recomputation after any change to a colony, and the arrival times that a
// warp interdictor changes. Draws (terraform, artificialPlanet,
// enforcePopulationLimitsAtColony) take the one random sequence in order.

#include <array>
#include <cstdint>

namespace starmantle::save {
struct Colony;
}

namespace starmantle::game {

struct Game;
struct State;

// Classic table addresses.
inline constexpr std::uint32_t kBuildingTable = 0x17EB43;  // 49 x 19 bytes
inline constexpr std::uint32_t kClimateFoodTable = 0x17D81C;
inline constexpr std::uint32_t kArtificialFarmsTable = 0x17D7FC;   // by planet size
inline constexpr std::uint32_t kArtificialMaxPopTable = 0x17D806;  // by planet size

// Building numbers (1..48) the rules name, in a namespace of their own so
// that files with their own short lists do not clash.
namespace bld {
enum : int {
  kAlienControlCenter = 1,
  kArmorBarracks = 2,
  kArtemisSystemNet = 3,
  kAtmosphereRenewer = 5,
  kBattlestation = 8,
  kCapitol = 9,
  kColonyBase = 11,
  kCoreWasteDump = 13,
  kDimensionalPortal = 14,
  kBiospheres = 15,
  kGaiaTransformation = 17,
  kCurrencyExchange = 18,
  kHoloSimulator = 20,
  kMarineBarracks = 22,
  kBarrierShield = 23,
  kFluxShield = 24,
  kGravityGenerator = 25,
  kMissileBase = 26,
  kGroundBatteries = 27,
  kRadiationShield = 28,
  kPleasureDome = 31,
  kPollutionProcessor = 32,
  kSoilEnrichment = 37,
  kSpaceAcademy = 38,
  kStarBase = 40,
  kStarFortress = 41,
  kStellarConverter = 42,
  kTerraforming = 44,
  kWarpInterdictor = 45,
  kWeatherController = 46,
  kArtificialPlanet = 48,
};
}  // namespace bld

// Product codes of the build queue besides buildings 1..48 and the
// created-ship codes -100 - n.
enum ProductCode : int {
  kProdNothing = -1,
  kProdTradeGoods = -2,
  kProdHousing = -3,
  kProdAndroidFarmer = -4,
  kProdAndroidWorker = -5,
  kProdAndroidScientist = -6,
  kProdSpy = -7,
  kProdRepeat = -10,
  kProdTransport = -11,
  kProdColonyShip = -12,
  kProdFreighters = -15,
  kProdOutpostShip = -17,
  kProdDesign0 = -50,  // ..-55 the owner's designs 0..5
  kProdShip0 = -100,   // -100 - n: ship record n
};

// The building table's application (signed, +0), cost (+2) and upkeep
// (+6); 0 for a building outside 0..48, logged once.
std::int16_t buildingApp(Game& g, int building);
std::int32_t buildingCost(Game& g, int building);
std::int16_t buildingUpkeep(Game& g, int building);
// buildingCost of every building 0..48, from one read of the table.
std::array<std::uint32_t, 49> buildingCosts(Game& g);

// The standard recomputation after any change to a colony, its owner's
// technology, tax or officers.
void colonyCalculation(Game& g, int colony);

void addBuilding(Game& g, int colony, int building);
void removeBuilding(Game& g, int colony, int building);
// The star's facility masks again; after a warp interdictor the owner's
// rivals' arrival times.
void removeBuildingStar(Game& g, int colony, int building);
// Climate, population limits and figures again after a building that
// sustained the population went.
void removeBuildingPop(Game& g, int colony);

// The player's colony with the largest population other than colony
// (lowest number among equals) gives the home planet; -1 without one.
void assignNewHomePlanet(State& s, int player, int colony);

// Removes the entry at position 0..6 with the repeat markers behind it; a
// created ship there dies. Position -1 does nothing.
void deleteFromColonyQueue(Game& g, int colony, int position);
// Every entry of the code.
void deleteProdFromColonyQueue(Game& g, int colony, int code);
// The first position holding the code, or -1; design codes are never found.
int firstProdColonyQueueSlot(const State& s, int colony, int code);

// Shuffles the colonists (always) and removes those above their races'
// limits, then makes farmers workers where nothing can be farmed.
void enforcePopulationLimitsAtColony(Game& g, int colony);

// Arrival times of the ships in flight of every owner other than player,
// stepped turn by turn; a ship that would never arrive gets 255.
void updateShipETAs(Game& g, int player);

void terraform(Game& g, int colony, int planet);
// The star's last gas giant, else its last asteroid belt, becomes a
// planet; one draw for its picture.
void artificialPlanet(Game& g, int star);

// 0 the colony may not build the product, 1 it may, 2 it may but it would
// be of no use.
int colonyCanBuildProduct(Game& g, int colony, int code);
// colonyCanBuildProduct's answers for the buildings 1..48 of the colony
// (can[0] is 0), the building table read once; returns a bit for each
// building whose answer is 1.
std::uint64_t colonyCanBuildBuildings(Game& g, int colony, std::array<std::uint8_t, 49>& can);

// Whether one more colonist of race slot (0..9) fits on the colony.
bool roomForAnotherDude(Game& g, const save::Colony& colony, int slot);

}  // namespace starmantle::game
