// Turn step Do_AI_Leaders_: each computer empire decides on the leader
// offered to it, takes in the marooned heroes it found and posts its
// unposted leaders, captains to their best warships and colony leaders to
// the star where their skills yield most. The leader operations here are
// shared with the leaders screen, the reports and the discovery popups.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "base/index.h"
#include "game/ai/analysis.h"
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/turn/empire_economy.h"
#include "game/turn/services.h"
#include "game/turn/tech.h"
#include "game/turn/turn_ships.h"

namespace starmantle::game {
namespace {

// A leader's post is a link held at both ends: Leader.Location names the ship or star, and the
// ship's Officer, or the star's Officer entry for that player, names the leader.
// assignLeaderToShip and assignLeaderToStar change both ends together, and the choosing methods
// reach them through wrappers that first work out the travel time from the leader's earlier post.
// doAILeaders settles offers and marooned heroes before it posts, so a leader gained this turn can
// be posted in the same step. Posts take effect at once, so the next leader in the walk chooses
// among what is still free.
constexpr int kLeaders = 67;
bool isLeader(int l) { return l >= 0 && l < kLeaders; }
bool gone(const save::Leader& l) { return l.Status == -2 || l.Status == -1; }  // 254, 255

// Gives -1 when HomePlanet is outside the planet table. No star has that number, so the ETA
// methods then find no home star to treat as a free trip.
int homeStar(const State& s, int player) {
  const int hp = s.player(player).HomePlanet;
  return hp >= 0 && hp < nPlanets(s) ? s.Planets[u(hp)].Star : -1;
}

// A leader's previous ship from its location (a post 500 + ship or 1000 +
// star reads back as the number).
int previousShip(int location) {
  // 500 to 999 gives 0 to 499 and 1000 to 1071 gives 0 to 71, so 523 reads as 23 and 1005 as 5.
  // Other values, -1 included, come back unchanged.
  if (location - 500 >= 0 && location - 500 <= 499) return location - 500;
  if (location - 1000 >= 0 && location - 1000 <= 71) return location - 1000;
  return location;
}

// Null unless the snapshot table has exactly one entry for each leader; the ETA methods then fall
// back on the leader's current state.
const prevLeader* snapshot(const Game& g, int leader) {
  return isLeader(leader) && g.prevLeaders.size() == static_cast<std::size_t>(kLeaders)
             ? &g.prevLeaders[u(leader)]
             : nullptr;
}

// The warship lists already select by owner, status and type, but Officer changes as captains are
// posted, so it must be tested again at each choice.
bool eligibleShip(const save::Ship& sh, int player) {
  return sh.Owner == player && sh.Status <= 2 && sh.Design.Type == 0 && sh.Officer == -1;
}
// Not a full ordering: a ship weaker in one part is never better, and more experience is required
// even with a stronger design. Size 3 with 10 experience does not beat size 2 with 10. What a scan
// picks therefore depends on the order of its visits.
bool betterShip(const save::Ship& n, const save::Ship& b) {
  return n.Design.Size >= b.Design.Size && n.Design.Shield >= b.Design.Shield &&
         n.Design.Armor >= b.Design.Armor && n.Design.Computer >= b.Design.Computer &&
         n.Experience > b.Experience;
}

// Items of a table by owner (0..7), each owner's from the last to the first.
template <std::size_t N>
class ownerLists {
 public:
  // ownerOf(i) is the owner item i is listed under, or none (-1).
  template <class OwnerOf>
  ownerLists(int n, OwnerOf ownerOf) {
    // The lists are chains threaded through next_, with tail holding each owner's latest item
    // while they are built. For owners {1, 0, 1} the walk from the end gives head_[1] = 2,
    // next_[2] = 0 and next_[0] = -1, so player 1 reads 2, then 0.
    head_.fill(-1);
    std::array<std::int16_t, kMaxPlayers> tail;
    tail.fill(-1);
    for (int i = n - 1; i >= 0; --i) {
      const int owner = ownerOf(i);
      // An item without a listed owner is left out and its next_ entry stays unset, so next() may
      // be asked only about items reached from first().
      if (owner < 0 || owner >= kMaxPlayers) continue;
      const auto at = static_cast<std::int16_t>(i);
      std::int16_t& last = tail[u(owner)];
      if (last < 0)
        head_[u(owner)] = at;
      else
        next_[u(last)] = at;
      next_[u(i)] = -1;
      last = at;
    }
  }
  int first(int player) const {
    return player >= 0 && player < kMaxPlayers ? head_[u(player)] : -1;
  }
  int next(int i) const { return next_[u(i)]; }

 private:
  std::array<std::int16_t, kMaxPlayers> head_;
  std::array<std::int16_t, N> next_;
};

// Each empire's warships a captain may take (status up to 2, design type 0)
// and colonies a leader may govern (no outposts), listed when a post first
// needs them. Posting leaders changes no ship but its officer and no
// colony: the lists hold for all the posts of a step.
class postLists {
 public:
  // Keeps a reference, so the state must outlive the lists.
  explicit postLists(const State& s) : s_(s) {}
  const ownerLists<kMaxShips>& warships() {
    if (!warships_) {
      warships_.emplace(nShips(s_), [this](int i) {
        const save::Ship& sh = s_.Ships[u(i)];
        return sh.Status <= 2 && sh.Design.Type == 0 ? sh.Owner : -1;
      });
    }
    return *warships_;
  }
  const ownerLists<kMaxColonies>& colonies() {
    if (!colonies_) {
      colonies_.emplace(nColonies(s_), [this](int c) {
        const save::Colony& col = s_.Colonies[u(c)];
        return col.IsOutpost == 0 ? col.Owner : -1;
      });
    }
    return *colonies_;
  }

 private:
  const State& s_;
  std::optional<ownerLists<kMaxShips>> warships_;
  std::optional<ownerLists<kMaxColonies>> colonies_;
};

// The free ship with the highest number is the first choice, and a later one replaces it only if
// betterShip says so. Without a free warship the captain stays where he is.
void postCaptain(Game& g, int player, int leader, postLists& lists) {
  const State& s = *g.state;
  const ownerLists<kMaxShips>& warships = lists.warships();
  int choice = -1;
  for (int i = warships.first(player); i >= 0; i = warships.next(i)) {
    const save::Ship& sh = s.Ships[u(i)];
    if (!eligibleShip(sh, player)) continue;
    if (choice == -1 || betterShip(sh, s.Ships[u(choice)])) choice = i;
  }
  if (choice != -1) aiAssignLeaderToShip(g, player, leader, choice);
}

// The current ship is the bar to beat, and only ships at the same coordinates compete. Since
// betterShip demands strictly more experience, a captain does not swap between equal ships turn
// after turn.
void repostCaptain(Game& g, int player, int leader, postLists& lists) {
  const State& s = *g.state;
  const int current = s.leader(leader).Location;
  if (current < 0 || current >= nShips(s)) return;
  const ownerLists<kMaxShips>& warships = lists.warships();
  const save::Ship& at = s.Ships[u(current)];
  int choice = current;
  for (int i = warships.first(player); i >= 0; i = warships.next(i)) {
    const save::Ship& sh = s.Ships[u(i)];
    if (!eligibleShip(sh, player) || sh.X != at.X || sh.Y != at.Y) continue;
    if (betterShip(sh, s.Ships[u(choice)])) choice = i;
  }
  if (choice != current) aiAssignLeaderToShip(g, player, leader, choice);
}

// Each colony adds to its star's value what the leader's skills would work on, so several colonies
// at one star count together. With only the 0x30 skill, six colonists at star 1 and two at star 0
// give 6 and 2, and star 1 wins.
void postGovernor(Game& g, int player, int leader, postLists& lists) {
  const State& s = *g.state;
  const ownerLists<kMaxColonies>& colonies = lists.colonies();
  const aiArena& ai = arena(g);
  const std::uint32_t skills = s.leader(leader).SpecialSkills;
  // True if either bit of a mask is set; each mask below covers two neighbouring bits that count
  // alike.
  const auto has = [skills](std::uint32_t mask) { return (skills & mask) != 0; };
  const int kind = s.player(player).Picks[0] / 2;
  std::array<std::int32_t, kMaxStars> value{};
  for (int c = colonies.first(player); c >= 0; c = colonies.next(c)) {
    const save::Colony& col = s.Colonies[u(c)];
    if (col.Owner != player || col.IsOutpost != 0) continue;
    const int st = s.planet(col.Planet).Star;
    // A star where this player already has a leader keeps value 0. assignLeaderToStar fills the
    // entry at once, which sends governors posted in the same step to different stars.
    if (st >= nStars(s) || s.Stars[u(st)].Officer[u(player)] != -1) continue;
    const auto info = [&](int byte) { return ai.u8(aiArena::at(colonyInfo) + c * 7 + byte); };
    std::int32_t v = 0;
    if (has(0x3) && info(4) != 0) v += col.Pollution;
    if (has(0xC) && col.FoodPerFarmer != 0) v += col.Output[0];
    if (has(0x30)) v += col.PopCount;
    if (has(0x300)) v += col.Output[1];
    if (has(0x3000)) v += col.Output[2];
    if (has(0xC000) && kind != 3) v += col.PopCount;
    // Counts only the room left: 10 against 6 colonists adds 4, while a full colony adds nothing
    // instead of lowering the star's value.
    if (has(0xC00) && info(1) - col.PopCount > 0) v += info(1) - col.PopCount;
    if (has(0x30000)) {
      // Star records are 49 bytes long, with one leading byte and then 6 bytes for each player:
      // star 2 and player 1 start at 98 + 1 + 6 = 105 from the table's base.
      const auto at = aiArena::at(starInfo) + st * 49 + 1 + 6 * player;
      v += ai.u8(at + 1) + ai.u8(at + 2);
    }
    value[u(st)] += v;
  }
  int best = -1;
  std::int32_t bestValue = 0;
  for (int st = nStars(s) - 1; st >= 0; --st) {
    // The strict comparison leaves a tie with the higher star number. If the best value is 0 the
    // leader is not posted.
    if (best == -1 || value[u(st)] > bestValue) {
      best = st;
      bestValue = value[u(st)];
    }
  }
  if (bestValue != 0) aiAssignLeaderToStar(g, player, leader, best);
}

// Leaders with higher numbers choose first. Captains already posted are looked at again for a
// better ship, but posted colony leaders stay where they are.
void postUnassignedLeaders(Game& g, int player, postLists& lists) {
  const State& s = *g.state;
  for (int i = kLeaders - 1; i >= 0; --i) {
    const save::Leader& l = s.Leaders[u(i)];
    if (l.Owner != player) continue;
    if (l.Status == 0) {
      if (l.Type == 1)
        postGovernor(g, player, i, lists);
      else
        postCaptain(g, player, i, lists);
    } else if (l.Status == 1 && l.Type == 0) {
      repostCaptain(g, player, i, lists);
    }
  }
}

}  // namespace

void doAILeaders(Game& g) {
  State& s = *g.state;
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    save::Player& pl = s.Players[u(p)];
    if (isHuman(pl)) continue;
    const int L = pl.OfficerForHire;
    if (isLeader(L)) {
      bool hire = false;
      if (aiWantsLeader(g, p, L)) {
        const int cost = officerCost(g, p, L);
        // At least 51 BC must remain after paying: a cost of 30 needs 81, and 80 is not enough.
        if (pl.BC > cost + 50) {
          pl.BC -= cost;
          hire = true;
        }
      }
      // Also called when the empire does not hire: the leader then becomes its own with Status 4,
      // an offer still waiting.
      setOfficerToPlayer(g, L, p, hire);
    }
    pl.OfficerForHire = -1;
  }
  for (int st = nStars(s) - 1; st >= 0; --st) {
    // Special 80 + p marks a find for player p, so 81 means player 1. The mark is not cleared;
    // once the hero has joined, a later turn finds nobody marooned there.
    const int p = s.Stars[u(st)].Special - 80;
    if (p < 0 || p >= nPlayers(s) || isHuman(s.Players[u(p)])) continue;
    int hero = -1;
    maroonedHeroAtStarCanJoin(g, st, hero, p);
  }
  // One set of lists serves all computer empires, so the ship and colony tables are scanned at
  // most once each for the step.
  postLists lists(s);
  for (int p = nPlayers(s) - 1; p >= 0; --p)
    if (!isHuman(s.Players[u(p)])) postUnassignedLeaders(g, p, lists);
}

// The common skills decide first, for both types; SpecialSkills count only for captains. Common
// bits 2 to 5 are not tested, so a colony leader with nothing else is refused.
bool aiWantsLeader(Game& g, int player, int leader) {
  const State& s = *g.state;
  const save::Leader& l = s.leader(leader);
  const save::Player& p = s.player(player);
  const std::uint32_t c = l.CommonSkills;
  const auto bit = [c](int n) { return ((c >> n) & 1) != 0; };
  if (bit(9) || bit(8)) return true;
  if ((bit(13) || bit(12)) && p.Unknown59D == 0) return true;
  // Bits 0, 1, 6, 7, 10, 11 and 14 to 17: one of them is enough.
  if ((c & 0x3CCC3) != 0) return true;
  if ((bit(19) || bit(18)) && p.Picks[19] == 0) return true;
  return l.Type == 0 && (l.SpecialSkills & 0xC0C0) != 0;
}

// Keeps a player to four leaders of one type. A fifth gets in only by releasing a waiting offer;
// if there is none, the call returns with nothing changed.
void setOfficerToPlayer(Game& g, int leader, int player, bool hire) {
  State& s = *g.state;
  if (!isLeader(leader) || player < 0 || player >= kMaxPlayers) return;
  save::Leader& L = s.Leaders[u(leader)];
  int count = 0, candidate = -1;
  for (int i = 0; i < kLeaders; ++i) {
    const save::Leader& o = s.Leaders[u(i)];
    // The leader itself is skipped because maroonedHeroAtStarCanJoin sets its Owner before calling
    // here, and it would otherwise take up one of the four places.
    if (i == leader || o.Owner != player || o.Type != L.Type || gone(o)) continue;
    ++count;
    // The largest ETA wins and the first of equals is kept: with ETA 3, 5, 5 for leaders 11 to 13,
    // leader 12 is released.
    if (o.Status == 4 && o.ETA > 0 && (candidate == -1 || o.ETA > s.Leaders[u(candidate)].ETA))
      candidate = i;
  }
  if (count == 4) {
    if (candidate == -1) return;
    deassignOfficer(g, candidate);
  }
  L.ETA = 0;
  L.Owner = static_cast<std::int8_t>(player);
  L.Status = 4;
  if (hire) {
    L.Status = 0;
    giveLeaderSpecialsToPlayer(g, leader, player);
  }
  // Only colony leaders bring the player's colony figures up for a new calculation; captains skip
  // it.
  if (L.Type == 1) doPlayerColonyCalculations(g, player);
}

void giveLeaderSpecialsToPlayer(Game& g, int leader, int player) {
  State& s = *g.state;
  if (!isLeader(leader) || player < 0 || player >= kMaxPlayers) return;
  const save::Leader& l = s.Leaders[u(leader)];
  const auto grant = [&](int app) {
    if (app != 0 && playerMayGetTechApp(g, player, app)) playerGetsTechApp(g, player, app);
  };
  // This leader's gift depends on the player's first pick instead of the Techs list: Picks[0] = 5
  // gives kind 2 and so application 65.
  if (leader == 47) {
    static constexpr int kByGovernment[4] = {42, 92, 65, 77};
    const int kind = s.Players[u(player)].Picks[0] / 2;
    if (kind >= 0 && kind <= 3) grant(kByGovernment[kind]);
  } else {
    for (const std::uint8_t app : l.Techs) grant(app);
  }
  if (l.Type == 0 && (leaderHasSpecialSkill(g, leader, 18) || leaderHasSpecialSkill(g, leader, 19)))
    s.Players[u(player)].GalacticLore = 1;
}

// With a false result, out tells the cases apart: -1 when no hero was found or the player is
// invalid, the hero's number when four of its type left no room and it was released.
bool maroonedHeroAtStarCanJoin(Game& g, int star, int& out, int player) {
  State& s = *g.state;
  out = -1;
  int hero = -1;
  for (int i = 0; i < kLeaders && hero == -1; ++i)
    if (s.Leaders[u(i)].Status == 5 && s.Leaders[u(i)].Location == star) hero = i;
  // Without a hero there is nobody to join.
  if (hero == -1 || player < 0 || player >= kMaxPlayers) return false;
  save::Leader& h = s.Leaders[u(hero)];
  int count = 0;
  for (const save::Leader& o : s.Leaders) {
    if (o.Owner == player && o.Type == h.Type &&
        (o.Status == 0 || o.Status == 1 || o.Status == 3 || o.Status == 4))
      ++count;
  }
  out = hero;
  if (count >= 4) {
    deassignOfficer(g, hero);
    return false;
  }
  h.Owner = static_cast<std::int8_t>(player);
  // Location still holds the star number. Left in place, assignLeaderToShip would read it as a
  // ship and take the officer off that ship.
  h.Location = -1;
  setOfficerToPlayer(g, hero, player, true);
  moveOfficerToPool(g, hero);
  return true;
}

// Builds fresh lists for each call, so ships and colonies changed since the last one are seen. The
// three single-leader methods below do the same.
void assignUnassignedLeaders(Game& g, int player) {
  postLists lists(*g.state);
  postUnassignedLeaders(g, player, lists);
}

void assignFleetOfficer(Game& g, int player, int leader) {
  postLists lists(*g.state);
  postCaptain(g, player, leader, lists);
}

void reassignFleetOfficer(Game& g, int player, int leader) {
  postLists lists(*g.state);
  repostCaptain(g, player, leader, lists);
}

void assignStarOfficer(Game& g, int player, int leader) {
  postLists lists(*g.state);
  postGovernor(g, player, leader, lists);
}

void aiAssignLeaderToShip(Game& g, int player, int leader, int ship) {
  // The ETA must be known before the post is made, since without a snapshot it is read from the
  // leader's present Location, which the post overwrites.
  assignLeaderToShip(g, leader, ship, getShipLeaderETA(g, player, leader, ship));
}
void aiAssignLeaderToStar(Game& g, int player, int leader, int star) {
  assignLeaderToStar(g, player, leader, star, getStarLeaderETA(g, player, leader, star));
}

// Gives 0 for a free move, 5 for a full trip, or the time left in the snapshot when the new ship
// is at the same point as the old one. A captain with 3 turns left keeps 3 on such a switch.
std::int8_t getShipLeaderETA(Game& g, int player, int leader, int ship) {
  const State& s = *g.state;
  const int hs = homeStar(s, player);
  const prevLeader* snap = snapshot(g, leader);
  const int prev = previousShip(snap != nullptr ? snap->location : s.leader(leader).Location);
  const save::Ship& target = s.ship(ship);
  const bool same = prev >= 0 && prev < kMaxShips && s.Ships[u(prev)].X == target.X &&
                    s.Ships[u(prev)].Y == target.Y;
  if (snap == nullptr) return same ? 0 : 5;
  // A leader who was in the pool or on offer starts from the home star, so only a ship there is
  // reached at once.
  if (snap->status == 0 || snap->status == 4) {
    if (hs != -1 && target.Location == hs) return 0;
    for (int st = 0; st < nStars(s); ++st) {
      if (s.Stars[u(st)].X == target.X && s.Stars[u(st)].Y == target.Y) return st == hs ? 0 : 5;
    }
    return 5;
  }
  return same ? snap->eta : 5;
}

std::int8_t getStarLeaderETA(Game& g, int player, int leader, int star) {
  const State& s = *g.state;
  const int hs = homeStar(s, player);
  const prevLeader* snap = snapshot(g, leader);
  if (snap == nullptr) return star == hs && s.leader(leader).Status == 0 ? 0 : 5;
  if (snap->status == 0 || snap->status == 4) return star == hs ? 0 : 5;
  // Going back to the star held in the snapshot resumes the time that was left; another star costs
  // the full 5.
  return star == snap->location ? snap->eta : 5;
}

void assignLeaderToShip(Game& g, int leader, int ship, int eta) {
  State& s = *g.state;
  if (!isLeader(leader) || ship < 0 || ship >= kMaxShips) return;
  save::Leader& l = s.Leaders[u(leader)];
  save::Ship& sh = s.Ships[u(ship)];
  // The captain already aboard goes back to the pool, so no two leaders point at one ship.
  if (isLeader(sh.Officer)) {
    save::Leader& old = s.Leaders[u(sh.Officer)];
    old.Status = 0, old.Location = -1, old.ETA = 0;
  }
  // The old ship is released before the new link is written. In the other order, posting a captain
  // to his own ship again would wipe the link just made.
  if (l.Location >= 0 && l.Location < kMaxShips) s.Ships[u(l.Location)].Officer = -1;
  l.Status = 1;
  l.ETA = static_cast<std::int8_t>(eta);
  l.Location = static_cast<std::int16_t>(ship);
  sh.Officer = static_cast<std::int16_t>(leader);
}

void assignLeaderToStar(Game& g, int player, int leader, int star, int eta) {
  State& s = *g.state;
  if (!isLeader(leader) || star < 0 || star >= kMaxStars || player < 0 || player >= kMaxPlayers)
    return;
  save::Leader& l = s.Leaders[u(leader)];
  save::Star& st = s.Stars[u(star)];
  // Each player has an own entry at a star, so leaders of other empires there are not disturbed.
  const int old = st.Officer[u(player)];
  if (isLeader(old)) {
    save::Leader& o = s.Leaders[u(old)];
    o.ETA = 0, o.Status = 0, o.Location = -1;
  }
  if (l.Location >= 0 && l.Location < kMaxStars) s.Stars[u(l.Location)].Officer[u(player)] = -1;
  l.Location = static_cast<std::int16_t>(star);
  l.ETA = static_cast<std::int8_t>(eta);
  l.Status = 1;
  st.Officer[u(player)] = static_cast<std::int8_t>(leader);
}

}  // namespace starmantle::game
