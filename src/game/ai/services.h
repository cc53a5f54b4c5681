#pragma once

// What the other areas call of the computer players.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace starmantle::save {
struct Colony;
struct Design;
struct Player;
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
// A ship's strength against a planet of each of the four shield classes.
std::array<std::uint16_t, 4> planetaryShieldStrengths(Game& g, int ship);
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

// A colony or an outpost of the player founded on the planet; the colony
// record used, or -1 when none is reserved for the player (nothing founded).
int makeNewColonyOrOutpost(Game& g, int planet, int player, bool outpost);
// The ships unload their troops onto the colony; how many ships were used.
int unloadTransports(Game& g, int colony, const std::vector<std::int16_t>& ships);

// Attack planning as diplomacy and the battles ask it. An opportunity of
// empire a against b: the star it starts from, its strength ratio and the
// target planet, or star -1, ratio 0, planet -1.
struct opportunityThreat {
  int star = -1;
  int ratio = 0;
  int planet = -1;
};
// The move checks of one empire's fleets toward the stars, kept across its
// threat tests while no ship moves and no treaty changes: clear() after
// anything that may change them.
class threatChecks {
 public:
  threatChecks();
  ~threatChecks();
  threatChecks(const threatChecks&) = delete;
  threatChecks& operator=(const threatChecks&) = delete;
  void clear();
  struct kept;
  std::unique_ptr<kept> k;
};
opportunityThreat playerThreatensPlayer(Game& g, int a, int b, threatChecks* checks = nullptr);
// From a's staging star, with a ratio above bound; planet -1 when none.
void findOpportunityAttack(Game& g, int a, int b, int bound, int& planet, int& worth, int& ratio);
// The colony's defences against an empire's ships: its orbital base, and
// its ground defences together (at most 64000 each).
std::uint16_t colonySpaceStrengthVsPlayer(Game& g, int colony, int player);
std::uint16_t colonyGroundStrengthVsPlayer(Game& g, int colony, int player);
// An enemy colony's worth to the player as a conquest, from this turn's
// planet worths (or the last turn's once the analysis is dropped).
std::int32_t enemyColonyWorthToPlayer(Game& g, int colony, int player);
// An owner's best beam and missile weapon (fixed ones for monsters).
int bestBeamWeapon(Game& g, int owner);
int bestMissileWeaponNT(Game& g, int owner);

// Leaders (0..66). The offered or joining leader becomes the player's:
// hired (status 0, with its gifts) or offered unpaid (status 4); with four
// of its kind already only by releasing the offered one longest waiting.
void setOfficerToPlayer(Game& g, int leader, int player, bool hire);
// Grants the technology applications that a newly joined leader brings.
void giveLeaderSpecialsToPlayer(Game& g, int leader, int player);
bool aiWantsLeader(Game& g, int player, int leader);
void assignUnassignedLeaders(Game& g, int player);
void assignFleetOfficer(Game& g, int player, int leader);
void reassignFleetOfficer(Game& g, int player, int leader);
void assignStarOfficer(Game& g, int player, int leader);
void aiAssignLeaderToShip(Game& g, int player, int leader, int ship);
void aiAssignLeaderToStar(Game& g, int player, int leader, int star);
// Turns until a leader posted to a ship or star arrives there (0 or 5, or
// the leaders screen's kept ETA).
std::int8_t getShipLeaderETA(Game& g, int player, int leader, int ship);
std::int8_t getStarLeaderETA(Game& g, int player, int leader, int star);
// Posts the leader; the post's previous holder goes to the pool.
void assignLeaderToShip(Game& g, int leader, int ship, int eta);
void assignLeaderToStar(Game& g, int player, int leader, int star, int eta);

// Research choice: the application (1..211) the player researches next,
// one of the hyper-advanced ones 204..211 by a draw, and the worth of an
// application to a player (0 worthless or out of reach). bestCategory of
// Game holds the competition's ranks of the last choice.
void aiTechSelect(Game& g, int player);
int chooseTechApplication(Game& g, int player);
int chooseHyperAdvancedTech(Game& g);
std::int32_t calcTechValue(Game& g, int player, int app);
// The worth as the themes (255 leaves one out), the objective and the
// picks change it.
int themeValue(int shipTheme, int specialTheme, int category, int worth);
int objectiveValue(int objective, int category, int worth);
int pickValue(const save::Player& p, int category, int worth);
// The highest rank among the applications 0..74 of the category that the
// player knows, and its highest over the empires but one.
int getCompetitionPlayerTechValue(Game& g, int player, int category);
int getCompetitionTechValues(Game& g, int category, int excluded);

// The price in BC of the rest of a product with that production put in:
// 2 BC a missing unit down to half the cost, 5 BC down to a tenth, 10 BC
// below; 0 for nothing, trade goods, housing and the computers' own goods.
std::int32_t colonyCostToBuyGivenProduct(Game& g, const save::Colony& c, int code, int production);
// The owner pays the price of the colony's first entry, which is then
// bought (Pending: its cost less the production put in).
void colonyBuyOutright(Game& g, int colony);
// The turns the colony's queue head takes; -1 without net industry.
std::int16_t colonyNTurnsToProduce(Game& g, int colony);
// The player's doom-star design made anew (the designer draws), named
// after hull 5.
void loadDoomStarShipDesign(Game& g, int player, save::Design& d);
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
