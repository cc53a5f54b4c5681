#pragma once

// A colony's economy recomputed from scratch: what one farmer, worker and
// scientist makes, the effective climate, morale, the colonists' food and
// industry demand, industry with its pollution, food, replicated food,
// research, tax and BC with the buildings' upkeep. The same formulas, given
// a breakdown, fill the terms that the colony screen explains; given
// another player and race, they value a planet for the computer players.
// Integer arithmetic only, every stored field at its classic width; nothing
// draws from the random sequence.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "save/records.h"

namespace starmantle::game {

struct Game;
struct State;

// The terms that the formulas add up, filled when the caller asks.
struct productionBreakdown {
  std::int32_t base = 0;  // yield per unit
  std::array<std::int16_t, 10> race{};
  std::array<std::int16_t, 204> app{};
  std::array<std::int16_t, 49> building{};
  std::int32_t climatePick = 0;
  std::int32_t planetSpecial = 0;
  std::int32_t ownRaceApp = 0;
  // Sums over the colonists of the job formula, in twentieths.
  std::int32_t sumBase = 0;
  std::int32_t sumGravity = 0;
  std::int32_t sumConquered = 0;
  std::int32_t sumPollution = 0;
  std::int32_t sumMorale = 0;
  std::int32_t sumGovernment = 0;
  std::int32_t sumBlockade = 0;
  std::int32_t sumOfficer = 0;
  std::int32_t sumComputer = 0;
  std::int32_t sumTotal = 0;
  bool operator==(const productionBreakdown&) const = default;
};

// One unit yield per race slot of one colony and player; 99 is "not yet
// computed". Kept for the run, never saved.
inline constexpr std::uint8_t kUnitYieldNotComputed = 99;
struct colonyProdCache {
  std::int64_t colony = -1;
  std::uint8_t player = 0;
  std::array<std::uint8_t, 10> vals{};
  // Counts the times the yields were cleared, so that a caller that has
  // seen them whole can tell they still are.
  std::uint32_t clears = 0;

  bool holds(int c, int p) const { return colony == c && player == static_cast<std::uint8_t>(p); }
  // Turned to another colony or player: every yield forgotten, the clear
  // counted.
  void turnTo(int c, int p) {
    colony = c;
    player = static_cast<std::uint8_t>(p);
    vals.fill(kUnitYieldNotComputed);
    ++clears;
  }
};
// The upkeep of one colony's buildings with the buildings it was worked
// out for: it rests on nothing else. Kept for the run, never saved.
struct buildingUpkeepMemo {
  std::array<std::uint8_t, 49> buildings{};
  bool known = false;
  std::int64_t upkeep = 0;
};
// What a colony's calculation reads besides the colony: the planet's
// star, size, gravity, climate, minerals, food and special, every empire's
// picks, the owner's applications that count (29, 75, 84, 108, 113, 147,
// 195), its objective and tax rate, whether its home has the capitol, the
// leader at the star with its level and skills, the event there and the
// blockade, the difficulty and the classic tables. No padding: compared
// as bytes.
struct colonyFiguresReads {
  const void* exe = nullptr;
  std::uint32_t skills = 0;
  std::int16_t leader = -1;
  std::uint8_t level = 0, difficulty = 0;
  std::array<decltype(save::Player::Picks), 8> picks{};
  std::array<std::uint8_t, 7> planet{};
  std::array<std::uint8_t, 7> apps{};
  std::uint8_t objective = 0, taxRate = 0;
  std::uint8_t homeCapitol = 0, blocked = 0, blockaded = 0;
  std::array<std::uint8_t, 5> unused{};
};
// A producing colony as its last calculation left it, with what that
// calculation read besides and the unit yields it asked for. The
// calculation rests on the colony's owner, planet, colonists, buildings and
// whether it first trades its industry for BC, and on those reads alone,
// when the unit yields' cache holds none of the colony's. Kept for the
// run, never saved.
struct colonyFiguresMemo {
  bool known = false;
  save::Colony colony{};
  colonyFiguresReads reads;
  // By kind, whether the calculation asked for unit yields and the cache
  // as it left it.
  std::array<bool, 3> asked{};
  std::array<std::array<std::uint8_t, 10>, 3> vals{};
};
struct industryTerms {
  bool blocked = false;
  int automatedFactory = 0, roboMinerPlant = 0, deepCoreMine = 0, roboticFactory = 0,
      recyclotron = 0;
};
// What every colonist of a job at a colony shares: the government, the
// leader's skill for the job, the blockade and the computer's bonus.
struct jobContext {
  int gov = 0;
  int L = 0;
  bool blockaded = false;
  int computerBonus = 0;
};
// What a colony's industry rests on apart from its workers' yield: the
// buildings' terms, the recyclotron's share, how much pollution the planet
// bears and what cuts it, and how many colonists pollute nothing.
struct industryBasis {
  industryTerms terms;
  std::uint8_t recyclotron = 0;
  bool wasteDump = false;
  int tolerance = 0;
  bool processor = false, renewer = false;
  int officerCut = 0;  // percent
  int clean = 0;
};
// What a producing colony's calculation works out apart from its jobs'
// yields (the yields per unit, climate, morale, the demands and upkeep of
// food and industry, the jobs' contexts, what the industry rests on and
// the buildings' upkeep), with what that rests on: the colony's owner,
// planet, number of colonists, colonists by race slot and standing,
// buildings and the calculation's other reads. Kept for the run, never
// saved.
// What a job recalculation's first placement at a producing colony makes
// of its kept setting: the colony's figures and the recalculation's sums
// and shares, with what they rest on besides the setting (the colonists
// in place at each job by kind, the unit yields of their race slots as
// the placement read them, and whether the colony trades its industry).
// Dropped whenever the setting is kept afresh.
struct colonyJobsMemo {
  bool known = false;
  bool trades = false;
  std::array<std::uint32_t, 3> kinds{};
  std::array<std::array<std::int16_t, 32>, 3> inPlace{};
  // The colonists as they were, with what the setting's census of their
  // races adds up to: the same colonists again count as then.
  decltype(save::Colony::Colonists) colonists{};
  std::int16_t raceColonists = 0;
  std::uint32_t raceSlots = 0;
  std::array<std::array<std::int8_t, 10>, 3> yields{};
  // The figures the jobs write besides the setting's.
  std::array<std::int16_t, 4> output{};
  std::int16_t pollution = 0, industryPaid = 0, industryTaxed = 0, bcDeficit = 0;
  std::uint8_t recyclotron = 0, replicatedFood = 0, upkeepBC = 0;
  std::array<std::int32_t, 3> sum{};
  std::array<bool, 3> summed{};
  // By job and kind, those of the jobs summed and the kinds in place.
  std::array<std::int32_t, 96> share{};
};
struct colonySettingMemo {
  bool known = false;
  colonyFiguresReads reads;
  std::int8_t owner = 0;
  std::uint8_t popCount = 0;
  std::int16_t planet = 0;
  std::array<std::uint8_t, 49> buildings{};
  std::array<std::array<std::int16_t, 2>, 16> races{};
  std::uint8_t foodPerFarmer = 0, climate = 0, canFarm = 0, industryPer = 0, researchPer = 0;
  std::int8_t morale = 0;
  std::array<std::uint8_t, 2> upkeep{};  // food, industry
  std::array<std::uint8_t, 4> foodDemand{}, industryDem{};
  std::array<std::uint8_t, 8> foodByRace{}, industryByRace{};
  std::array<jobContext, 3> contexts{};
  industryBasis basis;
  std::int64_t buildingUpkeep = 0;
  colonyJobsMemo jobs;
};
// Food, industry and research.
struct colonyProdCaches {
  std::array<colonyProdCache, 3> kinds;
  // By colony, for the classic tables of `upkeepExe`.
  const void* upkeepExe = nullptr;
  std::vector<buildingUpkeepMemo> upkeep;
  // By colony.
  std::vector<colonyFiguresMemo> figures;
  std::vector<colonySettingMemo> settings;
  // What the calculation under way reads besides the colony.
  colonyFiguresReads reads;
};
colonyProdCaches& prodCaches(Game& g);
// The unit yield of the race slot for the colony's owner in kind 0 (food),
// 1 (industry) or 2 (research) when asking the rules for it would only read
// it back (the cache holds it, or food has no yield); nothing otherwise.
std::optional<std::int16_t> keptUnitYield(Game& g, const save::Colony& c, std::int64_t colony,
                                          int slot, int kind);
// The same, given the caches.
inline std::optional<std::int16_t> keptUnitYield(const colonyProdCaches& caches,
                                                 const save::Colony& c, std::int64_t colony,
                                                 int slot, int kind) {
  if (kind == 0 && c.FoodPerFarmer == 0) return 0;
  if (slot < 0 || slot > 9 || kind < 0 || kind > 2) return std::nullopt;
  const colonyProdCache& cache = caches.kinds[static_cast<std::size_t>(kind)];
  const std::uint8_t kept = cache.vals[static_cast<std::size_t>(slot)];
  if (cache.colony != colony || cache.player != static_cast<std::uint8_t>(c.Owner) ||
      kept == kUnitYieldNotComputed)
    return std::nullopt;
  return static_cast<std::int8_t>(kept);
}

enum Job : int { kFarmer = 0, kWorker = 1, kScientist = 2 };

struct foodTerms {
  bool blocked = false;
  int hydroponic = 0, subterranean = 0;
};
struct researchTerms {
  bool blocked = false;
  int researchLab = 0, supercomputer = 0, galacticCybernet = 0, autolab = 0;
};
struct bcTerms {
  bool blocked = false;
  int baseTax = 0, morale = 0, special = 0, tradeGoods = 0, application = 0, stockExchange = 0,
      spaceport = 0, government = 0, officer = 0;
};
// What makes up a colony's morale, in the order the explanation prints.
struct moraleParts {
  std::int32_t government = 0, pair = 0, mixedRaces = 0, leader = 0, holoSimulator = 0, app195 = 0,
               pleasureDome = 0, noCapitol = 0, app147 = 0, armorBarracks = 0, marineBarracks = 0;
  bool noBarracks = false;
};

// The leader posted at the colony's star for its owner and present, or -1.
int colonyLeader(const State& s, int colony);
// The same for an owner's colony at the star.
int starLeader(const State& s, int star, int owner);
// Event 25 runs at the colony's star: no production, upkeep or growth.
bool colonyBlocked(const State& s, int colony);

std::int16_t colonyFood2PerFarmerB(const State& s, int colony, int player, productionBreakdown* b);
void colonyEnvironmentalStuff(State& s, int colony);
std::int16_t colonyIndustryPerWorkerB(Game& g, int colony, int player, productionBreakdown* b);
std::int16_t colonyResearchPerScientistB(const State& s, int colony, productionBreakdown* b);
moraleParts colonyMorale(Game& g, int colony);
void colonyIndustryMaintenance(State& s, int colony);
void colonyFoodMaintenance(State& s, int colony);
std::int16_t colonyEmpireBaseFood2B(Game& g, int colony, int player, int slot,
                                    productionBreakdown* b);
std::int16_t colonyEmpireBaseIndustryB(Game& g, int colony, int player, int slot,
                                       productionBreakdown* b);
std::int16_t colonyEmpireBaseResearchB(Game& g, int colony, int player, int slot,
                                       productionBreakdown* b);
// The unit yield of the job (kFarmer, kWorker, kScientist) by race slot
// for player at the colony, as the three above give it; 0 for no job.
std::int16_t colonyJobUnitYieldB(Game& g, int colony, int player, int slot, int job,
                                 productionBreakdown* b);
std::int16_t colonyPopBaseProd(Game& g, int colony, std::uint32_t colonist, int job,
                               productionBreakdown* b);
std::int16_t colonyJobProductionB(Game& g, int colony, int job, productionBreakdown* b);
// A colonist's yield in quarters by the planet's gravity for its race: 4
// with a gravity generator or for androids and the special class, less on
// a planet heavier or lighter than the race's own.
int colonyGravityFactor(const State& s, const save::Colony& c, int raceSlot);
foodTerms colonyFoodProductionB(Game& g, int colony, productionBreakdown* b);
industryTerms colonyIndustryProductionB(Game& g, int colony, productionBreakdown* b);
void colonyReplicators(save::Colony& c);
researchTerms colonyResearchProductionB(Game& g, int colony, productionBreakdown* b);
bcTerms colonyBCProductionT(Game& g, int colony);
// Whether a colony building `order` first trades its spare industry for
// BC: all that a colony's calculation reads of its build orders.
bool tradesIndustry(int order);
// The BC the colony's spare industry makes when traded, for its owner.
int tradedIndustryBC(const save::Player& owner, const save::Colony& c);
industryBasis industryBasisOf(Game& g, int colony);
void colonyBCMaintenance(Game& g, int colony);
bool eventCheckColonyResearching(const State& s, int colony);
// The whole sequence, in its order.
void preImportComputing(Game& g, int colony);
// Of preImportComputing, only its asks of the unit yields' caches: for a
// colony whose figures are already what the sequence would work out, this
// leaves the caches as the sequence would and the colony alone.
void askPreImportUnitYields(Game& g, int colony);

// preImportComputing for one colony whose colonists only change jobs and
// places between calls. The first call works the colony out whole; each
// later one moves the changed colonist's share from its old job's sum to
// its new one's and redoes only what the jobs decide, with the unit yields,
// morale, climate, the demands and the upkeep of food and industry and the
// buildings' upkeep as the first call left them. Nothing else may change
// the colony between calls.
// Added to a colonist's position given to colonyJobRecalc::placed: the
// move is counted, and a producing colony that has had a placement leaves
// its figures for its next placement (a position of none works them out
// alone), which must come before anything reads them or the unit yields'
// cache asks for another colony. Any other colony is worked out at once.
inline constexpr int kFiguresLater = 1 << 24;

class colonyJobRecalc {
 public:
  // With `moneyLater` a placement after the first leaves the colony's BC
  // and upkeep (which no job reads back) for settle().
  explicit colonyJobRecalc(bool moneyLater = false) : moneyLater_(moneyLater) {}
  // The colonist at position i (none when outside the colony) was
  // `before` and now has its new job and place; the colony's figures as
  // preImportComputing would leave them.
  void placed(Game& g, int colony, int i, save::Colonist before) {
    // A move left for later at a producing colony only goes into the jobs'
    // sums: the most frequent placement by far, kept out of line of the rest.
    if (i >= kFiguresLater && steady_ && begun_ && colony == colony_)
      movedLater(g, i - kFiguresLater, before);
    else
      placedAt(g, colony, i, before);
  }
  // Whether a placement left for later at the colony only goes into the
  // jobs' sums: the colony produces and has had a placement since its
  // recalculation began.
  bool movesLater(int colony) const { return steady_ && begun_ && colony == colony_; }
  // While movesLater(colony): placed() with kFiguresLater for each of the
  // positions [from, to) of the colony, none of whose colonists was in
  // place before. The moves only add up in the jobs' sums, so their order
  // does not matter.
  void placedLater(Game& g, int from, int to) {
    if (from < to) movedLaterRange(g, from, to);
  }
  // The BC and upkeep the last placement left for later, worked out.
  void settle(Game& g);

 private:
  struct move {
    save::Colonist w;
    int sign = 0;
    bool done = false;
  };
  void placedAt(Game& g, int colony, int i, save::Colonist before);
  // At a first placement from the colony's kept setting: what the jobs
  // made of it read back, or kept (its key already in `m`).
  void readJobs(save::Colony& c, const colonyJobsMemo& m);
  void keepJobs(colonyJobsMemo& m, const save::Colony& c) const;
  // A placement left for later at the producing colony under way.
  void movedLater(Game& g, int i, save::Colonist before);
  void movedLaterRange(Game& g, int from, int to);
  // `sign` colonists of w's kind join (or, negative, leave) its job.
  [[gnu::always_inline]] void moveLater(Game& g, save::Colonist w, int sign);
  [[gnu::always_inline]] std::int16_t production(Game& g, int job);
  // The same for a producing colony whose moves are in their jobs' sums.
  [[gnu::always_inline]] std::int16_t steadyProduction(Game& g, int job);
  const jobContext& context(Game& g, int job);
  void askUnitYields(Game& g, int job);
  // The rare steps of the two above, kept out of the line that every
  // placement runs: a job's sum added up afresh, a kind of colonist's share
  // worked out, the unit yields of race slots asked for.
  [[gnu::noinline]] std::int16_t addUp(Game& g, int job);
  // The same at the colony's first placement, from the colonists in place
  // at the job by kind (2 race slot + conquered) and a bit for each kind.
  std::int16_t addUpKinds(Game& g, int job, const std::array<std::int16_t, 32>& counts,
                          std::uint32_t kinds);
  std::int32_t share(Game& g, int job, save::Colonist w);
  [[gnu::noinline]] void workOutShare(Game& g, int job, save::Colonist w, std::size_t at);
  [[gnu::noinline]] void askSlots(Game& g, int job, unsigned slots);
  std::int64_t upkeep(Game& g, const save::Colony& c);
  [[gnu::always_inline]] const industryBasis& basis(Game& g);

  bool moneyLater_ = false;
  bool moneyOwed_ = false;
  bool begun_ = false;
  int colony_ = -1;
  std::array<std::int32_t, 3> sum_{};
  std::array<bool, 3> known_{};
  // The jobs' contexts, read at the colony's first yield asked for.
  std::array<jobContext, 3> contexts_{};
  bool contextsKnown_ = false;
  // Each (job, race slot, conquered)'s share of its job's sum.
  std::array<std::int32_t, 96> share_{};
  std::array<bool, 96> shareKnown_{};
  // The colonists in place by job and race slot.
  std::array<std::int16_t, 48> inPlace_{};
  // Per job, a bit for each race slot with colonists in place.
  std::array<std::uint16_t, 3> slotsInPlace_{};
  void countInPlace(save::Colonist w, int sign);
  // Per job, the race slots whose unit yields the cache was last seen to
  // hold for the colony, and its count of clears then: while it has not
  // been cleared since, it still holds them.
  std::array<bool, 3> yieldsHeld_{};
  std::array<std::uint16_t, 3> heldSlots_{};
  std::array<std::uint32_t, 3> heldClears_{};
  // The moves of the placement under way whose jobs' sums still lack them.
  std::array<move, 2> pending_{};
  int nPending_ = 0;
  // The colony produces (settled, no event stops it), and what its farm
  // and research buildings add; the leader posted at its star then.
  bool steady_ = false;
  int leader_ = -1;
  int foodFlat_ = 0, researchFlat_ = 0;
  // The unit yields' cache and what it is kept for: the owner, and food
  // without a yield.
  colonyProdCaches* caches_ = nullptr;
  std::uint8_t owner_ = 0;
  bool foodless_ = false;
  bool upkeepKnown_ = false;
  std::int64_t buildingUpkeep_ = 0;
  // The colonists of the races, whatever their jobs.
  int races_ = 0;
  std::optional<industryBasis> industry_;
};

}  // namespace starmantle::game
