// Turn step Search_For_Battles_: the stars where sides that may fight meet,
// in random order, one attacker at a time; then the retreats, the star
// discoveries and the empires left without a colony.
#include <fmt/format.h>

#include <algorithm>

#include "base/index.h"
#include "engine/engine.h"
#include "game/combat/battle.h"
#include "game/combat/record.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/dragon.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/poplimits.h"
#include "game/galaxy/services.h"
#include "game/netgame/net_message.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "game/turn/random_helpers.h"
#include "game/turn/services.h"
#include "game/turn/tech.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_events.h"
#include "game/turn/turn_msgs.h"
#include "game/turn/turn_retreat.h"
#include "game/turn/turn_surrender.h"

namespace starmantle::game {
namespace {

// Runs the battle phase of a turn. searchForBattles has newBattleSearch build one combatFind
// record: who is present at each star, which sides still want to attack, and a shuffled list of
// stars. A local game then alternates pickStarAndAttacker and fightAtStar until the list is empty,
// while a net game hands the battles to clientCombatLoop. Retreats, discoveries and eliminations
// follow in that order. The discoveries still read the record, so it has to live until they are
// done; phaseScope drops it on every way out.
constexpr int kAnomalyEvent = 25;
constexpr int kEliminatedEvent = 29;
constexpr int kApps = 203;
constexpr std::uint8_t kDiscoveryMsg = 20;

int players(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }
// A side outside the empires, such as -1 or a monster's, gives false, so callers can pass a side
// without checking its range.
bool battlePhaseIsHuman(const State& s, int e) {
  return e >= 0 && e < kMaxPlayers && s.player(e).Objective == 100;
}

// No ship in the table, in a stack or not, has a design type whose place
// in a stack's sort depends on the sorts before: no design made in a battle
// phase is of such a type.
bool everyShipKeyed(const State& s) {
  const int n = std::clamp<int>(s.NumShips, 0, kMaxShips);
  bool keyed = true;
  for (int i = 0; i < n; ++i) {
    const int type = s.Ships[u(i)].Design.Type;
    keyed &= type <= 2 || type == 4;
  }
  return keyed;
}

// The running battle search; the phase's steps run only while it exists.
combatFind& find(Game& g) { return *g.cf; }

// The last star a battle may be fought at: the Veydran home's index.
int lastStar(const State& s) { return std::clamp<int>(s.NumStars, 0, kCombatStars - 1); }

// The colony founded on the planet by a discovery: the first free colony
// record, or a new one; -1 when all are in use.
int freeColonySlot(Game& g) {
  State& s = *g.state;
  for (int c = 0; c < s.NumColonies; ++c) {
    if (s.Colonies[u(c)].Planet == -1) return c;
  }
  if (s.NumColonies >= kMaxColonies) {
    logOnce(g, "Do_System_Discoveries_At_Star_: all colony records are in use; no colony founded");
    return -1;
  }
  // The old count is the new record's index: with 12 colonies this returns 12 and leaves 13.
  return s.NumColonies++;
}

void foundDiscoveredColony(Game& g, int star, int p) {
  State& s = *g.state;
  int planet = -1;
  for (const std::int16_t pl : s.Stars[u(star)].Planets) {
    if (pl >= 0 && pl < kMaxPlanets && s.Planets[u(pl)].Special == 7) {
      planet = pl;
      break;
    }
  }
  if (planet < 0) {
    logOnce(
        g, fmt::format("Do_System_Discoveries_At_Star_: star {} has no planet of special 7", star));
    return;
  }
  // The slot is asked for only once the planet is known, because freeColonySlot may raise
  // NumColonies.
  const int slot = freeColonySlot(g);
  if (slot < 0) return;
  Planet& pl = s.Planets[u(planet)];
  Colony& c = s.Colonies[u(slot)];
  // A reused slot still holds the former colony's data, so the reset has to come before the fields
  // below are set.
  c = Colony{};
  pl.Colony = static_cast<std::int16_t>(slot);
  c.Unknown004 = -1;
  c.Planet = static_cast<std::int16_t>(planet);
  c.Owner = static_cast<std::int8_t>(p);
  if (Star* st = s.starAt(pl.Star)) st->Visited = static_cast<std::uint8_t>(st->Visited | 1 << p);
  c.Queue.fill(-1);
  c.Occupation = 4;
  c.LastBuilt = -1;
  // Planet and owner are already in the record passed for the limit. A limit of 7 gives 3
  // colonists, a negative one gives 0.
  c.PopCount = static_cast<std::uint8_t>(std::clamp<int>(colonyRacePopLimit(g, c, p), 0, 3));
  const Player& owner = s.Players[u(p)];
  for (int m = c.PopCount - 1; m >= 0; --m) {
    int job = 0;
    // With no food on the planet, or with pick 18, each colonist draws a job at random. Otherwise
    // the job is 0, except that pick 17 gives colonist 0 job 1.
    if (pl.FoodPerFarmer == 0 || owner.Picks[18] != 0)
      job = static_cast<int>(s.Random.Random(2));
    else if (owner.Picks[17] != 0 && m == 0)
      job = 1;
    // The owner's number goes in twice, at bits 0 and 4, the job at bit 7, and bit 9 is set.
    // Empire 3 with job 2 gives 3 + 48 + 256 + 512 = 819.
    c.Colonists[u(m)].Word = static_cast<std::uint32_t>(p | p << 4 | job << 7 | 1 << 9);
  }
  computeStarColonyStuff(s, star);
  colonyCalculation(g, slot);
  // Set after the calculation, which therefore still sees the -1 from above.
  c.LastBuilt = -39;
}

void discoverArtifacts(Game& g, int star, int p) {
  State& s = *g.state;
  Star& st = s.Stars[u(star)];
  // This flag lets a star give its artifacts once. Special alone could not, since
  // doSystemDiscoveriesAtStar clears values of 50 and up on its next pass.
  if (st.ArtifactsHome != 0) return;
  st.Special = static_cast<std::uint8_t>(90 + p);
  st.ArtifactsHome = 1;
  const int count = s.Random.Random(4) == 4 ? 2 : 1;
  MsgRecord msg{};
  bool kept = false;
  for (int n = count; n >= 1; --n) {
    // A new pick for each round: playerMayGetTechApp is asked again after the first application
    // has been given, so the second choice reflects it.
    uniformPick pick{s.Random};
    for (int app = 1; app <= kApps; ++app) {
      const int field = techAppFieldOf(g, app);
      if (field < 0 || field >= 83 || s.Players[u(p)].FieldStatus[u(field)] != 2) continue;
      if (playerMayGetTechApp(g, p, app)) pick.offer(app);
    }
    kept = pick.pick >= 0;
    if (kept) {
      playerGetsTechApp(g, p, pick.pick);
      // The applications fill the message from the higher byte down: two go to bytes 4 and 3, a
      // single one to byte 3.
      msg[u(n + 2)] = static_cast<std::uint8_t>(pick.pick);
    }
  }
  if (!kept) return;
  msg[0] = kDiscoveryMsg;
  msg[2] = static_cast<std::uint8_t>(star);
  const int slot = addMsg(g, p, msg);
  if (slot >= 0 && slot < 100) {
    // Message entries are 18 bytes apart. The two ranges are byte 1 and bytes 5 to 17 of the
    // entry, so slot 2 gives offsets 37 and 41.
    g.stale.push_back({"msgs", 18 * slot + 1, 1});
    g.stale.push_back({"msgs", 18 * slot + 5, 13});
  }
}

// Keeps the engine's redraw function and puts it back on every way out,
// and drops the battle search.
struct phaseScope {
  Game& g;
  engine::AutoFunction fn;
  bool active = false;
  std::int64_t delay = 0;
  bool kept = false;

  explicit phaseScope(Game& game) : g(game) {
    if (!g.e) return;
    engine::FieldState& f = g.e->f;
    fn = f.GetAutoFunction();
    active = f.autoActive;
    delay = f.autoDelay;
    kept = true;
  }
  void restore() {
    // restore runs twice in a normal phase, once by call and once from the destructor. Clearing
    // kept makes the second run do nothing, as does a game without an engine.
    if (!kept) return;
    engine::FieldState& f = g.e->f;
    f.PutAutoFunction(fn);
    f.autoActive = active;
    f.autoDelay = delay;
    kept = false;
  }
  void dropSearch() {
    if (g.cc && g.cf) {
      combatCur& c = *g.cc;
      const auto* lo = reinterpret_cast<const std::uint8_t*>(g.cf.get());
      const auto* hi = lo + sizeof(combatFind);
      // The current battle's has and np may point into the search record and would dangle after
      // the reset. Pointers to other memory, such as the copies in stale and staleNP, are left
      // alone.
      const auto inside = [&](const void* p) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        return b >= lo && b < hi;
      };
      if (c.has && inside(c.has)) c.has = nullptr;
      if (c.np && inside(c.np)) c.np = nullptr;
    }
    // asked may point at a member of the search record, so it is cleared before that record goes.
    g.asked = nullptr;
    g.cf.reset();
  }
  ~phaseScope() {
    restore();
    dropSearch();
  }
};

}  // namespace

void searchForBattles(Game& g) {
  State& s = *g.state;
  // Must be made before the redraw function is assigned below, or it would keep the phase's own
  // function as the one to put back.
  phaseScope scope(g);
  if (g.e && g.gameType < 2) g.e->f.AssignAutoFunction([&g] { return drawMiniMainScreen(g); }, 1);
  // Without a screen nothing draws the icons, and of the rules only the
  // events' star pick and the council read the stars' owners they set:
  // the retreats' refresh after the last battle rebuilds both from the
  // ships and colonies left. A ship of a design type without a sort key
  // of its own takes the key the last rebuild left, so with one every
  // refresh is made.
  const bool atEnd = !g.e && g.gameType < 2 && everyShipKeyed(s);
  if (!atEnd) updateShipIconsInBetweenTurns(g);
  newBattleSearch(g);
  combatFind& cf = find(g);
  // Set only after newBattleSearch, which replaces the whole record. refreshBattleIcons reads it
  // during the battles.
  cf.iconsAtEnd = atEnd;

  if (g.gameType < 2) {
    g.asked = &cf.asked;
    // A star stays listed after a fight, so other sides there get their turn. pickStarAndAttacker
    // takes it off once no side is left, which is what ends this loop.
    while (cf.nBattle > 0) {
      const starAndSide next = pickStarAndAttacker(g);
      if (next.star != -1) fightAtStar(g, next.star, next.side);
    }
    g.asked = nullptr;
  } else {
    net(g).netState() = kNetBattleFirst;
    if (auto r = clientCombatLoop(g); !r) raiseRunError(r.error());
    zelSendMessageStale(g, kNetEveryone, 26, {});
    combatCur& cur = combatCurOf(g);
    // The records the current battle points to are copied into cur itself, so they remain readable
    // after dropSearch frees the search.
    if (cur.has) {
      cur.stale = *cur.has;
      cur.has = &cur.stale;
    }
    if (cur.np) {
      cur.staleNP = *cur.np;
      cur.np = &cur.staleNP;
    }
  }
  processRetreatingShips(g, true);
  if (g.messedUpFleetPalette) {
    g.ms->mainscrPalette = 101;
    g.ms->shipIconPlayerID = -1;
    g.messedUpFleetPalette = false;
  }
  // Runs from the last star to the first. Discoveries draw random numbers, so another order would
  // give other results from the same seed.
  for (int star = std::min<int>(s.NumStars, kMaxStars) - 1; star >= 0; --star)
    doSystemDiscoveriesAtStar(g, star);
  scope.restore();
  // Dropped here rather than at the end of scope, so the search is already gone when empires are
  // eliminated. That check comes last and so counts colonies the discoveries founded.
  scope.dropSearch();
  checkForEliminatedPlayers(g);
}

void refreshBattleIcons(Game& g) {
  // Outside a battle phase there is no search record, and the icons are rebuilt at once.
  if (!g.cf || !g.cf->iconsAtEnd) updateShipIconsInBetweenTurns(g);
}

void newBattleSearch(Game& g) {
  State& s = *g.state;
  g.cf = newRecord<combatFind>();
  combatFind& cf = find(g);
  cf.phase = ++qcombatOf(g).phases;

  for (int c = s.NumColonies - 1; c >= 0; --c) {
    const Colony& col = s.Colonies[u(c)];
    if (col.Owner < 0 || col.Owner >= kMaxPlayers) continue;
    const int star = s.planet(col.Planet).Star;
    // The cell counts an empire's colonies at the star, where the ship cells below are only set to
    // 1.
    if (star < kCombatStars) ++cf.has[u(star)][u(col.Owner)][kCellColonies];
  }
  // Bit k of nonplayer stands for side kVeydranSide + k. The Veydrans are marked at their home
  // even without a ship there; needs is not touched, so this makes them a target but not an
  // attacker.
  cf.nonplayer[u(lastStar(s))] |= 1;
  for (int i = 0; i < s.NumShips; ++i) {
    const Ship& sh = s.Ships[u(i)];
    const int o = sh.Owner;
    if (sh.Status == 0 && sh.Location >= 0 && sh.Location < kMaxStars) {
      const std::size_t star = u(sh.Location);
      if (o >= 0 && o < kMaxPlayers) {
        presenceCell& cell = cf.has[star][u(o)];
        cell[kCellShips] = 1;
        const int type = sh.Design.Type;
        if (type < kCellSize) cell[u(type)] = 1;
        if (type == 2) cell[kCellHasTransport] = 1;
        // Of an empire's ships only those of design type 0 ask for a battle; the others just count
        // as present. Empire 3 sets bit 3, the value 8.
        if (type == 0) cf.needs[star] = static_cast<std::uint16_t>(cf.needs[star] | 1u << o);
      } else if (o >= kVeydranSide && o < kCombatSides) {
        // Any ship of a non-player side asks for a battle, whatever its type. Side 10 sets bit 2
        // here and bit 10 in needs.
        cf.nonplayer[star] = static_cast<std::uint8_t>(cf.nonplayer[star] | 1u << (o - 8));
        cf.needs[star] = static_cast<std::uint16_t>(cf.needs[star] | 1u << o);
      }
    } else if (sh.Status == 1 && sh.Location >= 500 && sh.Location < 500 + kCombatStars &&
               sh.Design.Type == 2 && o >= 0 && o < kMaxPlayers) {
      presenceCell& cell = cf.has[u(sh.Location - 500)][u(o)];
      if (sh.ETA == 1) {
        // The count of transports one turn away spans two cells, low byte first: after 255 of them
        // the next gives 256, stored as 0 and 1.
        const int n = (cell[kCellArrivingLo] | cell[kCellArrivingLo + 1] << 8) + 1;
        cell[kCellArrivingLo] = static_cast<std::uint8_t>(n);
        cell[kCellArrivingLo + 1] = static_cast<std::uint8_t>(n >> 8);
      } else {
        cell[kCellArrivingLater] = 1;
      }
    }
  }
  const bool anomaly = evActive(s, kAnomalyEvent);
  const int anomalyStar = evWord(s, kAnomalyEvent, kEventTarget);
  for (int i = 0; i <= lastStar(s); ++i) {
    // The star of a running anomaly event is left off the list, so nobody fights there this turn.
    if (cf.needs[u(i)] == 0 || (anomaly && anomalyStar == i)) continue;
    cf.battle[u(cf.nBattle++)] = static_cast<std::uint8_t>(i);
  }
  shuffleChar(s.Random, std::span(cf.battle.data(), u(cf.nBattle)));
}

starAndSide pickStarAndAttacker(Game& g) {
  combatFind& cf = find(g);
  for (int i = cf.nBattle - 1; i >= 0;) {
    if (g.e) engine::ZelUpdate(*g.e);
    const int star = cf.battle[u(i)];
    if (g.gameType >= 2 && someStarPlayerIsBusy(g, star)) {
      // A busy star is passed over but stays listed for a later call.
      --i;
      continue;
    }
    for (;;) {
      const int side = pickAttackerAtStar(g, star);
      if (side == -1) {
        --cf.nBattle;
        // The last entry fills the gap: removing index 0 of 4, 9, 2 leaves 2, 9. The entry moved
        // in was already passed on the way down, so stepping to i - 1 misses nothing.
        cf.battle[u(i)] = cf.battle[u(cf.nBattle)];
        --i;
        break;
      }
      // The wish to attack is used up before the targets are known. A side that finds none is not
      // asked again, and the inner loop goes on to another side at this star.
      cf.needs[u(star)] = static_cast<std::uint16_t>(cf.needs[u(star)] & ~(1u << side));
      collectTargetsForCombat(g, star, side);
      const combatTargets& t = combatTargetsOf(g);
      if (t.nColT != 0 || t.nShipT != 0) return {star, side};
    }
  }
  // Reached when the list is empty or each star left on it is busy.
  return {};
}

int pickAttackerAtStar(Game& g, int star) {
  const std::uint16_t m = find(g).needs[u(star)];
  if (m == 0) return -1;
  uniformPick pick{g.state->Random};
  // Bits 8 and up are the non-player sides, and they go before the empires: with 261 (bits 0, 2
  // and 8) side 8 is taken first, and empires 0 and 2 wait for later calls.
  if (m >= 256) {
    for (int side = kVeydranSide; side < kCombatSides; ++side) {
      if ((m >> side) & 1) pick.offer(side);
    }
  } else {
    for (int e = 0; e < players(*g.state); ++e) {
      if ((m >> e) & 1) pick.offer(e);
    }
  }
  return pick.pick;
}

void collectTargetsForCombat(Game& g, int star, int side) {
  State& s = *g.state;
  combatFind& cf = find(g);
  combatTargets& t = combatTargetsOf(g);
  t.nColT = 0;
  // The Veydran home's index can be NumStars itself, which has no star record to read planets
  // from.
  if (star < s.NumStars) {
    for (int slot = 4; slot >= 0; --slot) {
      const int planet = s.star(star).Planets[u(slot)];
      if (planet < 0) continue;
      const int colony = s.planet(planet).Colony;
      if (colony < 0) continue;
      const int owner = s.colony(colony).Owner;
      if (owner < 0 || t.nColT >= 5) continue;
      if (playerMayAttackPlayer(g, side, owner))
        t.colT[u(t.nColT++)] = static_cast<std::int16_t>(colony);
    }
  }
  t.nShipT = 0;
  for (int e = players(s) - 1; e >= 0; --e) {
    if (e == side) continue;
    const presenceCell& cell = cf.has[u(star)][u(e)];
    // An empire with a colony here is not listed for its ships; it can be attacked through the
    // colony. The permission is asked last because it may draw a random number.
    if (cell[kCellShips] != 0 && cell[kCellColonies] == 0 && playerMayAttackPlayer(g, side, e))
      t.shipT[u(t.nShipT++)] = static_cast<std::int16_t>(e);
  }
  const std::uint8_t np = cf.nonplayer[u(star)];
  for (int k = 6; k >= 0 && np != 0; --k) {
    // Monsters are targets without a permission check, except for the attacking side itself.
    if (((np >> k) & 1) && kVeydranSide + k != side)
      t.shipT[u(t.nShipT++)] = static_cast<std::int16_t>(kVeydranSide + k);
  }
}

bool playerMayAttackPlayer(Game& g, int a, int b) {
  State& s = *g.state;
  if (a == b) return false;
  if (a >= kVeydranSide) return true;
  if (battlePhaseIsHuman(s, a)) return true;
  // Has to come before TreatyStatus is read, since only empires may index it.
  if (a < 0 || b < 0 || b >= kMaxPlayers) return true;
  const Player& p = s.Players[u(a)];
  const int status = p.TreatyStatus[u(b)];
  if (status >= 4 && status <= 6) return true;
  if (status != 0) return false;
  // With status 0, any of these agreements still rules out an attack by a computer player.
  if (p.Diplo80E[u(b)] != 0 || p.TradeTreaty[u(b)] != 0 || p.ResearchTreaty[u(b)] != 0)
    return false;
  if (p.Personality == 0) return true;
  // The answer is drawn anew each time, so two calls for the same pair can differ. Call it once
  // per decision.
  if (p.Personality == 3) return s.Random.Random(10) == 1;
  return false;
}

void fightAtStar(Game& g, int star, int side) {
  State& s = *g.state;
  combatFind& cf = find(g);
  combatTarget target;
  if (side >= kVeydranSide) {
    target = getNPCTarget(g, star, side);
  } else if (battlePhaseIsHuman(s, side)) {
    Star* st = s.starAt(star);
    // A human who declined here is not asked again until a battle at this star clears
    // IgnoreCombat. The empty target then ends the function below.
    if (!st || ((st->IgnoreCombat >> side) & 1) == 0) {
      target = getLocalHumanTarget(g, star, side);
      if (target.side == -1 && target.colony == -1 && st)
        st->IgnoreCombat = static_cast<std::uint8_t>(st->IgnoreCombat | 1 << side);
    }
  } else {
    target = getAITarget(g, star, side);
  }
  int d = target.side;
  if (target.colony != -1) {
    d = s.colony(target.colony).Owner;
    // Notes who attacked this colony's owner; checkForEliminatedPlayers puts it back to 255 at the
    // end of the phase.
    if (Player* p = s.playerAt(d)) p->CombatSlot = static_cast<std::uint8_t>(side);
  }
  if (side == kDragonSide && target.colony != -1 && battlePhaseIsHuman(s, d)) {
    const int to = dragonNewStarPopup(g, d, star);
    if (to != -1) {
      // The deal replaces the battle, so the function leaves before IgnoreCombat is cleared or any
      // side's need is changed.
      doDragonBribe(g, d, star, to);
      return;
    }
  }
  if (d == -1) return;
  const int planet = target.colony == -1 ? -1 : s.colony(target.colony).Planet;
  if (Star* st = s.starAt(star)) st->IgnoreCombat = 0;
  do1Combat(g, star, side, target.side, planet, nullptr, target.warTarget);
  combatCur& cur = combatCurOf(g);
  cur.has = nullptr;
  cur.np = nullptr;
  // A side without ships here can no longer attack. ships is true only for empires, so a
  // non-player side loses its need after any battle, while an empire with ships keeps the need it
  // still has.
  for (const int x : {side, d}) {
    const bool ships = x >= 0 && x < kMaxPlayers && cf.has[u(star)][u(x)][kCellShips] != 0;
    if (!ships && x >= 0 && x < kCombatSides)
      cf.needs[u(star)] = static_cast<std::uint16_t>(cf.needs[u(star)] & ~(1u << x));
  }
}

void doSystemDiscoveriesAtStar(Game& g, int star) {
  State& s = *g.state;
  Star& st = s.Stars[u(star)];
  // Values of 50 and up mark an earlier find: 53 is the 50 BC find made by empire 3. They last
  // until the next pass, which clears the star. Below 90 the planets' specials go too; the
  // artifacts' 90 and up leave them.
  if (st.Special >= 50) {
    if (st.Special < 90) {
      for (const std::int16_t pl : st.Planets) {
        if (pl >= 0 && pl < kMaxPlanets) s.Planets[u(pl)].Special = 0;
      }
    }
    st.Special = 0;
  }
  // Nothing is found while a non-player side is marked at the star.
  if (st.Special == 0 || find(g).nonplayer[u(star)] != 0) return;
  std::array<std::uint8_t, kMaxPlayers> weights{};
  for (int e = 0; e < players(s); ++e)
    weights[u(e)] = find(g).has[u(star)][u(e)][kCellShips] != 0 ? 1 : 0;
  // Each empire with a ship here weighs 1, however many ships it has. With no ships at all the
  // choice is expected to be negative.
  const int p = getWeightedChoiceChar(s.Random, std::span(weights.data(), u(players(s))));
  if (p < 0) return;
  Player& finder = s.Players[u(p)];
  switch (st.Special) {
    case 2:
      finder.BC += 50;
      st.Special = static_cast<std::uint8_t>(50 + p);
      break;
    case 3:
      finder.BC += 100;
      st.Special = static_cast<std::uint8_t>(60 + p);
      break;
    case 7:
      st.Special = static_cast<std::uint8_t>(70 + p);
      find(g).has[u(star)][u(p)][kCellColonies] = 1;
      foundDiscoveredColony(g, star, p);
      break;
    case 8:
      st.Special = static_cast<std::uint8_t>(80 + p);
      break;
    case 10:
      discoverArtifacts(g, star, p);
      break;
    default:
      break;
  }
}

void checkForEliminatedPlayers(Game& g) {
  State& s = *g.state;
  std::array<bool, kMaxPlayers> holds{};
  for (int c = 0; c < s.NumColonies; ++c) {
    const Colony& col = s.Colonies[u(c)];
    // Outposts do not count, so an empire holding nothing else is eliminated.
    if (col.Owner >= 0 && col.Owner < kMaxPlayers && col.IsOutpost == 0) holds[u(col.Owner)] = true;
  }
  for (int i = players(s) - 1; i >= 0; --i) {
    Player& p = s.Players[u(i)];
    if (p.Eliminated != 0) continue;
    if (!holds[u(i)]) {
      eliminatePlayer(g, i);
      s.EventData[kEliminatedEvent][0] = static_cast<std::uint8_t>(i);
      s.EventData[kEliminatedEvent][1] = 1;
    }
    p.CombatSlot = 255;
  }
}

}  // namespace starmantle::game
