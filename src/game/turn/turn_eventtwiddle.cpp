/*
 * Moves event slots through a small state machine and applies their effects to planets, colonies,
 * ships and empires. eventTwiddle settles the status byte of a slot, then twiddleEvent wraps that
 * slot in a twiddleSlot and picks a handler by kind. Handlers write straight into
 * State::EventData, so an event lives on simply because its handler leaves the status alone. The
 * target and value words change meaning with the kind: target may be a colony, planet, star, ship
 * or amount. Random draws come from the shared State::Random, so the order of slots and draws is
 * part of the result.
 */
#include "game/turn/turn_eventtwiddle.h"

#include <algorithm>
#include <array>

#include "base/index.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/msg_text.h"
#include "game/core/state.h"
#include "game/diplomacy/services.h"
#include "game/galaxy/classic_table.h"
#include "game/turn/random_helpers.h"
#include "game/turn/rules_common.h"
#include "game/turn/services.h"
#include "game/turn/tech.h"
#include "game/turn/turn_bombing.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_colony.h"
#include "game/turn/turn_events.h"
#include "game/turn/turn_monsters.h"
#include "game/turn/turn_msgs.h"
#include "game/turn/turn_players.h"
#include "game/turn/turn_ships.h"

namespace starmantle::game {
namespace {

constexpr int kMsgBeast = 9;
constexpr int kStatusTakenByBeast = 8;
constexpr int kAmoeba = 19;
constexpr int kBeast = 26;
constexpr int kBeastRescueApp = 179;

// Status 0 is a free slot and 1 a started event not yet advanced. An event that acts once goes 1,
// 6, 5 within one eventTwiddle call, then 3 in the next; a lasting one goes 1, 6, then 2.
enum : std::uint8_t { kRunning = 2, kOver = 3, kChanged = 4, kEnded = 5, kNew = 6 };

// The kind's 9 bytes: player, status, signed counter, then target, value
// and start value.
struct twiddleSlot {
  State& s;
  std::array<std::uint8_t, 9>& e;
  int kind;
  twiddleSlot(State& st, int k) : s(st), e(st.EventData[u(k)]), kind(k) {}

  // Byte 255 stands for no empire, so callers test for -1.
  int player() const { return e[kEventPlayer] == 255 ? -1 : e[kEventPlayer]; }
  std::uint8_t& status() { return e[kEventStatus]; }
  // Read as signed: a stored 255 is -1, which gives a timer one more turn than a start at 0.
  int counter() const { return static_cast<std::int8_t>(e[kEventCounter]); }
  void setCounter(int v) { e[kEventCounter] = static_cast<std::uint8_t>(v); }
  int target() const { return evWord(s, kind, kEventTarget); }
  int value() const { return evWord(s, kind, kEventValue); }
  int startValue() const { return evWord(s, kind, kEventStartValue); }
  void setTarget(int v) { setEvWord(s, kind, kEventTarget, v); }
  void setValue(int v) { setEvWord(s, kind, kEventValue, v); }
  void setStartValue(int v) { setEvWord(s, kind, kEventStartValue, v); }
  // Relies on eventTwiddle having set kNew just before the call. Handlers that return on it leave
  // the slot untouched in its first turn.
  bool first() const { return e[kEventStatus] == kNew; }
  void end() { e[kEventStatus] = kEnded; }
  bool ended() const { return e[kEventStatus] == kEnded; }
  // A running turn with a change is marked for the news, one time in 20.
  void maybeChanged(bool allowed) {
    // The draw stands first in the condition, so it is spent even when the mark is not allowed or
    // the event has ended. Moving it behind the other tests would shift the later random results.
    if (s.Random.Random(20) == 1 && allowed && !ended()) e[kEventStatus] = kChanged;
  }
};

int colonyOfPlanet(const State& s, int planet) { return s.planet(planet).Colony; }
int starOfColony(const State& s, int colony) { return s.planet(s.colony(colony).Planet).Star; }

void recalcPlanetColony(Game& g, int planet) {
  const int c = colonyOfPlanet(*g.state, planet);
  if (c >= 0 && c < kMaxColonies) colonyCalculation(g, c);
}

// The end tests of the events that run on a timer; the counter goes up by
// itself (after the beast's strike).
void timerEnds(twiddleSlot& e) {
  // No draw is made up to counter 4. From 5 on, each turn has one draw that may end the event, and
  // 21 ends it for certain.
  if (e.counter() > 4 && e.s.Random.Random(20) == 1) e.end();
  if (e.counter() > 20) e.end();
}
void timer(twiddleSlot& e) {
  timerEnds(e);
  e.setCounter(e.counter() + 1);
}

void climateShift(Game& g, twiddleSlot& e) {
  State& s = *g.state;
  Planet* pl = s.planetAt(e.target());
  if (pl != nullptr) {
    const auto food = [&](int climate) {
      return tableU8(g, kClimateFoodTable, 9, climate, "Twiddle_Event_");
    };
    const int old = pl->Climate;
    pl->Climate = 8;
    // Swaps only the climate's share and keeps whatever else is in the figure. If the table gave 2
    // for the old climate and 3 for climate 8, a value of 5 would become 6. The old climate must
    // be read before it is overwritten.
    pl->FoodPerFarmer = static_cast<std::uint8_t>(pl->FoodPerFarmer + food(8) - food(old));
    const int c = pl->Colony;
    if (c >= 0 && c < kMaxColonies) {
      colonyCalculation(g, c);
      deleteProdFromColonyQueue(g, c, bld::kTerraforming);
    }
  }
  e.end();
}

// Value is what is left of the comet and counter the turns until impact. With 5 ship points at the
// star, value 50 and counter 3 become 45 and 2; value 5 becomes 0 and the event ends without a
// hit, its counter still 3.
void comet(Game& g, twiddleSlot& e) {
  if (e.first()) return;
  const int colony = e.target();
  e.setValue(e.value() - shipSizePointsAtStar(*g.state, starOfColony(*g.state, colony)));
  if (e.value() <= 0) {
    e.end();
  } else {
    e.setCounter(e.counter() - 1);
    if (e.counter() <= 0) {
      allocateCometHit(g, colony);
      e.end();
    }
  }
  e.maybeChanged(e.value() != e.startValue());
}

void researchLoss(Game& g, twiddleSlot& e) {
  State& s = *g.state;
  Player* p = s.playerAt(e.player());
  const auto d = static_cast<std::int32_t>(s.Random.Random(50));
  if (p != nullptr) {
    // Capped at the points in store, so the subtraction cannot go below zero: with 30 points the
    // loss is 30. The slot then holds the loss as target and the research field as value.
    const std::int32_t loss = std::min(p->ResearchPoints, d + 50);
    e.setTarget(loss);
    e.setValue(p->ResearchField);
    p->ResearchPoints -= loss;
  }
  e.end();
}

void earthquake(Game& g, twiddleSlot& e) {
  // Ended first, because a quake without effect overwrites this status with 0 below.
  e.end();
  const int colony = e.target();
  const auto [killed, destroyed] = allocateEarthquakeHit(g, colony);
  e.setValue(killed);
  e.setStartValue(destroyed);
  if (killed <= 0 && destroyed <= 0) {
    // Nothing happened: the twiddleSlot is freed and nothing is reported.
    e.e[kEventPlayer] = 255;
    e.status() = 0;
  }
  if (colony >= 0 && colony < kMaxColonies) colonyCalculation(g, colony);
}

void shipLoss(Game& g, twiddleSlot& e) {
  const int ship = e.target();
  const Ship& sh = g.state->ship(ship);
  if (sh.Officer != -1) {
    // The officer's number is kept in the slot, since the ship and its officer are both gone
    // afterwards.
    e.setValue(sh.Officer);
    killOfficer(g, sh.Officer);
  }
  killShip(g, ship);
  e.end();
}

void minerals(Game& g, twiddleSlot& e, int change) {
  if (Planet* pl = g.state->planetAt(e.target())) {
    // The sum is an int, so 0 - 1 is clamped to 0 instead of wrapping to 255; 3 + 2 gives 4.
    pl->Minerals = static_cast<std::uint8_t>(std::clamp(pl->Minerals + change, 0, 4));
    recalcPlanetColony(g, e.target());
  }
  e.end();
}

void pirates(Game& g, twiddleSlot& e) {
  if (e.first()) return;
  State& s = *g.state;
  if (e.startValue() <= 0) {
    // Only a damaged save leaves a running raid without strength.
    logOnce(g, "Twiddle_Event_: pirate activity without a start value ends");
    e.end();
    return;
  }
  // The chance of losses follows the strength left before this turn's wear: 80 of 100 gives 80
  // percent. One draw decides for all colony owners at the star, and each then loses at most one
  // freighter.
  const int percent = e.value() * 100 / e.startValue();
  if (percent >= static_cast<int>(s.Random.Random(100))) {
    const int owners = s.star(e.target()).ColonyOwners;
    for (int p = 0; p < std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); ++p) {
      Player& pl = s.Players[u(p)];
      if (((owners >> p) & 1) != 0 && pl.FreightersTotal > 0) --pl.FreightersTotal;
    }
  }
  e.setValue(e.value() - shipSizePointsAtStar(s, e.target()));
  if (e.value() <= 0) e.end();
}

void plague(Game& g, twiddleSlot& e) {
  if (e.first()) return;
  const int colony = e.target();
  // Wear uses the research output as it stood before the recalculation on the next line. Value 20
  // with 7 research points becomes 13.
  e.setValue(e.value() - colonyResearchPoints(*g.state, colony));
  if (colony >= 0 && colony < kMaxColonies) colonyCalculation(g, colony);
  if (e.value() < 1) e.end();
  if (e.counter() > 4) e.maybeChanged(true);
  e.setCounter(e.counter() + 1);
}

void researchWindfall(Game& g, twiddleSlot& e) {
  if (Player* p = g.state->playerAt(e.player())) {
    // The field is copied to the slot before the player's research is cleared, so the slot still
    // names what was gained.
    const int field = p->ResearchField;
    e.setTarget(field);
    givePlayerField(g, e.player(), field, true);
    p->ResearchPoints = 0;
    p->ResearchField = 0;
  }
  e.end();
}

void monster(Game& g, twiddleSlot& e) {
  if (e.first()) {
    // Kinds 19 to 23 map to ship types 10 to 14. The slot stays kNew, so the end test below first
    // runs next turn.
    buildNonplayerShip(g, e.kind - 9, e.target(), true);
    return;
  }
  if (e.counter() > 4 || e.value() != -1) e.end();
}

void stellarCollapse(Game& g, twiddleSlot& e) {
  if (e.first()) return;
  State& s = *g.state;
  const int star = e.target();
  const Star& st = s.star(star);
  for (const std::int16_t planet : st.Planets) {
    // The sign test must come before the lookup, as a negative entry is no planet index.
    const int c = planet < 0 ? -1 : colonyOfPlanet(s, planet);
    if (c < 0 || c >= kMaxColonies) continue;
    // Research of all the star's colonies wears down the same value. If it reaches 0, the collapse
    // stops before the countdown moves.
    e.setValue(e.value() - colonyResearchPoints(s, c));
    colonyCalculation(g, c);
  }
  if (e.value() <= 0) {
    e.end();
  } else {
    e.setCounter(e.counter() - 1);
    if (e.counter() <= 0) {
      for (const std::int16_t planet : st.Planets) {
        Planet* pl = s.planetAt(planet);
        if (planet < 0 || pl == nullptr) continue;
        pl->Climate = 1;
        if (pl->Colony >= 0 && pl->Colony < kMaxColonies) destroyColony(g, pl->Colony, -1);
      }
      e.end();
    }
  }
  e.maybeChanged(true);
}

void anomaly(Game& g, twiddleSlot& e) {
  if (e.status() != kRunning) return;
  const State& s = *g.state;
  // Colonies are recalculated while the slot still reads kRunning, also in the turn the timer ends
  // it.
  for (const std::int16_t planet : s.star(e.target()).Planets) {
    if (planet >= 0) recalcPlanetColony(g, planet);
  }
  timer(e);
}

void beast(Game& g, twiddleSlot& e) {
  if (e.status() != kRunning) return;
  timerEnds(e);
  if (!e.ended()) {
    doHyperspaceBeast(g, e.player());
    // Chosen while the slot still names the empire just struck. A result of -1 is stored as 255,
    // which player() turns back into -1.
    const int next = getEventVictim(g, eventGood(g, kBeast));
    e.e[kEventPlayer] = static_cast<std::uint8_t>(next);
  }
  e.setCounter(e.counter() + 1);
}

}  // namespace

int shipSizePointsAtStar(const State& s, int star) {
  int points = 0;
  for (const Ship& sh : s.Ships) {
    // The + 1 lets hull size 0 count: sizes 1, 1 and 0 give 2 + 2 + 1 = 5. Ships in flight have
    // status 1 and are left out.
    if (sh.Location == star && sh.Status == 0) points += sh.Design.Size + 1;
  }
  return points;
}

// Expects a status of kNew or kRunning, as eventTwiddle sets it. Kinds that act once do so in the
// first advance; lasting kinds skip it or use it for setup.
void twiddleEvent(Game& g, int kind) {
  State& s = *g.state;
  twiddleSlot e{s, kind};
  switch (kind) {
    case 0:
      playerGetsTechApp(g, e.player(), e.target());
      // Value holds an optional second application; 0 means there is none.
      if (e.value() != 0) playerGetsTechApp(g, e.player(), e.value());
      e.end();
      break;
    case 1:
      climateShift(g, e);
      break;
    case 2:
      comet(g, e);
      break;
    case 3:
      researchLoss(g, e);
      break;
    case 4:
    case 5:
      changeRelations(g, kind == 4 ? -100 : 100, e.player(), e.target(), 0, 0, 0);
      e.end();
      break;
    case 6:
      if (Player* p = s.playerAt(e.player())) addWrapped(p->BC, e.target());
      e.end();
      break;
    case 7:
      earthquake(g, e);
      break;
    case 8:
      shipLoss(g, e);
      break;
    case 9:
    case 27:
      if (e.status() == kRunning) timer(e);
      break;
    case 10: {
      // Here the target is a planet, so the colony has to be looked up and may be absent.
      const int c = colonyOfPlanet(s, e.target());
      if (c >= 0 && c < kMaxColonies) {
        allocateIndustrialAccidentHit(g, c);
        colonyCalculation(g, c);
      }
      e.end();
      break;
    }
    case 11:
      minerals(g, e, -1);
      break;
    case 12:
      minerals(g, e, 2);
      break;
    case 13:
      break;
    case 14:
      pirates(g, e);
      break;
    case 15:
      if (Player* p = s.playerAt(e.player())) {
        addWrapped(p->BC, -e.value());
        // A loss larger than the treasury leaves 0: 50 - 70 ends at 0, not -20.
        p->BC = std::max(0, p->BC);
      }
      e.end();
      break;
    case 16:
      plague(g, e);
      break;
    case 17:
      if (e.status() == kRunning) {
        const int c = e.target();
        if (c >= 0 && c < kMaxColonies) colonyCalculation(g, c);
        timer(e);
      }
      break;
    case 18:
      researchWindfall(g, e);
      break;
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
      monster(g, e);
      break;
    case 24:
      stellarCollapse(g, e);
      break;
    case 25:
      anomaly(g, e);
      break;
    case kBeast:
      beast(g, e);
      break;
    default:
      e.end();
      break;
  }
}

void eventTwiddle(Game& g) {
  State& s = *g.state;
  std::uint8_t& amoeba = s.EventData[u(kAmoeba)][kEventStatus];
  // Must run before the loop, which would turn kChanged back into kRunning and advance the amoeba
  // again.
  if (amoeba == kChanged) amoeba = kOver;
  for (int kind = 0; kind < kEventKinds; ++kind) {
    std::uint8_t& status = s.EventData[u(kind)][kEventStatus];
    // These tests run in sequence on a live reference: a slot marked last turn becomes kRunning
    // here and is advanced in the same pass, while an ended one becomes kOver and rests.
    if (status == kChanged || status == kNew) status = kRunning;
    if (status == kEnded) status = kOver;
    if (status == 1) {
      status = kNew;
      twiddleEvent(g, kind);
    } else if (status == kRunning) {
      twiddleEvent(g, kind);
    }
  }
}

// Call this while the taken ship still has its in-flight status, because stack mates are found by
// comparing status, place and speed with it.
int beastOfficerFate(Game& g, int ship, int officer) {
  State& s = *g.state;
  if (s.leader(officer).ETA > 0) return 1;
  const Ship& taken = s.ship(ship);
  const Player& owner = s.player(taken.Owner);
  if (!knows(owner, kBeastRescueApp)) return 0;
  bool stack = false;
  int best = -1;
  int bestSize = -1;
  for (int i = std::clamp<int>(s.NumShips, 0, kMaxShips) - 1; i >= 0; --i) {
    const Ship& sh = s.Ships[u(i)];
    if (i == ship || sh.Owner != taken.Owner || sh.Status != taken.Status || sh.X != taken.X ||
        sh.Y != taken.Y || sh.Location != taken.Location || sh.Speed != taken.Speed)
      continue;
    // Set before the officer and design tests, so mates that cannot take the officer still save
    // him for the pool.
    stack = true;
    // Going down the indexes with a strict comparison lets the highest index win ties: sizes 1, 3,
    // 3 on ships 1 to 3 pick ship 3. Starting from -1 lets size 0 qualify.
    if (sh.Officer == -1 && sh.Design.Type == 0 && sh.Design.Size > bestSize) {
      best = i;
      bestSize = sh.Design.Size;
    }
  }
  if (best != -1) {
    Leader* l = s.leaderAt(officer);
    s.Ships[u(best)].Officer = static_cast<std::int16_t>(officer);
    if (l != nullptr) {
      l->Status = 1;
      l->Location = static_cast<std::int16_t>(best);
    }
    return 2;
  }
  return stack ? 1 : 0;
}

void doHyperspaceBeast(Game& g, int player) {
  State& s = *g.state;
  MsgRecord m{};
  m[0] = kMsgBeast;
  int ship = -1;
  if (player != -1) {
    uniformPick pick{s.Random};
    for (int i = std::clamp<int>(s.NumShips, 0, kMaxShips) - 1; i >= 0; --i) {
      if (s.Ships[u(i)].Owner == player && s.Ships[u(i)].Status == 1) pick.offer(i);
    }
    ship = pick.pick;
  }
  putMsg16(m, 2, ship);
  bool officer = false;
  if (ship != -1) {
    Ship& sh = s.Ships[u(ship)];
    // A ship in flight holds 500 plus its destination star, and adding 12 makes the low byte the
    // star: 501 + 12 = 513, stored as 1.
    m[4] = static_cast<std::uint8_t>(sh.Location + 12);
    m[5] = static_cast<std::uint8_t>(sh.Officer);
    const int leader = sh.Officer;
    if (leader != -1) {
      officer = true;
      // The pool comes first as the default; fate 1 then needs no further step, fate 2 has already
      // put him on another ship, and fate 0 kills him.
      moveOfficerToPool(g, leader);
      const int fate = beastOfficerFate(g, ship, leader);
      m[6] = static_cast<std::uint8_t>(fate);
      if (fate == 0) killOfficer(g, leader);
    }
    updateShipIconsInBetweenTurns(g);
    // Set after the fate is decided: with status 8 already in place, mates still in flight would
    // no longer match.
    sh.Status = kStatusTakenByBeast;
  }
  for (int p = std::clamp<int>(s.NumPlayers, 0, kMaxPlayers) - 1; p >= 0; --p) {
    m[7] = p == player ? 1 : 0;
    const int at = addMsg(g, p, m);
    if (at < 0 || at >= 100) continue;
    // Messages are 18 bytes long, so message 3 starts at byte 54. The ranges below are offset and
    // length, and cover the bytes not filled in above: without a ship, 4 to 17; with one, 8 to 17,
    // plus byte 6 when there was no officer.
    const int base = 18 * at;
    g.stale.push_back({"msgs", base + 1, 1});
    if (ship == -1) {
      g.stale.push_back({"msgs", base + 4, 14});
      continue;
    }
    if (!officer) g.stale.push_back({"msgs", base + 6, 1});
    g.stale.push_back({"msgs", base + 8, 10});
  }
}

}  // namespace starmantle::game
