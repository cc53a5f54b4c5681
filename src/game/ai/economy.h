#pragma once

// A computer empire's economy for one turn (turn step All_Colony_AI_): the
// colonies it takes into account, the jobs of their colonists, buying,
// its advantages, its build orders and each colony's next building. The
// operations that other areas share are declared in services.h.

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/core/state.h"
#include "game/turn/colony_yields.h"
#include "game/turn/empire_economy.h"

namespace starmantle::game {

struct Game;

// One colony's progress through the jobs: positions [first, end) of its
// colonists are still open.
struct aiColonyRec {
  std::uint8_t colony = 0;
  std::uint8_t farmers = 0;
  std::uint8_t workers = 0;
  std::uint8_t fixed = 0;  // androids and the special class, at the front
  std::uint8_t first = 0;
  std::uint8_t end = 0;
  std::uint8_t end2 = 0;  // a free colony's minimum workers start here
  std::uint8_t poll = 0;  // low byte of Pollution when they were set
  std::int16_t bestR = 0;
  std::int16_t worstR = 0;
};

// The job recalculations of the colonies that one run of placements
// touches, each begun at its colony's first placement. With `moneyLater`
// the colonies' BC and upkeep wait for settle().
class colonyJobRecalcs {
 public:
  explicit colonyJobRecalcs(bool moneyLater = false) : moneyLater_(moneyLater) {}
  void placed(Game& g, int colony, int i, save::Colonist before);
  void settle(Game& g);
  // The colony's recalculation, not yet begun.
  colonyJobRecalc& restart(int colony);
  // The colony's recalculation, if any, begins afresh at its next placement.
  void forget(int colony);
  // The colony's recalculation, begun or not; it stays where it is while
  // no other colony gets one.
  colonyJobRecalc& of(int colony);

 private:
  [[gnu::noinline]] colonyJobRecalc& add(int colony);

  std::array<std::int16_t, kMaxColonies> at_ = [] {
    std::array<std::int16_t, kMaxColonies> a{};
    a.fill(-1);
    return a;
  }();
  std::vector<colonyJobRecalc> recalcs_;
  bool moneyLater_ = false;
};

// What one colonist of each kind (job, race slot, conquered or not) would
// make at one colony, as last asked, with each job's unit yields' cache as
// those asks left it (its count of clears) and the colony's food per
// farmer (none gives food no yield, whatever the cache holds). While a
// job's cache still holds the colony, uncleared, asking again would read
// the same back.
struct colonyYieldsKept {
  std::int64_t colony = -1;
  std::array<std::uint64_t, 2> known{};
  std::array<std::int16_t, 96> value{};
  std::array<std::uint32_t, 3> clears{};
  std::uint8_t foodPerFarmer = 0;
};

// One computer empire's colonies this turn; the blockaded ones first.
struct colonyAI {
  int p = 0;
  std::vector<aiColonyRec> recs;
  int nBlockaded = 0;
  int nFree = 0;
  // The comparators' context.
  int sortColony = 0;
  aiColonyRec* sortRec = nullptr;
  // Made on first need by the build orders; Cost 0 until then.
  save::Design doomDesign{};
  // The colonies whose figures are what their calculation would work out
  // now: marked after the research and industry placements, until the
  // build orders.
  std::bitset<kMaxColonies> current;
  // The free colonies' job recalculations as their minimum workers left
  // them, kept for those marked current: the research and industry
  // placements go on from them. Then those the placements leave, which the
  // extra farmers go on from.
  colonyJobRecalcs freeJobs{true};
  // The empire's tally as the research and industry placements' record
  // left it, where their last calculation's food shipments were made
  // after the last placement: until the build orders' colony calculations,
  // which then need make only the record again. None otherwise.
  std::optional<runningStats> shippedStats;
  // The yields the extra farmers last asked of a colony: a farmer placed
  // where the last one was reads them back.
  colonyYieldsKept farmerYields;
};

enum : std::int16_t { kNoBestR = -32767, kNoWorstR = 32767 };

void colonyAIFor(Game& g, int player);
void collectAIColonies(Game& g, colonyAI& ai);
void colonyAIGivenTax(Game& g, colonyAI& ai);
void assignRequiredColonists(Game& g, colonyAI& ai, aiColonyRec& r);
void doBlockadedColony(Game& g, colonyAI& ai, aiColonyRec& r);
void doUnblockadedColony(Game& g, colonyAI& ai, aiColonyRec& r);
void blockadedRestWork(Game& g, aiColonyRec& r);
void computeMaxMinRIWorthiness(Game& g, aiColonyRec& r);
// Leaves the colonies' growth, specialties and the short colonies' food
// imports of an empire that pays itself no tribute to the post production
// that follows (nothing reads them before).
void assignAdditionalResearchIndustry(Game& g, colonyAI& ai);
// The unit yields' caches as askPreImportUnitYields of each colony in turn
// leaves them, but for their counts of clears, which move only when those
// asks would move them.
void askPreImportUnitYieldsOf(Game& g, std::span<const std::int16_t> colonies);
// The race slots in place at each job, as askPreImportUnitYields asks them,
// of a free colony as doUnblockadedColony left it: those of the kinds in
// `wanted` (a bit each), if no others.
std::array<std::uint16_t, 3> freeColonySlots(const State& s, const aiColonyRec& r, unsigned wanted);
// Works out only the changed colonies' own figures (whole calculations for
// an empire paying itself tribute): the extra farmers that follow work out
// the empire's shipments, growth and record.
void industrySanityCheck(Game& g, colonyAI& ai);
void assignAdditionalUnblockadedFarmers(Game& g, colonyAI& ai);
void makeFirstUnassignedIntoFarmer(Game& g, colonyAI& ai, aiColonyRec& r,
                                   colonyJobRecalcs& recalcs);
void assignColonyBuilding(Game& g, int colony);

// What one colonist would make at the colony in a job (0 food in halves
// halved, 1 industry, 2 research).
std::int16_t colonyPopProdProduced(Game& g, int colony, std::uint32_t colonist, int job);
int fIRWorthiness(Game& g, const aiColonyRec& r, std::uint32_t colonist);
// The colonist orders; > 0 puts a after b.
int sortPopsFI(Game& g, int colony, std::uint32_t a, std::uint32_t b);
int sortPopsRI(Game& g, int colony, std::uint32_t a, std::uint32_t b);
int sortPopsFRI(Game& g, int colony, std::uint32_t a, std::uint32_t b);
int sortPopsFIR(Game& g, const colonyAI& ai, std::uint32_t a, std::uint32_t b);

// Buying, advantages and queue upkeep, run before the jobs.
void clearBuildQueuesIfNewTech(Game& g, colonyAI& ai, bool newTech);
void keepShipDesignsUpToDate(Game& g, colonyAI& ai);
void freighterCheat(Game& g, int player);
void doShipUpgradeCheats(Game& g, colonyAI& ai);
void empireBuyOutright(Game& g, int player);

// The empire's build orders and a colony's own choice. The colonies' growth
// and specialties are left to the post production that follows.
void assignEmpireBuilding(Game& g, colonyAI& ai);
// The warship or base ordered at the colony at position pos of the list (it
// leaves the list when an order is placed; true then) with bonus c; a failed
// ship clears the empire's warship weight and sets noShips.
bool aiBuildWarship(Game& g, colonyAI& ai, std::vector<std::uint8_t>& list, int colony,
                    std::size_t pos, int c, std::uint32_t& warshipWeight, bool& noShips);
// A ship at the colony's star refitted to the current design of its hull
// from the empire's refit list; true when one was placed.
bool aiRefitAtColony(Game& g, colonyAI& ai, std::vector<std::uint8_t>& list, int colony,
                     std::size_t pos, int c);
std::int32_t refitCost(Game& g, int player, const save::Design& current, const save::Design& next);
// The weights of the orders at a colony: warship, freighter fleet, refit,
// spy, transport, nothing; at war level war, k freighter fleets ordered.
std::array<std::uint32_t, 6> empireOrderWeights(Game& g, int player, int colony, int war,
                                                bool noShips, int freighters);
void assignColonyNewBuilding(Game& g, int colony);
int colonyBuildingScore(Game& g, int colony, int building);

// The colony's industry left for building: PopCount div 8 + industry less
// its upkeep.
std::int16_t colonyCap(const save::Colony& c);
// Another empire's ship reaches the colony's star within 9 turns.
bool colonyThreatened(Game& g, int colony);
// The colony holds a colonist of an empire still in the game that is at
// war with the player.
bool holdsWarColonist(const State& s, const save::Colony& c, int player);
// The same in two steps, for many colonies of one player (0..7): the
// empires still in the game at war with it, a bit each, and whether the
// colony holds a colonist of one of them.
unsigned empiresAtWarWith(const State& s, int player);
bool holdsColonistOf(const save::Colony& c, unsigned empires);
// Record k of the player's refit list leaves it; the later ones move down.
void dropRefitCandidate(Game& g, int player, int k);

}  // namespace starmantle::game
