// The choice of a random event: the roll, the kinds tried and their
// checks, the empire concerned, and the start. Every draw is part of the
// rule, so the picks scan in fixed orders and even a failed try keeps the
// draws it made.
#include "game/turn/turn_events.h"

#include <algorithm>
#include <array>
#include <bit>

#include "base/bytes.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/galaxy/classic_table.h"
#include "game/galaxy/poplimits.h"
#include "game/turn/random_helpers.h"
#include "game/turn/rules_common.h"
#include "game/turn/services.h"
#include "game/turn/tech.h"
#include "game/turn/tech_designs.h"
#include "game/turn/turn_move.h"

namespace starmantle::game {
namespace {

constexpr int kTurnEventsWeapons = 46;
constexpr int kWeaponRecord = 28;
constexpr int kTurnEventsShields = 6;
constexpr int kShieldRecord = 59;
// While the event of this kind is active, kind 2 may start and the monster kinds 19 to 23 may come
// before their first turn.
constexpr int kFlux = 9;
constexpr int kPlanetWarning = 30;
constexpr int kNewsItem = 31;
// An empire with this pick builds up LuckyCounter, may win the lucky roll, and makes
// getEventVictim give up when a bad event lands on it.
constexpr int kLuckPick = 26;
constexpr int kHyperField = 74;

// A slot is nine bytes. Its three 16-bit words begin at byte 3, so word 2 takes bytes 7 and 8, the
// last of the slot; a fourth word would not fit.
std::array<std::uint8_t, 9>& slot(State& s, int kind) {
  return s.EventData[static_cast<std::size_t>(kind)];
}

int turnEventsNumPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }
int difficulty(const Game& g) { return g.settings.Data[212]; }
bool eliminated(const State& s, int p) {
  return s.Players[static_cast<std::size_t>(p)].Eliminated != 0;
}
// The player is range-checked, so -1 is a valid question with the answer false; the pick is not,
// and must lie within Picks.
bool hasPick(const State& s, int p, int pick) {
  return p >= 0 && p < kMaxPlayers &&
         s.Players[static_cast<std::size_t>(p)].Picks[static_cast<std::size_t>(pick)] != 0;
}

// The star of the colony's planet, or -1.
int turnEventsColonyStar(const State& s, int colony) {
  if (colony < 0 || colony >= kMaxColonies) return -1;
  const int planet = s.Colonies[static_cast<std::size_t>(colony)].Planet;
  if (planet < 0 || planet >= kMaxPlanets) return -1;
  return s.Planets[static_cast<std::size_t>(planet)].Star;
}

// The colony on planet slot k of the star, or nullptr.
const Colony* starColony(const State& s, const Star& st, int k) {
  const int planet = st.Planets[static_cast<std::size_t>(k)];
  if (planet < 0 || planet >= kMaxPlanets) return nullptr;
  const int c = s.Planets[static_cast<std::size_t>(planet)].Colony;
  if (c < 0 || c >= kMaxColonies) return nullptr;
  return &s.Colonies[static_cast<std::size_t>(c)];
}

std::int16_t weaponField(Game& g, int weapon, int offset) {
  return recordI16(g, kWeaponTable, kWeaponRecord, kTurnEventsWeapons, weapon, offset,
                   "Get_Derelict_Applications_");
}
bool knowsApp(const State& s, int player, int app) {
  const Player& p = s.player(player);
  // An application outside AppStatus counts as not known.
  return app >= 0 && app < static_cast<int>(p.AppStatus.size()) && knows(p, app);
}

// Frees the slot for a later try; the counter and words keep what was written. The byte 255 reads
// back as -1 in playerHasBadEvent, so it matches no empire.
void cancel(State& s, int kind) {
  slot(s, kind)[kEventPlayer] = 255;
  slot(s, kind)[kEventStatus] = 0;
}

bool planetPasses(const State& s, int colony, planetTest test) {
  const Planet& pl = s.planet(s.colony(colony).Planet);
  switch (test) {
    case planetTest::climateBelow8:
      return pl.Climate < 8;
    case planetTest::climateAbove1:
      return pl.Climate > 1;
    case planetTest::mineralsAbove3:
      return pl.Minerals > 3;
    case planetTest::mineralsBelow4:
      return pl.Minerals < 4;
  }
  return false;
}

// What one try chose before its start.
struct choice {
  // A -1 means nothing was chosen. Kinds 9 and 24 go to the start with player -1 unless a lucky
  // empire is set, and startEvent stores that as 255.
  int player = -1;
  std::vector<std::int16_t> apps;
  int other = -1;
  int ship = -1;
  int colony = -1;
  wormholeResult wormhole;
};

// The checks of a kind in their fixed order; false ends the try.
bool kindChecks(Game& g, int kind, choice& c) {
  State& s = *g.state;
  const std::int32_t turns = deltaStardate(s);
  const int p = c.player;
  // Kind 24 needs 200 turns behind it; kind 2 needs both those turns and a running flux.
  if ((kind == 2 || kind == 24) && turns < 200) return false;
  if (kind == 2 && !hyperspaceFlux(g)) return false;
  if (kind >= 19 && kind <= 23) {
    // Amoeba 19, crystal 20, dragon 21, eel 22, hydra 23.
    constexpr std::array<int, 5> kFirstTurn{100, 200, 300, 150, 250};
    // Flux lifts the waiting time. On turn 160 without it, the amoeba (100) and the eel (150) can
    // come, while the crystal (200), the hydra (250) and the dragon (300) fail the try.
    if (turns < kFirstTurn[static_cast<std::size_t>(kind - 19)] && !hyperspaceFlux(g)) return false;
  }
  if (kind == 0) {
    c.apps = getDerelictApplications(g, p);
    if (c.apps.empty()) return false;
  }
  if (kind == 15 && s.player(p).BC < 100) return false;
  if (kind == 1) {
    c.colony = eventColony(g, p, false, true, planetTest::climateBelow8);
    if (c.colony == -1) return false;
  }
  if (kind == 4 || kind == 5) {
    c.other = pickRandomPlayerInContact(g, p);
    // The other empire is drawn once. If the treaty status toward it is 4 or more the try ends,
    // with no second draw for a better partner.
    if (c.other == -1 || s.player(p).TreatyStatus[static_cast<std::size_t>(c.other)] >= 4)
      return false;
  }
  if (kind == 8) {
    c.ship = pickRandomShip(g, p);
    if (c.ship == -1) return false;
  }
  if (kind == 10) {
    if (s.player(p).Picks[23] == 1) return false;
    c.colony = eventColony(g, p, true, true, planetTest::climateAbove1);
    if (c.colony == -1) return false;
  }
  if (kind == 11) {
    c.colony = eventColony(g, p, true, false, planetTest::mineralsAbove3);
    if (c.colony == -1) return false;
  }
  if (kind == 12) {
    c.colony = eventColony(g, p, false, false, planetTest::mineralsBelow4);
    if (c.colony == -1) return false;
  }
  if (kind == 14 && s.player(p).FreightersTotal < 4) return false;
  if (kind == 13) return false;
  if (kind == 16 || kind == 17) {
    // Plague and population boom never strike a colony the other one runs at.
    const int other = kind == 16 ? 17 : 16;
    c.colony = pickRandomColony(g, p, kind == 16);
    if (c.colony == -1) return false;
    if (eventStatus(s, other) == 2 && eventTarget(s, other) == c.colony) return false;
    // This also refuses a colony whose star has an active event of kind 14, 24 or 25, since
    // colonyHasEvent looks at the star too.
    if (colonyHasEvent(s, c.colony) != -1) return false;
    if (kind == 17) {
      const Colony& col = s.colony(c.colony);
      // Growth needs room: a colony already at its maximum population for this empire ends the
      // try.
      if (planetMaxPopulationForPlayer(g, col.Planet, p) == col.PopCount) return false;
    }
  }
  if (kind == 28) {
    // The ships are moved here, during the checks, and not in startEvent, which merely records the
    // result. A check that could fail after this one would leave ships moved with no event to show
    // for it.
    c.wormhole = doWormholeEvent(g, p);
    if (c.wormhole.moved == 0) return false;
  }
  if (kind == 26 || kind == 27) {
    c.ship = pickRandomShip(g, p);
    if (c.ship == -1) return false;
  }
  return true;
}

// One try: a kind, its empire and its checks; true when it reached the
// start.
bool tryEvent(Game& g, int lucky) {
  State& s = *g.state;
  // With draws from 1 to 29 the kinds run from 0 to 28; the slots above, such as the planet
  // warning and the news item, are filled elsewhere.
  const int kind = static_cast<int>(s.Random.Random(29)) - 1;
  const bool good = eventGood(g, kind);
  // On difficulty 0 a bad kind fails the try, which still uses up one of the five tries in
  // determineEvent.
  if (difficulty(g) == 0 && !good) return false;
  // A kind has a single slot, so it cannot start again until its status is back at 0.
  if (eventStatus(s, kind) != 0) return false;
  choice c;
  if (lucky != -1) {
    if (!good) return false;
    c.player = lucky;
  } else if (kind != kFlux && kind != 24) {
    // A bad kind can come back with -1 even when candidates exist, because the chosen empire may
    // have the luck pick.
    c.player = getEventVictim(g, good);
    if (c.player == -1) return false;
  }
  if (!kindChecks(g, kind, c)) return false;
  // startEvent may still cancel the event, for instance when no star fits. The try counts as a
  // success all the same, so determineEvent makes no further one.
  startEvent(g, kind, c.player, c.apps, c.other, c.ship, c.colony, c.wormhole.moved,
             c.wormhole.star);
  return true;
}

// The chance of the ordinary roll, scaled by the difficulty.
std::uint32_t byDifficulty(std::uint32_t c, int difficulty) {
  // Multiplying before dividing keeps the precision, and the result rounds down: a chance of 10
  // becomes 5, 6, 7, 8 and 8 for difficulties 0 to 4.
  switch (difficulty) {
    case 0:
      return c / 2;
    case 1:
      return 2 * c / 3;
    case 2:
      return 3 * c / 4;
    case 3:
      return 4 * c / 5;
    case 4:
      return 5 * c / 6;
    default:
      return c;
  }
}

}  // namespace

// Status 1, which startEvent sets, is not among these, so an event just started is not active yet.
// startEvent relies on that when it looks for clashes after writing its own target.
bool evActive(const State& s, int kind) { return eventStatusIn(s, kind, {2, 4, 6}); }

// The word is read as signed, so the -1 that startEvent writes for an unset word comes back as -1
// and not 65535.
std::int16_t evWord(const State& s, int kind, int word) {
  return static_cast<std::int16_t>(base::loadU16(
      &s.EventData[static_cast<std::size_t>(kind)][static_cast<std::size_t>(3 + 2 * word)]));
}

void setEvWord(State& s, int kind, int word, int value) {
  store16(&slot(s, kind)[static_cast<std::size_t>(3 + 2 * word)], value);
}

// Turns counted from stardate 35000: 35200 gives 200. The subtraction is unsigned and then cast,
// so an earlier stardate gives a negative count.
std::int32_t deltaStardate(const State& s) {
  return static_cast<std::int32_t>(s.Stardate - 35000u);
}

std::int16_t colonyResearchPoints(const State& s, int colony) { return s.colony(colony).Output[2]; }

// Kinds 2, 16 and 17 keep a colony as their target, while 25, 14 and 24 keep a star, so the colony
// is first compared itself and then through its star. The first match in this order is returned,
// -1 when there is none.
int colonyHasEvent(const State& s, int colony) {
  for (int kind : {2, 16, 17}) {
    if (evActive(s, kind) && evWord(s, kind, kEventTarget) == colony) return kind;
  }
  const int star = turnEventsColonyStar(s, colony);
  for (int kind : {25, 14, 24}) {
    if (evActive(s, kind) && evWord(s, kind, kEventTarget) == star) return kind;
  }
  return -1;
}

int starHasEvent(const State& s, int star) {
  for (int kind : {2, 16, 17}) {
    // The target here is a colony, so it is turned into its star before comparing.
    if (evActive(s, kind) && turnEventsColonyStar(s, evWord(s, kind, kEventTarget)) == star)
      return kind;
  }
  for (int kind : {25, 14, 24}) {
    if (evActive(s, kind) && evWord(s, kind, kEventTarget) == star) return kind;
  }
  return -1;
}

void updateLuckyPlayersEvents(State& s) {
  for (int p = 0; p < turnEventsNumPlayers(s); ++p) {
    if (!eliminated(s, p) && hasPick(s, p, kLuckPick))
      ++s.Players[static_cast<std::size_t>(p)].LuckyCounter;
  }
}

bool eventGood(Game& g, int kind) {
  return tableU8(g, kGoodEventTable, kEventKinds, kind, "Event_Good_") != 0;
}

bool hyperspaceFlux(Game& g) { return evActive(*g.state, kFlux); }

// The chance grows with the turns an empire has gone without luck. With events on and the other
// setting off, a counter of 60 gives 60 / 6 = 10, so a draw of 10 or less out of 1000 wins. The
// scan stops at the first winner, and empires after it make no draw.
int determineLuckyPlayersEvents(Game& g) {
  State& s = *g.state;
  const bool events = g.settings.Data[2] != 0;
  const bool veydrans = g.settings.Data[211] != 0;
  const int divisor = events ? (veydrans ? 8 : 6) : (veydrans ? 12 : 10);
  for (int p = 0; p < turnEventsNumPlayers(s); ++p) {
    if (eliminated(s, p) || !hasPick(s, p, kLuckPick)) continue;
    Player& pl = s.Players[static_cast<std::size_t>(p)];
    if (pl.LuckyCounter / divisor >= static_cast<int>(s.Random.Random(1000))) {
      // The counter is spent at once, even if determineEvent then finds it too early in the game
      // or all five tries fail.
      pl.LuckyCounter = 0;
      return p;
    }
  }
  return -1;
}

void determineEvent(Game& g) {
  State& s = *g.state;
  // The counters go up before the roll, so the current turn already counts toward it.
  updateLuckyPlayersEvents(s);
  const int lucky = determineLuckyPlayersEvents(g);
  const std::int32_t turns = deltaStardate(s);
  bool due = false;
  // A lucky empire gets its event without regard to the event setting, the delay count or the
  // ordinary roll, whose draw is then not made.
  if (turns >= 50 && lucky != -1) {
    due = true;
  } else if (g.settings.Data[2] == 1) {
    std::uint32_t c =
        s.Stardate >= s.LastEventYear && turns >= 50 ? s.Stardate - s.LastEventYear : 0;
    // startEvent sets this count to 0, so the next five ordinary rolls have a chance of 0. The
    // draw below is still made on those turns, which keeps the random sequence in step.
    if (s.EventDelayCount < 5) {
      ++s.EventDelayCount;
      c = 0;
    }
    c = byDifficulty(c, difficulty(g));
    // The chance is in 512ths: 100 turns after the last event on difficulty 2, c is 75, so a draw
    // of 75 or less brings an event.
    due = c >= s.Random.Random(512);
  }
  // The planet warning and the news item below are looked at just on turns when an event is due,
  // whether or not a try succeeds.
  if (!due) return;
  for (int tries = 0; tries < 5; ++tries) {
    if (tryEvent(g, lucky)) break;
  }
  eventCheckPlanetWarning(g);
  // The draw stands first in the condition, so it is made even when the turn or the council rules
  // the news item out. Moving it behind the other tests would change the later draws.
  if (s.Random.Random(40) == 1 && turns > 50 && s.CouncilFlag == 0) {
    // The news item leaves its slot's other bytes as they are.
    slot(s, kNewsItem)[kEventStatus] = 6;
    setEvWord(s, kNewsItem, kEventValue, static_cast<int>(s.Random.Random(4)) - 1);
  }
}

bool playerHasBadEvent(Game& g, int player) {
  const State& s = *g.state;
  for (int kind = 0; kind < kEventKinds; ++kind) {
    const std::uint8_t status = eventStatus(s, kind);
    // Events at status 0 or 3 do not count against the empire. The player byte is read as signed,
    // so the 255 of an event without an empire is -1 and matches nobody.
    if (status == 0 || status == 3) continue;
    if (static_cast<std::int8_t>(s.EventData[static_cast<std::size_t>(kind)][kEventPlayer]) ==
            player &&
        !eventGood(g, kind))
      return true;
  }
  return false;
}

int getEventVictim(Game& g, bool good) {
  State& s = *g.state;
  std::vector<int> candidates;
  for (int p = 0; p < turnEventsNumPlayers(s); ++p) {
    // An empire already under a bad event is spared a second one; for a good event each empire
    // still in the game is a candidate.
    if (!eliminated(s, p) && (good || !playerHasBadEvent(g, p))) candidates.push_back(p);
  }
  if (candidates.empty()) return -1;
  int chosen = candidates[0];
  if (candidates.size() > 1) {
    auto population = [&](int p) {
      return static_cast<int>(s.Players[static_cast<std::size_t>(p)].Population);
    };
    // The strongest empire by population is left out of a good event and the weakest out of a bad
    // one. The comparison is strict, so among equals the first is left out.
    std::size_t extreme = 0;
    int bound = good ? 0 : 32000;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const int pop = population(candidates[i]);
      if (good ? pop > bound : pop < bound) bound = pop, extreme = i;
    }
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(extreme));
    std::vector<std::uint16_t> weights;
    for (int p : candidates) {
      // The squares wrap at 16 bits, as the classic weights did.
      const auto d =
          static_cast<std::uint32_t>(good ? bound - population(p) : population(p) - bound);
      // The weight is the squared distance from the empire left out. For a good event with
      // populations 10, 25 and 40, the 40 is out and the others weigh 900 and 225, so the smallest
      // is favoured four to one; a bad event favours the largest.
      weights.push_back(static_cast<std::uint16_t>(d * d));
    }
    chosen = candidates[static_cast<std::size_t>(getWeightedChoice(s.Random, weights))];
  }
  // The luck pick is tested after the draw. The event is dropped and not passed to another empire,
  // so the pick does not raise the risk of the rest.
  if (!good && hasPick(s, chosen, kLuckPick)) return -1;
  return chosen;
}

int pickRandomColony(Game& g, int player, bool passOverBuilding9) {
  State& s = *g.state;
  uniformPick pick{s.Random};
  for (int c = 0; c < std::clamp<int>(s.NumColonies, 0, kMaxColonies); ++c) {
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner != player || col.IsOutpost != 0 || (passOverBuilding9 && has(col, 9))) continue;
    pick.offer(c);
  }
  return pick.pick;
}

int pickRandomPlayerInContact(Game& g, int player) {
  State& s = *g.state;
  const Player& p = s.player(player);
  uniformPick pick{s.Random};
  for (int j = 0; j < turnEventsNumPlayers(s); ++j) {
    if (!eliminated(s, j) && j != player && p.Contact[static_cast<std::size_t>(j)] != 0)
      pick.offer(j);
  }
  return pick.pick;
}

int pickRandomShip(Game& g, int player) {
  State& s = *g.state;
  uniformPick pick{s.Random};
  for (int i = 0; i < std::clamp<int>(s.NumShips, 0, kMaxShips); ++i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Owner == player && (sh.Status == 0 || sh.Status == 1)) pick.offer(i);
  }
  return pick.pick;
}

int pickRandomStar(Game& g, int player) {
  State& s = *g.state;
  uniformPick pick{s.Random};
  for (int i = 0; i < std::clamp<int>(s.NumStars, 0, kMaxStars); ++i) {
    const Star& st = s.Stars[static_cast<std::size_t>(i)];
    // The star itself must belong to the empire; a colony it holds at a star with another owner is
    // passed over.
    if (st.Owner != player) continue;
    // A star counts once for each colony the empire holds there.
    for (int k = 0; k < 5; ++k) {
      const Colony* col = starColony(s, st, k);
      if (col != nullptr && col->IsOutpost == 0 && col->Owner == player) pick.offer(i);
    }
  }
  return pick.pick;
}

int pickCompletelyRandomStar(Game& g) {
  State& s = *g.state;
  const int stars = std::clamp<int>(s.NumStars, 0, kMaxStars);
  auto draw = [&] {
    return std::min(static_cast<int>(s.Random.Random(static_cast<std::uint32_t>(stars))) - 1,
                    kMaxStars - 1);
  };
  auto accepted = [&](int star) {
    const Star& st = s.Stars[static_cast<std::size_t>(star)];
    if (st.ColonyOwners == 0) return false;
    for (int k = 0; k < 5; ++k) {
      const Colony* col = starColony(s, st, k);
      if (col != nullptr && col->IsOutpost == 0 && !has(*col, 9)) return true;
    }
    return false;
  };
  int star = draw();
  int round = 0;
  for (; round < 1000 && !accepted(star); ++round) star = draw();
  // Finding a star after 990 or more redraws counts as finding none, just like running through all
  // 1000.
  return round < 990 ? star : -1;
}

// Draws a random colony up to 200 times until its planet passes. The fallback then takes the first
// match by index, testing owner and planet but not the outpost and building tests of
// pickRandomColony.
int eventColony(Game& g, int player, bool passOverBuilding9, bool fallBack, planetTest test) {
  State& s = *g.state;
  for (int round = 0; round < 200; ++round) {
    const int c = pickRandomColony(g, player, passOverBuilding9);
    if (c != -1 && planetPasses(s, c, test)) return c;
  }
  if (!fallBack) return -1;
  for (int c = 0; c < std::clamp<int>(s.NumColonies, 0, kMaxColonies); ++c) {
    if (s.Colonies[static_cast<std::size_t>(c)].Owner == player && planetPasses(s, c, test))
      return c;
  }
  return -1;
}

std::int16_t eventPirateActivityStrength(Game& g, int star) {
  const State& s = *g.state;
  const std::uint8_t owners = s.star(star).ColonyOwners;
  int sum = 0;
  for (int p = 0; p < turnEventsNumPlayers(s); ++p) {
    if ((owners >> p & 1) != 0) sum += s.Players[static_cast<std::size_t>(p)].CommandUsed;
  }
  int strength = sum;
  switch (difficulty(g)) {
    case 0:
      strength = sum / 5;
      break;
    case 1:
      strength = 2 * sum / 5;
      break;
    case 2:
      strength = 3 * sum / 5;
      break;
    case 4:
      strength = 4 * sum / 5;
      break;
    default:
      break;
  }
  // A strength under 5 becomes 0, which makes startEvent cancel kind 14: on difficulty 0 a sum of
  // 20 gives 4 and so no event.
  return static_cast<std::int16_t>(strength < 5 ? 0 : strength);
}

// Offers up to two applications the empire does not know: a weapon ranked at or a little above the
// best one any empire has, and the best shield in use. The weapon comes first when there is one;
// an empty list ends the try.
std::vector<std::int16_t> getDerelictApplications(Game& g, int player) {
  State& s = *g.state;
  constexpr int kRank = 12;
  int reference = 3;
  int bestShield = 0;
  const std::array<int, 1> kinds{0};
  for (int e = 0; e < turnEventsNumPlayers(s); ++e) {
    bestShield = std::max(bestShield, bestShipShield(g, e));
    const int w = bestWeapon(g, e, 3, kinds);
    if (weaponField(g, w, kRank) > weaponField(g, reference, kRank)) reference = w;
  }
  const std::int16_t shieldApp = recordI16(g, kShieldTable, kShieldRecord, kTurnEventsShields,
                                           bestShield, 0, "Get_Derelict_Applications_");
  if (techAppFieldOf(g, weaponField(g, reference, 0)) == kHyperField) reference = 10;
  const int referenceRank = weaponField(g, reference, kRank);
  int pick = -1;
  int bestD = 200;
  for (int w = 1; w <= 39; ++w) {
    const std::int16_t app = weaponField(g, w, 0);
    if ((weaponField(g, w, 2) & 0xFF) != 0 || techAppFieldOf(g, app) == kHyperField) continue;
    const int d = weaponField(g, w, kRank) - referenceRank;
    // The closest rank at or above the reference wins, up to 50 above, and a later weapon wins a
    // tie. With a reference rank of 40, a weapon of rank 55 (15 above) gives way to one of rank 48
    // (8 above).
    if (d >= 0 && d <= 50 && d <= bestD && !knowsApp(s, player, app)) {
      pick = w;
      // The reference weapon is entered as 1 and not 0, so a later weapon of the same rank or one
      // above can still replace it.
      bestD = w == reference ? 1 : d;
    }
  }
  std::vector<std::int16_t> apps;
  if (pick != -1) apps.push_back(weaponField(g, pick, 0));
  if (!knowsApp(s, player, shieldApp)) apps.push_back(shieldApp);
  return apps;
}

wormholeResult doWormholeEvent(Game& g, int player) {
  State& s = *g.state;
  const int ships = std::clamp<int>(s.NumShips, 0, kMaxShips);
  uniformPick pick{s.Random};
  for (int i = ships - 1; i >= 0; --i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Owner == player && sh.Status == 1 && sh.ETA != 1) pick.offer(i);
  }
  if (pick.pick == -1) {
    updateShipIconsInBetweenTurns(g);
    return {};
  }
  // This is a copy on purpose: the loop below also moves the picked ship, and the others must be
  // compared with where it was before.
  const Ship fleet = s.Ships[static_cast<std::size_t>(pick.pick)];
  // A ship under way holds its destination as star + 500, so 512 means star 12.
  const int star = fleet.Location - 500;
  wormholeResult r{true, 0, star};
  // Ships of the same owner with the same place, destination and speed travel as one fleet and
  // arrive together, the picked ship among them.
  for (int i = ships - 1; i >= 0; --i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Owner != player || sh.Status != 1 || sh.X != fleet.X || sh.Y != fleet.Y ||
        sh.Location != fleet.Location || sh.Speed != fleet.Speed)
      continue;
    makeShipArriveAtStar(g, i, star);
    ++r.moved;
  }
  updateShipIconsInBetweenTurns(g);
  return r;
}

void eventCheckPlanetWarning(Game& g) {
  State& s = *g.state;
  // The value word is the stage of the warning, going up by one for each warning given; past 2
  // there are no more.
  const int w = evWord(s, kPlanetWarning, kEventValue);
  if (w > 2) return;
  std::array<int, kMaxPlayers> count{};
  for (int i = 0; i < std::clamp<int>(s.NumStars, 0, kMaxStars); ++i) {
    const Star& st = s.Stars[static_cast<std::size_t>(i)];
    // Just stars with colonies of a single empire count, and the break below counts such a star
    // once however many colonies it has.
    if (std::popcount(st.ColonyOwners) != 1) continue;
    for (int k = 0; k < 5; ++k) {
      const Colony* col = starColony(s, st, k);
      if (col != nullptr && col->IsOutpost == 0) {
        ++count[static_cast<std::size_t>(std::countr_zero(st.ColonyOwners))];
        break;
      }
    }
  }
  int leader = 0;
  for (int p = 1; p < kMaxPlayers; ++p) {
    if (count[static_cast<std::size_t>(p)] > count[static_cast<std::size_t>(leader)]) leader = p;
  }
  const int most = count[static_cast<std::size_t>(leader)];
  const int h = s.NumStars / 2;
  const bool nearHalf = w == 2 && most >= h - 2 && most <= h - 1 && s.CouncilFlag == 0;
  // With 72 stars h is 36, so the stages need 18, 27 and 36 stars. At the last stage 34 or 35 are
  // enough while CouncilFlag is 0. One call moves up one stage at most.
  if (most >= h * (w + 2) / 4 || nearHalf) {
    slot(s, kPlanetWarning)[kEventStatus] = 6;
    setEvWord(s, kPlanetWarning, kEventValue, w + 1);
    setEvWord(s, kPlanetWarning, kEventTarget, most);
    slot(s, kPlanetWarning)[kEventPlayer] = static_cast<std::uint8_t>(leader);
  }
}

void startEvent(Game& g, int kind, int player, const std::vector<std::int16_t>& apps, int other,
                int ship, int colony, int moved, int star) {
  State& s = *g.state;
  auto& e = slot(s, kind);
  e[kEventStatus] = 1;
  e[kEventCounter] = 255;
  for (int w = 0; w < 3; ++w) setEvWord(s, kind, w, -1);
  // These two are set before the kind is handled, so an event cancelled further down still
  // restarts the waiting time.
  s.LastEventYear = s.Stardate;
  s.EventDelayCount = 0;
  e[kEventPlayer] = static_cast<std::uint8_t>(player);
  if (kind > 28) return;
  const int diff = difficulty(g);
  auto counter = [&](int v) { e[kEventCounter] = static_cast<std::uint8_t>(v); };
  auto words = [&](int value) {
    setEvWord(s, kind, kEventValue, value);
    setEvWord(s, kind, kEventStartValue, value);
  };
  switch (kind) {
    case 0:
      // The target takes the first application, weapon or shield; the value word takes the second,
      // or 0 when there is just one.
      setEvWord(s, kind, kEventTarget, apps.empty() ? -1 : apps[0]);
      setEvWord(s, kind, kEventValue, apps.size() > 1 ? apps[1] : 0);
      break;
    case 1:
    case 10:
    case 11:
    case 12:
      // These kinds store the planet and not the colony, so their target must not be read as a
      // colony index.
      setEvWord(s, kind, kEventTarget, s.colony(colony).Planet);
      break;
    case 2: {
      const int c = pickRandomColony(g, player, true);
      setEvWord(s, kind, kEventTarget, c);
      // The slot's own target is already written, but its status is still 1, so colonyHasEvent
      // does not find this event itself.
      if (c == -1 || colonyHasEvent(s, c) != -1) {
        cancel(s, kind);
        break;
      }
      // On difficulty 2 the value is 130 to 170 in steps of 10 and the counter below 9 to 13: a
      // harder game asks more in less time. The value is drawn first.
      words((static_cast<int>(s.Random.Random(5)) - 1 + diff) * 10 + 110);
      counter(static_cast<int>(s.Random.Random(5)) - 1 - diff + 11);
      break;
    }
    case 3:
      if (s.player(player).ResearchPoints < 10) cancel(s, kind);
      break;
    case 4:
    case 5:
      setEvWord(s, kind, kEventTarget, other);
      break;
    case 6:
      // The division comes first, so the amount rises by 100 every 20 turns: turn 130 gives 6 *
      // 100 + 100 = 700.
      setEvWord(s, kind, kEventTarget, deltaStardate(s) / 20 * 100 + 100);
      break;
    case 7: {
      const int c = pickRandomColony(g, player, true);
      setEvWord(s, kind, kEventTarget, c);
      if (c == -1) cancel(s, kind);
      break;
    }
    case 8:
      setEvWord(s, kind, kEventTarget, ship);
      break;
    case 9:
      counter(0);
      break;
    case 13:
      setEvWord(s, kind, kEventTarget, ship);
      setEvWord(s, kind, kEventValue, other);
      break;
    case 14: {
      const int st = pickRandomStar(g, player);
      setEvWord(s, kind, kEventTarget, st);
      if (st == -1 || starHasEvent(s, st) != -1) {
        cancel(s, kind);
        break;
      }
      const std::int16_t strength = eventPirateActivityStrength(g, st);
      words(strength);
      if (strength <= 0) cancel(s, kind);
      break;
    }
    case 15: {
      const int st = pickRandomStar(g, player);
      setEvWord(s, kind, kEventTarget, st);
      if (st == -1) {
        cancel(s, kind);
        break;
      }
      // The share is 30 to 50 percent, so an empire with 1000 BC has 300 to 500 at stake.
      const auto pct = static_cast<std::int32_t>(s.Random.Random(21)) - 1 + 30;
      setEvWord(s, kind, kEventValue, s.player(player).BC * pct / 100);
      break;
    }
    case 16: {
      setEvWord(s, kind, kEventTarget, colony);
      // On difficulty 2 the factor runs from 5 to 12, so a colony with 20 research points gives
      // 100 to 240. A colony without research gives 0, and the event is cancelled.
      const int d = static_cast<int>(s.Random.Random(8)) - 1;
      const auto value =
          static_cast<std::int16_t>((d + 2 * diff + 1) * colonyResearchPoints(s, colony));
      words(value);
      if (value <= 0) cancel(s, kind);
      break;
    }
    case 17:
      counter(0);
      setEvWord(s, kind, kEventTarget, colony);
      break;
    case 18:
      break;
    case 19:
    case 20:
    case 21:
    case 22:
    case 23: {
      // The empire only chose where the monster appears.
      const int st = pickRandomStar(g, player);
      setEvWord(s, kind, kEventTarget, st);
      // With no empire in the slot, the monster does not count as a bad event of the empire in
      // playerHasBadEvent.
      e[kEventPlayer] = 255;
      if (st == -1) e[kEventStatus] = 0;
      break;
    }
    case 24: {
      const int st = pickCompletelyRandomStar(g);
      setEvWord(s, kind, kEventTarget, st);
      if (st == -1 || starHasEvent(s, st) != -1) {
        cancel(s, kind);
        break;
      }
      const int turns = static_cast<int>(s.Random.Random(5)) - 1 - diff + 11;
      counter(turns);
      // The research of all colonies at the star is added up, whoever owns them, and multiplied by
      // the turns allowed: 30 points over 10 turns make 300.
      int research = 0;
      const Star& target = s.star(st);
      for (int k = 0; k < 5; ++k) {
        const int planet = target.Planets[static_cast<std::size_t>(k)];
        if (planet < 0 || planet >= kMaxPlanets) continue;
        const int c = s.Planets[static_cast<std::size_t>(planet)].Colony;
        if (c >= 0 && c < kMaxColonies) research += colonyResearchPoints(s, c);
      }
      words(research * turns);
      break;
    }
    case 25: {
      const int st = pickRandomStar(g, player);
      setEvWord(s, kind, kEventTarget, st);
      counter(0);
      if (st == -1 || starHasEvent(s, st) != -1) cancel(s, kind);
      break;
    }
    case 26:
      counter(0);
      break;
    case 27:
      // This kind starts at status 3, which neither evActive nor playerHasBadEvent counts as
      // running.
      e[kEventStatus] = 3;
      counter(0);
      setEvWord(s, kind, kEventTarget, ship);
      break;
    case 28:
      // The ships have already arrived by now; the slot just keeps how many there were and at
      // which star.
      setEvWord(s, kind, kEventTarget, moved);
      setEvWord(s, kind, kEventValue, star);
      break;
    default:
      break;
  }
}

}  // namespace starmantle::game
