/*
 * Moves a network game's battles forward, one small step per update. Each side has a record with a
 * state, and an update first answers the states the players have reached: a target chosen, results
 * in, a dragon offer settled or long results announced. After that, if nothing is pending, it
 * picks the next star and attacker and starts that battle, which either asks a human for a target,
 * warns a human defender or is fought on the spot. The wait flag holds back new battles until a
 * handler clears it, and a busy mark stops an update from running inside another. When no battle
 * is left and the humans are idle, the net state becomes over.
 */
#include "game/netgame/battle_driver.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/index.h"
#include "engine/engine.h"
#include "game/combat/battle.h"
#include "game/combat/record.h"
#include "game/combat/services.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/netgame/battle_phase.h"
#include "game/netgame/battle_records.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_turn.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

constexpr int kStrategicCombat = 216;           // settings byte: battles are auto-resolved
constexpr std::uint32_t kSideNames = 0x192644;  // string pointers by combat side
constexpr int kBattleNews = 69;                 // "%s and %s fight" as the news gives it
// Bits of a star's nonplayer byte are counted from the Veydran side, so the dragon's bit is its
// distance from that side.
constexpr std::uint8_t kDragonBit = 1 << (kDragonSide - kVeydranSide);

int players(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }
bool empire(int side) { return side >= 0 && side < kMaxPlayers; }
// An Objective of 100 marks a human. The range checks come first, so the player table is read only
// for a side that is in the game.
bool human(Game& g, int side) {
  return empire(side) && side < players(*g.state) && g.state->player(side).Objective == 100;
}
bool strategic(Game& g) { return g.settings.Data[kStrategicCombat] != 0; }

void engineUpdate(Game& g) {
  if (g.e) engine::ZelUpdate(*g.e);
}

// The mask keeps the index within 0 to 7.
std::uint16_t machineOf(Game& g, int player) {
  return static_cast<std::uint16_t>(g.state->player(player & 7).NetID);
}

void sendEmpty(Game& g, int player, int number) {
  zelSendMessageStale(g, machineOf(g, player), static_cast<std::uint16_t>(number), {});
}

// The star of a record, when it is one the battle search holds.
std::optional<int> starOf(Game& g, combatRec rec) {
  const int star = rec.star();
  if (star < 0 || star >= kCombatStars || star > g.state->NumStars) {
    logOnce(g, fmt::format("netgame: a battle record names star {}; not applied", star));
    return std::nullopt;
  }
  return star;
}

Star* starAt(Game& g, int star) { return g.state->starAt(star); }

// The colony on the planet, -1 for none.
int colonyOn(Game& g, int planet) {
  // The planet comes from a battle record, where -1 means that no planet is the target.
  if (planet < 0 || planet >= kMaxPlanets) return -1;
  return g.state->planet(planet).Colony;
}

// A side leaves the star's battles unless it is an empire with ships there.
void settleNeeds(Game& g, int star, int side) {
  combatFind& cf = *g.cf;
  const bool ships = empire(side) && cf.has[u(star)][u(side)][kCellShips] != 0;
  // Only this side's bit is cleared: side 3 removes 0x08 and leaves the rest. A side that is no
  // empire never has ships by the test above, so its bit goes whenever it is in range.
  if (!ships && side >= 0 && side < kCombatSides)
    cf.needs[u(star)] = static_cast<std::uint16_t>(cf.needs[u(star)] & ~(1u << side));
}

// Every player's record (but the ones kept) whose battle is the attacker's
// (at the star, when one is given) is freed.
void releaseFollowers(Game& g, int attacker, int star, int keepA, int keepB) {
  for (int p = 0; p < players(*g.state); ++p) {
    if (p == keepA || p == keepB) continue;
    combatRec r = sideRec(g, p);
    if (r.attacker() != attacker) continue;
    if (star >= 0 && r.star() != star) continue;
    r.attacker() = kSideNone;
  }
}

// Runs the body with the driver marked busy; the mark goes on every way
// out and the engine updates once more.
template <class F>
void busy(Game& g, F body) {
  netGame& n = net(g);
  // The destructor does the clearing, so an early return or an exception in the body cannot leave
  // the driver marked busy for good.
  struct mark {
    Game& g;
    ~mark() {
      net(g).combatBusy = false;
      engineUpdate(g);
    }
  };
  n.combatBusy = true;
  mark m{g};
  body();
}

// Takes in the target that player i picked. No target, or a record with an unusable star, ends the
// matter; otherwise both records get the state that fits the kind of defender.
void choiceArrived(Game& g, int i) {
  State& s = *g.state;
  combatRec rec = sideRec(g, i);
  const auto star = starOf(g, rec);
  int d = rec.defender();
  // -1 is a valid answer meaning no target, so the check lets it through; other values outside the
  // sides are turned into it.
  if (d < -1 || d >= kCombatSides) {
    logOnce(g, fmt::format("netgame: a target choice names side {}; taken as none", d));
    d = -1;
  }
  if (!star) {
    d = -1;
  }
  // Declining frees the players tied to this attacker, lowers the wait flag so that another battle
  // can be picked, and sets the player's bit at the star (player 2 sets 0x04) so that he is not
  // asked there again for now.
  if (d == -1) {
    rec.state() = kBattleIdle;
    for (int p = 0; p < players(s); ++p)
      if (sideRec(g, p).attacker() == i) sideRec(g, p).attacker() = kSideNone;
    battleWaitFlag(g) = 0;
    if (star)
      if (Star* st = starAt(g, *star))
        st->IgnoreCombat = static_cast<std::uint8_t>(st->IgnoreCombat | 1 << i);
    return;
  }
  // A battle does take place, so the players who had declined at this star may be asked again.
  if (Star* st = starAt(g, *star)) st->IgnoreCombat = 0;
  combatRec def = sideRec(g, d);
  // The defender's record must hold the battle before its state changes, because later steps read
  // the star, attacker and target from it.
  def.copyTarget(rec);
  // No star is given, so players tied to this attacker elsewhere are freed too; the two fighters
  // keep their records.
  releaseFollowers(g, i, -1, i, d);
  gnnReportsCombat(g, i, d);
  if (strategic(g)) {
    rec.state() = kBattleStrategic;
    def.state() = kBattleShowResult;
  } else if (!empire(d)) {
    rec.state() = kBattleAttackOther;
  } else if (human(g, d)) {
    rec.state() = kBattleAttackHuman;
    def.state() = kBattleDefendHuman;
    sendYouAreTargetInfo(g, d, i, rec.targetSide(), colonyOn(g, rec.targetPlanet()), *star);
  } else {
    rec.state() = kBattleAttackOther;
  }
  // Sent after both records have their new states, whichever kind of battle it is.
  sendEmpty(g, i, 20);
}

void resultsArrived(Game& g, int i) {
  combatRec rec = sideRec(g, i);
  // The report may come from either side. A record that names its own player as attacker belongs
  // to the attacker; if player 2's record names 5, then 5 attacked and 2 defended.
  const int a = rec.attacker() == i ? i : rec.attacker();
  const int d = rec.attacker() == i ? static_cast<int>(rec.defender()) : i;
  if (const auto star = starOf(g, rec)) {
    settleNeeds(g, *star, a);
    settleNeeds(g, *star, d);
  }
  // Just the reporting player's record is reset, and the lowered flag lets the next battle be
  // picked.
  rec.state() = kBattleIdle;
  rec.attacker() = kSideNone;
  battleWaitFlag(g) = 0;
}

// Ends the dragon's offer to player i. Paid, the dragon is sent on and the player is idle again;
// unpaid, the attack goes ahead.
void dragonSettled(Game& g, int i, bool paid) {
  combatRec rec = sideRec(g, i);
  const auto star = starOf(g, rec);
  if (paid) {
    if (star) doDragonBribe(g, i, *star, dragonDestination(g));
    rec.attacker() = kSideNone;
    rec.state() = kBattleIdle;
  } else {
    doNonhumanAttackAgainstHuman(g, i);
    // The dragon's bit is taken off this star while other nonplayer sides keep theirs.
    if (star)
      g.cf->nonplayer[u(*star)] =
          static_cast<std::uint8_t>(g.cf->nonplayer[u(*star)] & ~kDragonBit);
    rec.state() = kBattleShowResult;
  }
  battleWaitFlag(g) = 0;
  sideRec(g, kDragonSide).attacker() = kSideNone;
}

}  // namespace

void doNetCombatUpdate(Game& g) {
  netGame& n = net(g);
  engineUpdate(g);
  // An update that arrives while another is still at work only keeps the engine going, so the
  // records are not changed under the outer one.
  if (n.combatBusy) {
    engineUpdate(g);
    return;
  }
  busy(g, [&g, &n] {
    State& s = *g.state;
    // One state per player is handled in a pass, from the highest number down; a state set for a
    // player already passed waits for the next update.
    for (int i = players(s) - 1; i >= 0; --i) {
      engineUpdate(g);
      switch (sideRec(g, i).state()) {
        case kBattlePicked:
          choiceArrived(g, i);
          break;
        case kBattleResultsIn:
          resultsArrived(g, i);
          break;
        case kBattleNoBribe:
          dragonSettled(g, i, false);
          break;
        case kBattleBribe:
          dragonSettled(g, i, true);
          break;
        case kBattleAskLong:
          // Only one side's long results come in at a time.
          if (n.netState() == kBattleIdle) {
            // Taking the net state shuts out a second asker, who stays in the asking state and is
            // looked at again in a later update.
            n.netState() = kBattleHostReceiving;
            sideRec(g, i).state() = kBattleLongGranted;
            sendEmpty(g, i, 49);
          }
          break;
        default:
          break;
      }
    }
    // Without battle data the count is zero, and the update goes straight to the check for the
    // end.
    const int battles = g.cf ? g.cf->nBattle : 0;
    if (battles > 0) {
      // No new battle starts while this machine's own player is choosing a target or the wait flag
      // is up.
      const int ownState = sideRec(g, s.PlayerNum).state();
      if (ownState == kBattleChunkedPick || ownState == kBattlePicking || battleWaitFlag(g) != 0)
        return;
      const starAndSide next = pickStarAndAttacker(g);
      // Nothing can start now, so the flag goes up and spares further picks until a handler lowers
      // it.
      if (next.star == -1)
        battleWaitFlag(g) = 1;
      else
        netStartBattle(g, next.star, next.side);
      return;
    }
    // The last battle may still be on a human's screen, so the phase ends only when all humans are
    // idle.
    for (int p = 0; p < players(s); ++p)
      if (human(g, p) && sideRec(g, p).state() != kBattleIdle) return;
    n.netState() = kBattleOver;
  });
}

// Ties the sides at the star to the attacker, finds a target and then hands over to a human or
// fights at once. A human attacker's battle goes on when his choice arrives in a later update.
void netStartBattle(Game& g, int star, int attacker) {
  State& s = *g.state;
  const combatTargets& ct = combatTargetsOf(g);
  // Writes the star and attacker into a side's record, which marks it as taken. A side that comes
  // up twice, by ships and by a colony, just gets the same values again.
  const auto join = [&](int side) {
    if (side < 0 || side >= kCombatSides) return;
    combatRec r = sideRec(g, side);
    r.star() = static_cast<std::int8_t>(star);
    r.attacker() = static_cast<std::uint8_t>(attacker);
  };
  for (int k = 0; k < std::clamp<int>(ct.nShipT, 0, static_cast<int>(ct.shipT.size())); ++k)
    join(ct.shipT[u(k)]);
  for (int k = 0; k < std::clamp<int>(ct.nColT, 0, static_cast<int>(ct.colT.size())); ++k) {
    const int c = ct.colT[u(k)];
    if (c >= 0 && c < kMaxColonies) join(s.colony(c).Owner);
  }
  join(attacker);

  combatRec rec = sideRec(g, attacker);
  Star* st = starAt(g, star);
  combatTarget target;
  if (human(g, attacker)) {
    // A set bit means that this human already declined here; he is not asked again and goes on
    // with the blank target.
    if (st == nullptr || ((st->IgnoreCombat >> attacker) & 1) == 0) {
      rec.state() = kBattlePicking;
      sendPickTargetInfo(g, attacker, star);
      return;
    }
  } else {
    target = empire(attacker) ? getAITarget(g, star, attacker) : getNPCTarget(g, star, attacker);
  }
  int defender = target.side;
  // With a colony as target its owner defends, while the record's target side keeps what the
  // target search returned.
  if (target.colony != -1) {
    defender = s.colony(target.colony).Owner;
    if (Player* p = s.playerAt(defender)) p->CombatSlot = static_cast<std::uint8_t>(attacker);
  }
  rec.targetSide() = static_cast<std::int16_t>(target.side);
  rec.targetPlanet() =
      static_cast<std::int16_t>(target.colony == -1 ? -1 : s.colony(target.colony).Planet);
  rec.defender() = static_cast<std::int16_t>(defender);

  // Nobody to fight: all players tied to this attacker at this star are freed, the attacker
  // included, and the next update may pick again.
  if (defender == -1) {
    battleWaitFlag(g) = 0;
    releaseFollowers(g, attacker, star, -1, -1);
    return;
  }
  if (st != nullptr) st->IgnoreCombat = 0;
  sideRec(g, defender).copyTarget(rec);
  releaseFollowers(g, attacker, star, attacker, defender);

  if (human(g, defender)) {
    // The dragon asks for a bribe only when it is after a colony; other attacks on a human go
    // straight ahead.
    if (attacker == kDragonSide && target.colony != -1) {
      sideRec(g, defender).state() = kBattleDragonOffer;
      sendDragonInfo(g, target.colony);
    } else {
      doNonhumanAttackAgainstHuman(g, defender);
    }
    return;
  }
  // No human defends, so the battle is fought here and both sides are settled and freed in the
  // same call.
  netDo1Combat(g, star, attacker, rec.targetSide(), rec.targetPlanet(), nullptr, 0);
  settleNeeds(g, star, attacker);
  settleNeeds(g, star, defender);
  battleWaitFlag(g) = 0;
  sideRec(g, attacker).attacker() = kSideNone;
  sideRec(g, defender).attacker() = kSideNone;
}

// Takes the whole battle from the defender's record, so the target must have been copied there
// first.
void doNonhumanAttackAgainstHuman(Game& g, int defender) {
  combatRec def = sideRec(g, defender);
  const int attacker = def.attacker();
  const auto star = starOf(g, def);
  if (!star || attacker >= kCombatSides) {
    logOnce(g, "netgame: an attack on a human names no star or attacker; not fought");
    def.state() = kBattleIdle;
    battleWaitFlag(g) = 0;
    return;
  }
  gnnReportsCombat(g, attacker, defender);
  if (strategic(g)) {
    combatResult result;
    // The result's head is taken from the defender's record before the fight, as the record stands
    // at that point.
    std::copy_n(def.data(), result.head.size(), result.head.begin());
    result.planet = def.targetPlanet();
    result.hasHead = true;
    result.result =
        do1Combat(g, *star, attacker, def.targetSide(), def.targetPlanet(), &result, false);
    settleNeeds(g, *star, attacker);
    settleNeeds(g, *star, defender);
    battleWaitFlag(g) = 0;
    // Only the attacker is freed; the defender's record still names the battle while the result is
    // on show.
    sideRec(g, attacker).attacker() = kSideNone;
    def.state() = kBattleShowResult;
    const resultRecord r = resultBytes(result);
    zelSendMessageStale(g, machineOf(g, defender), 22, r.bytes, r.stale);
    return;
  }
  // Without automatic battles the defender is told who attacks and where, and the state waits for
  // that player.
  sendYouAreTargetInfo(g, defender, attacker, def.targetSide(), colonyOn(g, def.targetPlanet()),
                       *star);
  def.state() = kBattleDefendOther;
}

bool someStarPlayerIsBusy(Game& g, int star) {
  if (!g.cf || star < 0 || star >= kCombatStars) return false;
  netGame& n = net(g);
  const State& s = *g.state;
  for (int p = players(s) - 1; p >= 0; --p) {
    if (!human(g, p)) continue;
    const presenceCell& cell = g.cf->has[u(star)][u(p)];
    // Humans with neither ships nor a colony at the star cannot hold it up.
    if (cell[kCellShips] == 0 && cell[kCellColonies] == 0) continue;
    // A record tied to an attacker counts even when that battle is at another star.
    if (sideRec(g, p).attacker() != kSideNone) return true;
    // The local player is also busy while long results are on their way or received messages are
    // still unread.
    if (p == s.PlayerNum && (n.netState() == kBattleHostReceiving ||
                             n.netState() == kBattleChunkedResults || !n.recv.empty()))
      return true;
  }
  return false;
}

void gnnReportsCombat(Game& g, int a, int b) {
  // One draw decides who is named first: 1 puts a in front, 2 puts b. It comes from the game's own
  // generator, so each report moves the random sequence on by one.
  const std::uint32_t draw = g.state->Random.Random(2);
  auto format = netReportString(g, kBattleNews);
  if (!format) raiseRunError(format.error());
  const std::string first = playerNameOf(g, draw == 1 ? a : b);
  const std::string second = playerNameOf(g, draw == 1 ? b : a);
  sendGNNChatMsg(g, cSprintf(cFormat(*format), {first, second}));
}

std::string playerNameOf(Game& g, int side) {
  if (empire(side)) return save::CString(g.state->player(side).RaceName);
  if (side < 0 || side >= kCombatSides) {
    logOnce(g, fmt::format("netgame: side {} has no name", side));
    return {};
  }
  // The table holds 4-byte string pointers indexed by side, counted from side 0, so side 9 would
  // be read at 0x192668.
  auto name = eStringAt(g, kSideNames + 4 * static_cast<std::uint32_t>(side));
  if (!name) raiseRunError(name.error());
  return *name;
}

}  // namespace starmantle::game
