/*
 * Works out which empire may settle at each star, then sets free colony records aside for those
 * empires. Ships and colony bases first claim stars through Star.ColonizePlayer; claims with
 * nothing to settle are dropped, hostile warships cancel others, and bases left without a use are
 * scrapped. allocateNewColonySlots runs all this before it counts needs and deals records in turn.
 * ColonizePlayer holds working values until the claims are resolved, and an empire or -1
 * afterwards.
 */
#include "game/turn/turn_colonize.h"

#include <array>
#include <vector>

#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/turn/rules_common.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_msgs.h"

namespace starmantle::game {
namespace {

// Must differ from -1, which marks a contested star; otherwise a third settler could claim a star
// that two empires already dispute.
constexpr int kUnclaimed = 8;
constexpr int kPlanetType = 3;
constexpr int kColonyShip = 1;
constexpr int kOutpostShip = 4;
constexpr int kWarship = 0;

// An empire's bit in an 8-bit set; owners outside 0..7 have none.
std::uint8_t bit(int owner) {
  return owner >= 0 && owner < kMaxPlayers ? static_cast<std::uint8_t>(1u << owner) : 0;
}

bool atStar(const Ship& sh) {
  return sh.Status == 0 && sh.Location >= 0 && sh.Location < kMaxStars;
}

// Records the first claimant's bit by settler kind, because the kinds accept different planets. A
// contested star keeps its bit, but ColonizePlayer is -1 by then.
struct Sets {
  std::array<std::uint8_t, kMaxStars> colonyShips{};
  std::array<std::uint8_t, kMaxStars> outpostShips{};
};

// The first settler met at a star claims it for its owner; a settler of
// another owner makes it contested.
void claim(State& s, Sets& sets, int star, int owner, bool outpost) {
  Star* st = s.starAt(star);
  if (st == nullptr) return;
  std::int8_t& cp = st->ColonizePlayer;
  if (cp == kUnclaimed) {
    cp = static_cast<std::int8_t>(owner);
    auto& set = outpost ? sets.outpostShips : sets.colonyShips;
    set[static_cast<std::size_t>(star)] |= bit(owner);
  } else if (cp != owner) {
    cp = -1;
  }
}

// A free planet of any type will do for an outpost, whereas starNColonizablePlanets insists on
// kPlanetType and also accepts the empire's own outposts.
bool hasFreePlanet(const State& s, int star) {
  for (const std::int16_t p : s.star(star).Planets) {
    if (p != -1 && s.planet(p).Colony == -1) return true;
  }
  return false;
}

int freePlanets(const State& s, int star) {
  int n = 0;
  for (const std::int16_t p : s.star(star).Planets) n += p != -1 && s.planet(p).Colony == -1;
  return n;
}

int turnColonizeColonyStar(const State& s, const Colony& c) { return s.planet(c.Planet).Star; }

// A colony base that no colony ship could follow is scrapped for half its
// cost, with a colony message naming the building and the refund.
void scrapSpentColonyBases(Game& g) {
  State& s = *g.state;
  for (int i = s.NumColonies - 1; i >= 0; --i) {
    const Colony& c = s.Colonies[static_cast<std::size_t>(i)];
    if (c.Owner == -1 || !has(c, bld::kColonyBase)) continue;
    const int star = turnColonizeColonyStar(s, c);
    // Being due is not enough: an outpost ship's claim can win the star while no planet of
    // kPlanetType remains, and the base is then spent too.
    if (s.star(star).ColonizePlayer == c.Owner && starNColonizablePlanets(s, star, c.Owner) != 0)
      continue;
    Player* owner = s.playerAt(c.Owner);
    if (owner == nullptr) continue;
    removeBuilding(g, i, bld::kColonyBase);
    const std::int32_t refund = buildingCost(g, bld::kColonyBase) / 2;
    owner->BC += refund;
    MsgRecord m = colonyMsg(c.Planet, 0);
    putMsg16(m, 4, bld::kColonyBase);
    putMsg16(m, 6, refund);
    addMsg(g, c.Owner, m);
  }
}

}  // namespace

std::int16_t starNColonizablePlanets(const State& s, int star, int empire) {
  std::int16_t n = 0;
  const Star& st = s.star(star);
  for (int k = 4; k >= 0; --k) {
    const std::int16_t p = st.Planets[static_cast<std::size_t>(k)];
    if (p == -1) continue;
    const Planet& pl = s.planet(p);
    if (pl.Type != kPlanetType) continue;
    if (pl.Colony == -1) {
      ++n;
      continue;
    }
    const Colony& c = s.colony(pl.Colony);
    if (c.IsOutpost != 0 && c.Owner == empire) ++n;
  }
  return n;
}

// Not a mere query: its last step also removes buildings, pays refunds and adds messages.
void findColonizePlayers(Game& g) {
  State& s = *g.state;
  Sets sets;
  for (int i = 0; i < s.NumStars; ++i)
    s.Stars[static_cast<std::size_t>(i)].ColonizePlayer = kUnclaimed;

  for (int i = s.NumShips - 1; i >= 0; --i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (!atStar(sh)) continue;
    if (sh.Design.Type == kColonyShip || sh.Design.Type == kOutpostShip)
      claim(s, sets, sh.Location, sh.Owner, sh.Design.Type == kOutpostShip);
  }
  // Bases claim after the ships and count as colony ships, so a base and another empire's settler
  // at one star contest it.
  for (int i = s.NumColonies - 1; i >= 0; --i) {
    const Colony& c = s.Colonies[static_cast<std::size_t>(i)];
    if (c.Owner != -1 && has(c, bld::kColonyBase))
      claim(s, sets, turnColonizeColonyStar(s, c), c.Owner, false);
  }

  for (int i = s.NumStars - 1; i >= 0; --i) {
    std::int8_t& cp = s.Stars[static_cast<std::size_t>(i)].ColonizePlayer;
    if (cp == kUnclaimed) {
      cp = -1;
    } else if (cp != -1) {
      const std::uint8_t b = bit(cp);
      const bool settle = (sets.colonyShips[static_cast<std::size_t>(i)] & b) != 0 &&
                          starNColonizablePlanets(s, i, cp) >= 1;
      const bool outpost =
          (sets.outpostShips[static_cast<std::size_t>(i)] & b) != 0 && hasFreePlanet(s, i);
      if (!settle && !outpost) cp = -1;
    }
  }

  // Guards: a warship at war with the due empire, or of a side outside the
  // empires, keeps it from settling.
  for (int i = s.NumShips - 1; i >= 0; --i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (!atStar(sh) || sh.Design.Type != kWarship) continue;
    std::int8_t& cp = s.Stars[static_cast<std::size_t>(sh.Location)].ColonizePlayer;
    if (cp < 0 || cp >= kMaxPlayers || sh.Owner == cp) continue;
    if (sh.Owner >= kMaxPlayers) {
      cp = -1;
    } else if (sh.Owner >= 0) {
      const int treaty =
          s.Players[static_cast<std::size_t>(cp)].TreatyStatus[static_cast<std::size_t>(sh.Owner)];
      if (treaty >= 4 && treaty <= 6) cp = -1;
    }
  }

  // Must stay last: it reads the final ColonizePlayer, and a guard may just have cost a base its
  // use.
  scrapSpentColonyBases(g);
}

void allocateNewColonySlots(Game& g) {
  findColonizePlayers(g);
  State& s = *g.state;

  std::array<std::int16_t, kMaxPlayers + 1> need{};
  for (int i = s.NumStars - 1; i >= 0; --i) {
    const int p = s.Stars[static_cast<std::size_t>(i)].ColonizePlayer;
    // Free planets of any type count. An own outpost adds nothing, as its planet already has a
    // colony record, so a due empire can need 0.
    if (p >= 0 && p <= kMaxPlayers) need[static_cast<std::size_t>(p)] += freePlanets(s, i);
  }

  std::vector<int> free;
  for (int i = 0; i < kMaxColonies; ++i) {
    Colony& c = s.Colonies[static_cast<std::size_t>(i)];
    c.ReservedFor = -1;
    if (i >= s.NumColonies || c.Planet == -1) free.push_back(i);
  }

  const int players = s.NumPlayers;
  // Old reservations are already cleared at this point; returning here also avoids a modulo by
  // zero below.
  if (players < 1) {
    logOnce(g, "Allocate_New_Colony_Slots_: no players; nothing reserved");
    return;
  }
  std::array<std::int16_t, kMaxPlayers> dealt{};
  std::size_t k = 0;
  // With 4 players, stardate 35002 starts at empire 2 and 35003 at empire 3.
  int j = static_cast<int>(s.Stardate % static_cast<std::uint32_t>(players));
  // Dealing goes on past the last free record until every need is met, so
  // the empires later in the order go without.
  for (int passed = 0; passed < players; j = (j + 1) % players) {
    const auto uj = static_cast<std::size_t>(j);
    if (dealt[uj] < need[uj]) {
      if (k < free.size())
        s.Colonies[static_cast<std::size_t>(free[k])].ReservedFor = static_cast<std::int8_t>(j);
      // Each deal resets passed, so the loop ends only after a full round in which no empire needs
      // more. With needs 2, 0 and 1 and a start at empire 2, the records go to 2, 0 and 0.
      ++dealt[uj], ++k, passed = 0;
    } else {
      ++passed;
    }
  }
}

}  // namespace starmantle::game
