#pragma once

// What the other areas call of the computer players. Until the area is
// built, standin.cpp does the least each caller needs.

#include <cstdint>
#include <vector>

namespace starmantle::save {
struct Colony;
struct Design;
}  // namespace starmantle::save

namespace starmantle::game {

struct Game;
struct State;

// The first marooned leader at the star joins the player when it has
// room for one more of its kind, else is dismissed; whether it joined, and
// the leader (-1 none).
bool maroonedHeroAtStarCanJoin(Game& g, int star, int& leader, int player);

// Recomputes the colony (0..249) and lets the computer's building choice
// write the product at the head of its build queue: colonies on automatic
// build, human or computer.
void playerColonyAutobuild(Game& g, int colony);

// Turn steps of the computer players, run from the turn's step table.
void applyEvolutionaryUpgrades(Game& g);
void computeAIData(Game& g);
void doAILeaders(Game& g);
void computeEmpireBuildingNeeds(Game& g);
void allColonyAI(Game& g);
void moveAllAI(Game& g);
void allAIColonize(Game& g);
void allAITechSelect(Game& g);

// A warship's strength against the ships of a player, or against a shield
// absorption (0..64000; 0 without weapons, at least 1 with any).
std::uint32_t shipStrengthVsShips(Game& g, int ship, int player);
std::uint32_t shipStrengthVsShield(Game& g, int ship, int target, int shield);
// The ship carries a working stealth device.
bool shipHasStealthDevice(const State& s, int ship);

// Surrender of a star's colonies from one empire to another: whether it
// may happen, and recording it (chains through the receiver collapse).
bool maySurrenderStar(State& s, int star, int giver, int receiver);
void surrenderStar(State& s, int star, int giver, int receiver);

// The highest class 1..n of an equipment table (records of size bytes at
// table, each starting with its application) that the player knows; 0 none.
int playerBestFromTable(Game& g, int player, int n, std::uint32_t table, int size);
// The research cost of the field of a weapon's application, div 100.
std::uint8_t techValueOfWeapon(Game& g, int weapon);

// The player 0..7 whose race dominates a colony.
int colonyDominantPlayer(const State& s, int colony);
// 0..3: the worst treaty status of the player with an empire it has met.
int playerWarLevel(Game& g, int player);
// A ship's strength against its owner's neighbours (signed 16-bit).
std::int16_t meanShipStrength(Game& g, int ship);

// A colony or an outpost of the player founded on the planet.
void makeNewColonyOrOutpost(Game& g, int planet, int player, bool outpost);
// The ships unload their troops onto the colony; how many ships were used.
int unloadTransports(Game& g, int colony, const std::vector<std::int16_t>& ships);

// Grants the technology applications that a newly joined leader brings.
void giveLeaderSpecialsToPlayer(Game& g, int leader, int player);

// The price in BC of the rest of a product with that production put in:
// 2 BC a missing unit down to half the cost, 5 BC down to a tenth, 10 BC
// below; 0 for nothing, trade goods, housing and the computers' own goods.
std::int32_t colonyCostToBuyGivenProduct(Game& g, const save::Colony& c, int code, int production);
// The owner pays the price of the colony's first entry, which is then
// bought (Pending: its cost less the production put in).
void colonyBuyOutright(Game& g, int colony);
// A support ship's design in the record: the name from the table of 16-byte
// names by language at names, hull 0, the type and picture, its cost by the
// owner's government.
void loadSupportShipDesign(Game& g, int player, save::Design& d, std::uint32_t names, int type,
                           int picture);
// The colony ship's design in the player's design slot 5 (d), whose own
// design waits in the spare slot.
void loadColonyShipDesign(Game& g, int player, save::Design& d);

// Rebuilds the player's six ship designs automatically.
void initShipDesigns(Game& g, int player);
// A design of hull size 0..5 made anew for empire 0..7, its cost through
// ownerCostOfDesign; force makes it ship class 7 (the first design).
void autoDesignShip(Game& g, int player, save::Design& d, int size, bool force);

}  // namespace starmantle::game
