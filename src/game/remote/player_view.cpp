// The player view: the whole empire of one player as a program that plays
// it reads it, in the State's own numbers. Building it changes nothing but
// the map's ship stacks and PlayerNum for a moment, both put back.
#include "game/remote/player_view.h"

#include <fmt/format.h>

#include <memory>

#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/ships.h"
#include "game/turn/tech.h"
#include "save/records.h"

namespace starmantle::game {

namespace {

// Applications 0 to 211 are tried in me(); one numbered higher would not appear among the research
// options.
constexpr int kPlayerViewApps = 212;

// Ships with these statuses are left out of the star counts and the ship list. Status 6, a ship
// still in a build queue, is not among them, so such a ship is listed.
bool gone(const Ship& sh) { return sh.Status == 5 || sh.Status == 7 || sh.Status == 8; }

// The star a ship is bound for, -1 when it is bound for none.
int destination(const Ship& sh) {
  // Location holds the star number plus an offset of 500 or 1000. The larger offset must be tested
  // first: 1003 means star 3, but the 500 test would turn it into 503.
  if (sh.Location >= 1000) return sh.Location - 1000;
  if (sh.Location >= 500) return sh.Location - 500;
  return -1;
}

// The star whose counts take the ship: where it stands, else where it goes.
int placeOf(const Ship& sh) { return sh.Status == 0 ? sh.Location : destination(sh); }

// Adds the counts of the slots that hold a weapon. Slots of weapon 3 x 2, weapon 0 x 5 and weapon
// 7 x 1 give 3, since a slot with weapon 0 is empty whatever its count.
int weapons(const save::Design& d) {
  int n = 0;
  for (const save::WeaponSlot& w : d.Weapons) {
    if (w.Weapon > 0) n += w.Count;
  }
  return n;
}

// The values are matched to the fields of playview::Design by position, so a change in that
// struct's order must be made here too.
playview::Design design(const save::Design& d) {
  return {d.Size,  d.Type,     d.Shield,      d.Drive, d.Computer,
          d.Armor, weapons(d), d.CombatSpeed, d.Cost};
}

// Reads a mask with one bit per player: 5 holds players 0 and 2. A player number outside 0 to 7
// gives false and is never used as a shift.
bool bit(int mask, int n) { return n >= 0 && n < 8 && (mask >> n & 1) != 0; }

playview::Me me(Game& g, int p) {
  const State& s = *g.state;
  const Player& pl = s.player(p);
  playview::Me m;
  m.Player = p;
  m.Stardate = s.Stardate;
  m.Race = pl.Race;
  m.BC = pl.BC;
  m.Tax = pl.TaxRate;
  m.ResearchPoints = pl.ResearchPoints;
  m.ResearchField = pl.ResearchField;
  m.ResearchApp = pl.ResearchApp;
  m.Food = pl.FoodSurplus;
  m.Income = pl.NetIncome;
  m.Industry = pl.IndustryProduced;
  m.Research = pl.ResearchProduced;
  m.Population = pl.Population;
  m.CommandTotal = pl.CommandTotal;
  m.CommandUsed = pl.CommandUsed;
  m.FreightersTotal = pl.FreightersTotal;
  m.FreightersFree = pl.FreightersFree;
  m.FTLSpeed = pl.FTLSpeed;
  m.FuelRange = pl.FuelRange;
  m.HomePlanet = pl.HomePlanet;
  m.FieldStatus.assign(pl.FieldStatus.begin(), pl.FieldStatus.end());
  // The options are filled in whether or not a choice is due; ResearchDue below tells if an order
  // would be acted on now.
  for (int a = 0; a < kPlayerViewApps; ++a) {
    if (mayResearchApp(g, p, a)) m.ResearchOptions.push_back(a);
  }
  m.ResearchDue = researchDue(pl);
  return m;
}

playview::Player player(const State& s, int p, int i) {
  const Player& viewer = s.player(p);
  const auto u = static_cast<std::size_t>(i);
  playview::Player out;
  out.Eliminated = s.player(i).Eliminated != 0;
  out.Contact = viewer.Contact[u];
  // Race, relations and treaty are told only for the player himself and for empires he has contact
  // with. Elimination and the contact value are given for everyone.
  if (i == p || out.Contact != 0) {
    out.Race = s.player(i).Race;
    out.Relations = viewer.Relations[u];
    out.Treaty = viewer.TreatyStatus[u];
  }
  return out;
}

// Works in two passes: one entry per star in star order, then the ships added to the entry of the
// star they stand at or fly to. The second pass uses the star number as index into the result, so
// the first must not skip a star.
std::vector<playview::Star> playerViewStars(Game& g, int p) {
  const State& s = *g.state;
  std::vector<playview::Star> out;
  for (int i = 0; i < s.NumStars; ++i) {
    const Star& st = s.star(i);
    playview::Star v;
    v.X = st.X;
    v.Y = st.Y;
    v.Size = st.Size;
    v.Class = st.SpectralClass;
    v.Special = st.Special;
    v.Wormhole = st.WormholeTo;
    v.Nebula = st.InNebula;
    v.Visited = bit(st.Visited, p);
    v.Mine = bit(st.ColonyOwners, p);
    for (int o = 0; o < s.NumPlayers && o < kMaxPlayers; ++o) {
      // Needs v.Visited set above: foreign colonies show only at stars the player has visited.
      if (o != p && bit(st.ColonyOwners, o)) v.Others = v.Visited;
    }
    v.Blockaded = bit(st.Blockaded, p);
    out.push_back(v);
  }
  const std::vector<bool> seen = detectedShips(g, p);
  for (int i = 0; i < s.NumShips; ++i) {
    const Ship& sh = s.ship(i);
    const int at = placeOf(sh);
    // The range check also drops ships that are not at a star and bound for none, whose place is
    // -1; without it they would index outside the result.
    if (gone(sh) || at < 0 || at >= s.NumStars) continue;
    playview::Star& v = out[static_cast<std::size_t>(at)];
    // Own ships count without being detected. Others must be seen, and owner numbers from
    // kMaxPlayers up count as monsters, with no weapons added.
    if (sh.Owner == p) {
      ++v.OwnShips;
      v.OwnWeapons += weapons(sh.Design);
    } else if (seen[static_cast<std::size_t>(i)] && sh.Owner >= 0 && sh.Owner < kMaxPlayers) {
      ++v.OtherShips;
      v.OtherWeapons += weapons(sh.Design);
    } else if (seen[static_cast<std::size_t>(i)] && sh.Owner >= kMaxPlayers) {
      ++v.Monsters;
    }
  }
  return out;
}

playview::Planet planet(const State& s, int p, int n) {
  const Planet& pl = s.planet(n);
  playview::Planet v{pl.Star, pl.Orbit, pl.Type, pl.Size, pl.Gravity, pl.Minerals, pl.Special};
  v.Known = pl.Star < s.NumStars && bit(s.star(pl.Star).Visited, p);
  // A planet of an unvisited star keeps only the seven values set above; owner, climate and farms
  // stay unset. The population is held back further, and given only for the player's own colonies.
  if (!v.Known) return v;
  if (pl.Colony >= 0) {
    const Colony& c = s.colony(pl.Colony);
    v.Owner = c.Owner;
    if (c.Owner == p) v.Pop = c.PopCount;
    v.Outpost = c.IsOutpost != 0;
  }
  v.Climate = pl.Climate;
  v.MaxFarms = pl.MaxFarms;
  return v;
}

playview::Colony colony(Game& g, int c) {
  const Colony& col = g.state->colony(c);
  playview::Colony v;
  v.ID = c;
  v.Planet = col.Planet;
  v.Pop = col.PopCount;
  const std::array<int, 4> jobs = colonyJobs(col);
  v.Farmers = jobs[0];
  v.Workers = jobs[1];
  v.Scientists = jobs[2];
  std::ranges::copy(col.Output, v.Output.begin());
  v.Morale = col.Morale;
  v.Pollution = col.Pollution;
  v.Outpost = col.IsOutpost != 0;
  v.Production = col.Production;
  v.Marines = col.Marines;
  v.Armor = col.Armor;
  // A queue entry for a created ship names that ship, so it is translated back into the kind of
  // code that orders use.
  for (std::int16_t entry : col.Queue) v.Queue.push_back(viewQueueCode(g, entry));
  for (std::size_t k = 0; k < col.Buildings.size(); ++k) {
    if (col.Buildings[k] != 0) v.Buildings.push_back(static_cast<int>(k));
  }
  for (int code : viewProductCodes()) {
    // Slot 0 is a valid answer, also used for products that need no design, so the test is >= 0
    // and not > 0.
    if (queueCodeSlot(g, c, code) >= 0) v.CanBuild.push_back(code);
  }
  return v;
}

// The ID is the ship's index in the State, the same number that keys a destination order, and
// differs from its position in the view's list once foreign or gone ships are skipped.
playview::Ship ship(const State& s, int i) {
  const Ship& sh = s.ship(i);
  playview::Ship v;
  v.ID = i;
  v.Status = sh.Status;
  v.X = sh.X;
  v.Y = sh.Y;
  v.At = sh.Status == 0 ? sh.Location : -1;
  v.Dest = destination(sh);
  v.CanOrder = canOrderShip(s, i);
  v.Experience = sh.Experience;
  v.Design = design(sh.Design);
  v.ETA = sh.ETA;
  return v;
}

}  // namespace

bool researchDue(const Player& p) {
  const int field = p.ResearchField;
  // The range test comes first because it guards the index: for a field number of kTechFields or
  // more, only Unknown323 can make a choice due.
  return (field < kTechFields && p.FieldStatus[static_cast<std::size_t>(field)] == 3) ||
         p.Unknown323 != 0;
}

std::array<int, 4> colonyJobs(const Colony& c) {
  std::array<int, 4> jobs{};
  // Words beyond PopCount are not colonists and must not be counted; the size test keeps a larger
  // PopCount inside the array. Job() is used as an index, so it has to lie in 0..3.
  for (int k = 0; k < c.PopCount && k < static_cast<int>(c.Colonists.size()); ++k)
    ++jobs[static_cast<std::size_t>(c.Colonists[static_cast<std::size_t>(k)].Job())];
  return jobs;
}

bool mayResearchApp(Game& g, int player, int app) {
  const int field = techAppFieldOf(g, app);
  // An application without a field (-1) is none the player may research.
  if (field < 0 || field >= kTechFields) return false;
  // Only a field with status 2 is open to research; status 3, a finished field, is turned down
  // here as well.
  if (g.state->player(player).FieldStatus[static_cast<std::size_t>(field)] != 2) return false;
  return playerMayGetTechApp(g, player, app);
}

std::vector<bool> detectedShips(Game& g, int player) {
  State& s = *g.state;
  // A negative NumShips is raised to 0, since the cast would otherwise make it a huge size.
  std::vector<bool> seen(static_cast<std::size_t>(std::max<int>(s.NumShips, 0)), false);
  // The map's stacks and PlayerNum come back however the building ends.
  struct restore {
    Game& g;
    std::unique_ptr<shipStacks> stacks;
    std::int16_t playerNum;
    ~restore() {
      *g.stacks = *stacks;
      g.state->PlayerNum = playerNum;
    }
  } kept{g, std::make_unique<shipStacks>(*g.stacks), s.PlayerNum};
  // Must come after kept, which has copied the old number and stacks by now. findShipStacks then
  // builds the stacks as this player sees them, and being in a stack is what counts as detected.
  s.PlayerNum = static_cast<std::int16_t>(player);
  findShipStacks(g);
  const shipStacks& k = *g.stacks;
  for (int st = 0; st < k.count; ++st) {
    // Each stack is a chain of node indices, followed until the index leaves 0..499. Ship numbers
    // outside the flags are skipped.
    for (int n = k.start[static_cast<std::size_t>(st)]; n >= 0 && n < 500;
         n = k.node[static_cast<std::size_t>(n)].next) {
      const int ship = k.node[static_cast<std::size_t>(n)].ship;
      if (ship >= 0 && ship < static_cast<int>(seen.size()))
        seen[static_cast<std::size_t>(ship)] = true;
    }
  }
  return seen;
}

// Takes a non-const Game because the star part rebuilds the map's stacks for a moment. Players,
// stars and planets are listed in full, so position equals number; colonies and ships are filtered
// by owner and carry an ID instead.
playview::View playerView(Game& g, int p) {
  const State& s = *g.state;
  playview::View v;
  const save::Settings& set = g.settings;
  v.Setup = {set.Difficulty(), set.GalaxySize(), set.GalaxyAge(), s.NumPlayers, set.TechLevel()};
  v.Me = me(g, p);
  for (const save::Design& d : s.player(p).Designs) v.Designs.push_back(design(d));
  for (int i = 0; i < s.NumPlayers; ++i) v.Players.push_back(player(s, p, i));
  v.Stars = playerViewStars(g, p);
  for (int n = 0; n < s.PlanetCount; ++n) v.Planets.push_back(planet(s, p, n));
  for (int c = 0; c < s.NumColonies; ++c) {
    if (s.colony(c).Owner == p) v.Colonies.push_back(colony(g, c));
  }
  for (int i = 0; i < s.NumShips; ++i) {
    const Ship& sh = s.ship(i);
    if (sh.Owner == p && !gone(sh)) v.Ships.push_back(ship(s, i));
  }
  return v;
}

}  // namespace starmantle::game
