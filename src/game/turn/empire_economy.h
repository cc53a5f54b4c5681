#pragma once

// An empire's colonies tied together once each colony's own figures are
// known: freighters carry surplus food to food-short colonies, each
// colony's growth follows from its shortages, picks, technology, leaders,
// buildings and events, each colony's dominant output is marked, and the
// empire's totals, command points and maintenance are summed. The officer
// rules here (skill bonus, hiring cost, upkeep) are shared with the leader
// screens and the computer players. Integer arithmetic; no random draws.

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/core/state.h"
#include "game/galaxy/poplimits.h"
#include "game/turn/services.h"

namespace starmantle::save {
struct Colony;
}

namespace starmantle::game {

struct Game;
struct State;

// The figures behind the command points, for an explanation.
struct commandPointSources {
  int starBases = 0, battlestations = 0, fortresses = 0;
  int appBonus = 0, app = -1;  // 91, 176, 180 or -1
  int leaderBonus = 0, leader = -1;
  int colonyPoints = 0, governmentBonus = 0, total = 0;
};
struct commandPointsUse {
  std::array<int, 9> byHull{};  // warships by hull size
  int others = 0;
  int total = 0;
};

// Where computePlayerMaintenanceText writes its explanation: the command
// points screen's line builders plug in here; the overrun line is appended
// to text.
struct maintenanceText {
  virtual ~maintenanceText() = default;
  virtual void sources(Game&, const commandPointSources&) {}
  virtual void used(Game&, const commandPointsUse&) {}
  // Command point text n of the report strings.
  virtual std::string cpmString(Game&, int) { return {}; }
  std::string text;
};

// doPlayerColonyCalculations (services.h): every colony of the player,
// then the post-production pass.
void doPlayerColonyPostProduction(Game& g, int player);
// The same, where the colonies marked in `current` already hold what
// their calculation would work out (nothing they rest on has changed
// since): those only ask the unit yields their calculation would, in
// their turn, so that the rules' caches end as the whole pass leaves them.
void doPlayerColonyCalculations(Game& g, int player, const std::bitset<kMaxColonies>& current);
// The same calculations of a valid player's colonies, then only the food
// shipments and the empire's record, as passOutImports(g, player, -1) and
// updatePlayerStats leave them: no growth or specialties. The colonies are
// walked once for all three.
void doPlayerColonyCalculationsUngrown(Game& g, int player,
                                       const std::bitset<kMaxColonies>& current);
// Food shipments; with a colony of 0 or more also regrows the fed colonies
// and that colony.
void passOutImports(Game& g, int player, int colony);
// passOutImports(g, player, -1), then updatePlayerStats(g, player), of a
// valid player whose settled colonies, from the last to the first, are
// `settled`: the colonies are not walked again to find them.
void passOutImportsAndStats(Game& g, int player, std::span<const std::int16_t> settled);
// passOutImports(g, p, -1) of empires 0..players-1 in turn, with the
// colonies walked once for all.
void passOutAllImports(Game& g, int players);

struct foodBalance;
struct foodShare;
class runningStats;
// One empire's food shipments while its colonies' food changes one colony
// at a time, and nothing else that the shipments or growth read: after
// each changed(colony) the empire's shipping figures are what
// passOutImports(g, player, colony) leaves, worked out from that colony's
// change alone. The short colonies' imports and growth are their own
// affair, so finish() ships the imports of the last change and regrows at
// once every colony those calls would have regrown (the last one's fed
// colonies and each changed colony); until then the short colonies'
// imports, growth and the colonies' specialties are stale. Growth reads
// only its colony's own figures and its import, so a colony neither fed
// nor changed grows the same before the changes as after them.
class foodShipments {
 public:
  foodShipments(Game& g, int player);
  ~foodShipments();
  foodShipments(const foodShipments&) = delete;
  foodShipments& operator=(const foodShipments&) = delete;
  // In place of doPlayerColonyPostProduction just before the first change:
  // the shipments and the empire's record at once, the growth and the
  // specialties of every settled colony once, by finish().
  // With stats, the empire's tally is kept there for the updates that
  // follow the changes.
  void postProduction(runningStats* stats = nullptr);
  void changed(int colony);
  void finish();

 private:
  Game& g_;
  int player_;
  std::unique_ptr<foodBalance> balance_;
  std::vector<foodShare> shares_;
  std::vector<int> changed_;
  // The settled colonies the post production left to regrow.
  std::vector<std::int16_t> settled_;
  bool importsDue_ = false;
};
void colonyPopGrows(Game& g, int colony);
// The same in a pass over many colonies, with the population limits'
// tables read once for the pass.
void colonyPopGrows(Game& g, int colony, const colonyPopLimits& limits);
// The events and options every colony's growth reads, read once for a run
// of growths, which change none of them.
struct growthInputs {
  explicit growthInputs(const Game& g);
  static constexpr int kNone = -0x10000;  // no colony or star index
  int cloneColony = kNone;                // the colony event 17 runs at
  int plagueColony = kNone;               // the colony event 16 runs at
  int stoppedStar = kNone;                // the star event 25 runs at
  int players = 0;                        // the empires, 0..8
  bool optionGrowth = false;
};
void colonyPopGrows(Game& g, int colony, const colonyPopLimits& limits, const growthInputs& in);
// 0 food, 1 industry, 2 research: the output above half of the three
// together; 255 none.
std::uint8_t colonySpecialty(const save::Colony& c);
// An empire's totals over its settled colonies, research ships, leaders
// and treaties, before they are cut to the record's widths.
struct playerOutputs {
  int population = 0, food = 0, industry = 0, research = 0, bc = 0;
  int openFood = 0, openUpkeep = 0;  // of the colonies outside a blockade
};
playerOutputs sumPlayerOutputs(const State& s, int player);
void updatePlayerStats(Game& g, int player);
// updatePlayerStats of empires 0..players-1 in turn, where nothing the
// tallies read changes between them: the colonies and ships are tallied
// once for all. With sizes, the same walk of the ships adds to each
// empire's entry its fleet size score: 2 to the power of the size of each
// of its warships (type 0) not destroyed (status below 5), 0 for a size of
// 32 or more.
using fleetSizes = std::array<std::uint32_t, kMaxPlayers>;
void updatePlayersStats(Game& g, int players, fleetSizes* sizes = nullptr);
// The same up to each empire's gross income: its maintenance parts,
// command points and net income are left as they were. The totals and
// incomes read neither those nor the food shipments.
void updatePlayersTotals(Game& g, int players, fleetSizes* sizes = nullptr);
struct empireTally;
// updatePlayerStats over a run of changes to ships' statuses or to single
// colonies' figures alone (a broke empire's sales, its colonies turned to
// trade goods): the empire is tallied in full at the first update, and each
// change after it moves only that ship's or colony's part of the tally.
class runningStats {
 public:
  runningStats();
  ~runningStats();
  runningStats(const runningStats& o);
  runningStats& operator=(const runningStats& o);
  void update(Game& g, int player);
  // Just before the ship's status becomes status.
  void statusChanging(const State& s, int ship, int status);
  // Just before and just after the colony's figures change.
  void colonyChanging(const State& s, int colony);
  void colonyChanged(const State& s, int colony);
  // Just after the colony's BC alone changed, from was.
  void colonyBCChanged(const State& s, int colony, int was);
  // Anything else changed: the next update tallies in full.
  void drop();
  // The player's tally just made, as update would make it.
  void tallied(int player, const empireTally& t);

 private:
  std::unique_ptr<empireTally> tally_;
  int player_ = -1;
};
void computePlayerMaintenanceText(Game& g, int player, maintenanceText* text);

bool leaderHasSkill(Game& g, int leader, int skill);
// The same test on the leader's special skills.
bool leaderHasSpecialSkill(Game& g, int leader, int skill);
// A leader's level: from its experience (0..4) in the pool, else its owned
// level.
int leaderLevel(const State& s, int leader);
std::int32_t officerSkillBonus(Game& g, int leader, int skill);
std::int16_t bonusForFamousHeroes(Game& g, int player);
std::int16_t officerCost(Game& g, int player, int leader);
std::int16_t officerMaintenance(Game& g, int player, int leader);

}  // namespace starmantle::game
