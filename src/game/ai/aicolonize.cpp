// Turn step All_AI_Colonize_: every computer empire founds colonies with
// the colony bases and colony ships at the stars it may colonise this turn,
// the best free planet first; and the founding itself, which every road to
// a new colony or outpost takes.
#include <fmt/format.h>

#include "game/ai/fleets.h"
#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/turn/services.h"
#include "game/turn/tech.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_ships.h"

namespace starmantle::game {
namespace {

constexpr int kColonyBase = 11;
constexpr std::uint32_t kColonyBaseCost = 0x17EC16;  // building record 11, +2

// The first colony of p at the star's planets from slot 4 down that holds
// a colony base; -1 none.
int colonyBaseAt(const State& s, const Star& star, int p) {
  // The scan goes on past empty slots and past colonies of others or without a base. The callers
  // use up the base found and ask again, which is how several bases at one star are worked
  // through.
  for (int k = 4; k >= 0; --k) {
    const int pl = star.Planets[static_cast<std::size_t>(k)];
    if (pl < 0 || pl >= kMaxPlanets) continue;
    const int c = s.Planets[static_cast<std::size_t>(pl)].Colony;
    if (c < 0 || c >= kMaxColonies) continue;
    const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner == p && col.Buildings[kColonyBase] != 0) return c;
  }
  return -1;
}

}  // namespace

// Returns the colony's record index, or -1 with nothing founded. A colony on a planet that already
// names a record, such as an outpost, takes over that record; otherwise the lowest record reserved
// for the empire is used, so the reservations must have been made before. Both failures return
// before the planet, star or record is changed.
int makeNewColonyOrOutpost(Game& g, int planet, int empire, bool outpost) {
  State& s = *g.state;
  Planet* pl = s.planetAt(planet);
  if (pl == nullptr) return -1;
  int index = pl->Colony;
  const bool reused = !outpost && index != -1;
  if (!reused) {
    index = -1;
    for (int c = 0; c < kMaxColonies && index < 0; ++c) {
      if (s.Colonies[static_cast<std::size_t>(c)].ReservedFor == empire) index = c;
    }
    if (index < 0) {
      // The turn reserves records for every free planet it expects to be
      // settled; past the 250 records none is left, and nothing is founded.
      logOnce(g, fmt::format("Make_New_Colony_Or_Outpost_: no colony record is reserved for "
                             "empire {}; nothing founded",
                             empire));
      return -1;
    }
  } else if (index < 0 || index >= kMaxColonies) {
    logOnce(g,
            fmt::format("Make_New_Colony_Or_Outpost_: planet {} names colony {}", planet, index));
    return -1;
  }
  // The count must reach past the record, since scans over the colonies stop at it: record 7 needs
  // a count of 8. A record inside the count leaves it alone.
  if (index >= s.NumColonies) s.NumColonies = static_cast<std::int16_t>(index + 1);
  Colony& c = s.Colonies[static_cast<std::size_t>(index)];
  // The record is wiped even when it is taken over, so nothing of its former use survives, and
  // whatever must not stay at its default is set below.
  c = Colony{};
  pl->Colony = static_cast<std::int16_t>(index);
  c.Unknown004 = -1;
  c.Planet = static_cast<std::int16_t>(planet);
  c.Owner = static_cast<std::int8_t>(empire);
  Star* star = s.starAt(pl->Star);
  // One bit for each empire; the mask keeps the shift within the byte.
  if (star != nullptr) star->Visited |= static_cast<std::uint8_t>(1u << (empire & 7));
  c.Queue.fill(-1);
  c.Occupation = 4;
  c.LastBuilt = -1;
  // Ends the reservation. Left at 0 it would read as reserved for empire 0, and the record could
  // be handed out a second time.
  c.ReservedFor = -1;
  if (outpost) {
    c.IsOutpost = 1;
    c.PopCount = 0;
    c.Climate = pl->Climate;
  } else {
    const Player& p = s.player(empire);
    c.PopCount = 1;
    save::Colonist& first = c.Colonists[0];
    first.SetAllegiance(empire);
    first.SetRaceSlot(empire);
    first.SetInPlace(true);
    // A farmer would be wasted where the planet yields no food, and either of the two picks also
    // makes the first colonist a worker.
    first.SetJob(pl->FoodPerFarmer == 0 || p.Picks[17] != 0 || p.Picks[18] != 0
                     ? save::Colonist::Worker
                     : save::Colonist::Farmer);
    // The three natives join the first colonist as farmers, which makes a population of 4. The
    // special is cleared on both planet and star, so that a later founding does not add them
    // again.
    if (pl->Special == 6) {
      for (std::size_t k = 1; k <= 3; ++k) {
        save::Colonist& native = c.Colonists[k];
        native.SetRaceSlot(save::Colonist::SpecialClass);
        native.SetJob(save::Colonist::Farmer);
        native.SetAllegiance(empire);
        native.SetInPlace(true);
      }
      c.PopCount = 4;
      pl->Special = 0;
      if (star != nullptr) star->Special = 0;
    }
    if (reused) c.Buildings[22] = 1;
    // The calculation reads the colonists, their jobs and the planet, so it comes after they are
    // filled in. LastBuilt is set after it, and outposts keep -1 there.
    colonyCalculation(g, index);
    c.LastBuilt = -39;
  }
  c.Queue[0] = -1;
  // The star's summary of its colonies has to follow the new one.
  computeStarColonyStuff(s, pl->Star);
  return index;
}

void allAIColonize(Game& g) {
  const State& s = *g.state;
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    if (!isHuman(s.Players[static_cast<std::size_t>(p)])) aiColonize(g, p);
  }
}

// Each pass of the inner loop spends one base or one ship on one planet, so an empire with several
// of them settles several planets of a star in one turn. Stars are taken from the last to the
// first.
void aiColonize(Game& g, int p) {
  State& s = *g.state;
  for (int st = nStars(s) - 1; st >= 0; --st) {
    Star& star = s.Stars[static_cast<std::size_t>(st)];
    // Nothing in this loop writes ColonizePlayer; it ends through the breaks, when means or
    // planets run out or a founding fails.
    while (star.ColonizePlayer == p) {
      const int base = colonyBaseAt(s, star, p);
      int ship = -1;
      for (int i = nShips(s) - 1; i >= 0 && ship < 0; --i) {
        const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
        if (sh.Design.Type == 1 && sh.Owner == p && sh.Location == st && sh.Status < 5) ship = i;
      }
      if (base < 0 && ship < 0) break;
      int planet = -1;
      // Starting from 0 with a strict comparison means that a planet worth 0 is not settled, and
      // that of equal planets the first one seen, in the higher slot, is kept.
      std::uint16_t best = 0;
      for (int k = 4; k >= 0; --k) {
        const int pl = star.Planets[static_cast<std::size_t>(k)];
        if (pl < 0 || pl >= kMaxPlanets || s.Planets[static_cast<std::size_t>(pl)].Colony != -1)
          continue;
        const std::uint16_t w = uncolonizedPlanetWorthToPlayer(g, pl, p);
        if (w > best) best = w, planet = pl;
      }
      // Without a planet worth settling, the empire's bases at the star are cashed in at half
      // their cost, while a colony ship is kept for another turn.
      if (planet < 0) {
        const std::int32_t cost = g.exe->i32(kColonyBaseCost);
        // Clearing the flag is what lets the next search find another base and the loop end.
        for (int c = colonyBaseAt(s, star, p); c >= 0; c = colonyBaseAt(s, star, p)) {
          Player& pl = *s.playerAt(p);
          // Added as unsigned, so that an overflowing treasury wraps instead of being undefined.
          pl.BC = static_cast<std::int32_t>(static_cast<std::uint32_t>(pl.BC) +
                                            static_cast<std::uint32_t>(cost / 2));
          s.Colonies[static_cast<std::size_t>(c)].Buildings[kColonyBase] = 0;
        }
        break;
      }
      // Base and ship are still unspent here. Trying again would fail the same way, so the star is
      // left.
      if (makeNewColonyOrOutpost(g, planet, p, false) < 0) break;
      // A base is spent before any ship, and the next pass looks afresh for both.
      if (base >= 0) {
        removeBuilding(g, base, kColonyBase);
        continue;
      }
      // Ships on mission 4 here were tied to this founding; clearing the mission frees them for
      // new orders.
      for (int i = nShips(s) - 1; i >= 0; --i) {
        Ship& sh = s.Ships[static_cast<std::size_t>(i)];
        if (sh.AIMission == 4 && sh.Owner == p && sh.Location == st) sh.AIMission = 0;
      }
      killShip(g, ship);
      updateShipIconsInBetweenTurns(g);
    }
  }
}

}  // namespace starmantle::game
