// The Veydran raids: the hidden opponent's resources, its two fleets, the
// decision to attack, the victim and its star, and the raiders placed near
// that star. Every choice draws from the State's one random sequence in the
// order written here.
#include "game/turn/turn_veydrans.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/bytes.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/random_helpers.h"

namespace starmantle::game {
namespace {

// Addresses inside the classic executable's image, read through g.exe.
constexpr std::uint32_t kCosts = 0x181734;
constexpr std::uint32_t kMaxOffensive = 0x18173D;
constexpr std::uint32_t kMaxDefensive = 0x181746;
constexpr std::uint32_t kRaiderExperience = 0x17D17E;
// A drive record is 46 bytes; its combat speed by hull size from +26.
constexpr std::uint32_t kDriveSpeeds = 0x17FE76 + 26;
constexpr int kTurnVeydransDriveRecord = 46;
constexpr int kVeydranOwner = 8;
constexpr std::uint32_t kFirstStardate = 35000;

// Where a class name lies in the executable image and how many bytes it takes.
struct className {
  std::uint32_t address;
  std::size_t size;
};
constexpr std::array<className, 5> kClassNames{
    {{0x178EA0, 7}, {0x178EA7, 9}, {0x178EB0, 9}, {0x178EB9, 12}, {0x178EC5, 10}}};

struct weapon {
  std::int16_t weapon;
  std::uint8_t count, arc;
  std::uint16_t mods;
  std::uint8_t ammo;
};
// What sets one ship class apart; the values shared by all five are filled in by
// loadVeydranShipDesign. extraByDifficulty is indexed by difficulty and names one further special.
struct classDesign {
  std::vector<weapon> weapons;
  std::vector<int> specials;
  std::array<int, 5> extraByDifficulty;  // -1 none
};
const std::array<classDesign, 5>& classDesigns() {
  static const std::array<classDesign, 5> designs{{
      {{{4, 2, 1, 0, 0}, {24, 1, 15, 0, 0}}, {7, 24}, {-1, -1, -1, 9, 9}},
      {{{4, 3, 1, 0, 0}, {4, 1, 1, 0x2, 0}, {24, 1, 15, 0, 10}}, {7, 24}, {-1, -1, -1, 9, 21}},
      {{{4, 4, 1, 0, 0},
        {4, 2, 1, 0x2, 0},
        {24, 5, 15, 0, 10},
        {13, 2, 15, 0, 0},
        {31, 3, 15, 0, 0}},
       {7, 24},
       {-1, -1, 9, 21, 38}},
      {{{4, 10, 1, 0, 0},
        {4, 4, 1, 0x2, 0},
        {24, 15, 1, 0, 10},
        {13, 2, 15, 0, 0},
        {4, 10, 1, 0x4, 0},
        {11, 4, 1, 0, 0}},
       {7, 24, 33, 26},
       {-1, 9, 21, 38, 38}},
      {{{4, 20, 1, 0, 0},
        {4, 5, 1, 0x2, 0},
        {24, 30, 1, 0, 10},
        {13, 3, 15, 0, 0},
        {4, 20, 1, 0x4, 0},
        {11, 5, 1, 0x2, 0},
        {37, 1, 15, 0, 0},
        {37, 12, 15, 0, 0}},
       {7, 24, 33, 26},
       {9, 21, 38, 38, 38}},
  }};
  return designs;
}

std::uint8_t* block(Game& g) { return g.state->Veydrans.data(); }
std::int16_t i16At(Game& g, int at) {
  return static_cast<std::int16_t>(base::loadU16(block(g) + at));
}
std::uint16_t u16At(Game& g, int at) { return base::loadU16(block(g) + at); }
// Stores the low 16 bits, low byte first, so a larger value wraps. The fleet counts, resources and
// pressure are all written through here.
void put16(Game& g, int at, int v) {
  block(g)[at] = static_cast<std::uint8_t>(v);
  block(g)[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Game& g, int at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) block(g)[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}
std::int16_t countOf(Game& g, int countsOffset, int shipClass) {
  return i16At(g, countsOffset + 2 * shipClass);
}

int turnVeydransDifficulty(const Game& g) { return g.settings.Data[212]; }
int startingLevel(const Game& g) { return g.settings.Data[217]; }
// Percentage applied to resource income; it also shortens the time the two smallest classes stay
// in production.
int factor(const Game& g) {
  return turnVeydransDifficulty(g) == 3 ? 150 : turnVeydransDifficulty(g) == 4 ? 200 : 100;
}
// Turns since the Veydrans began: the first stardate plus the delay of the
// starting technology level.
std::int64_t elapsed(const Game& g) {
  // The result is zero or negative until the delay has passed. At starting level 1, stardate 35125
  // gives 25.
  const int delay = startingLevel(g) == 0 ? 200 : startingLevel(g) == 1 ? 100 : 0;
  return static_cast<std::int64_t>(g.state->Stardate) - kFirstStardate - delay;
}

// The scale is used as a divisor when ships are placed, so it must never be zero.
int mapScale(Game& g) {
  if (g.state->CurMapScale >= 1) return g.state->CurMapScale;
  logOnce(g, "Set_Nonplayer_Ship_XY_: map scale below 1 taken as 10");
  return 10;
}

}  // namespace

// Loads the tables on first use and keeps them in the Game. Callers get a reference to that one
// copy, so a maximum set to 0 or a lowered cost stays in force on later turns.
veydranTables& veydran(Game& g) {
  if (!g.veydranTables) {
    auto t = newRecord<game::veydranTables>();
    auto read = [&](std::uint32_t a, std::array<std::uint8_t, 9>& to) {
      const auto b = g.exe->bytes(a, to.size());
      std::copy(b.begin(), b.end(), to.begin());
    };
    read(kCosts, t->cost);
    read(kMaxOffensive, t->maxOff);
    read(kMaxDefensive, t->maxDef);
    g.veydranTables = std::move(t);
  }
  return *g.veydranTables;
}

void veydranInvasionStep(Game& g) {
  if (g.settings.Data[211] != 0 && g.state->Veydrans[kVeydranBar] == 0) veydranInvasionCheck(g);
}

// Runs one turn in a fixed order: income, offensive building, defensive building, then the
// decision, which therefore sees the new ships and the resources left over.
void veydranInvasionCheck(Game& g) {
  veydranTables& t = veydran(g);
  if (g.state->Stardate == kFirstStardate) t.titanBuilt = false;
  incrementVeydranResourceLevel(g);
  buildVeydranShips(g, kVeydranOffResources, kVeydranOffShips, t.maxOff);
  buildVeydranShips(g, kVeydranDefResources, kVeydranDefShips, t.maxDef);
  if (!veydransShouldAttack(g)) return;
  // Pressure starts over even when no raid can be placed; the deployment date is written only when
  // deployVeydranShips reports success.
  put16(g, kVeydranPressure, 0);
  if (deployVeydranShips(g)) put32(g, kVeydranLastDeployment, g.state->Stardate);
}

void incrementVeydranResourceLevel(Game& g) {
  const std::int64_t e = elapsed(g);
  if (e <= 0 || e % 25 != 0) return;
  // Rounds up: at 75 elapsed turns and factor 150, 3 * 150 + 99 = 549 gives 5 rather than 4.
  const std::int64_t f = (e / 25 * factor(g) + 99) / 100;
  put16(g, kVeydranOffResources, static_cast<int>(u16At(g, kVeydranOffResources) + f));
  // The second share goes to defence until that fleet is full, then to offence as well. The value
  // is read again below, so offence then keeps both shares.
  const int more = veydranDefensiveForceAtMaximum(g) ? kVeydranOffResources : kVeydranDefResources;
  put16(g, more, static_cast<int>(u16At(g, more) + f));
}

bool veydranDefensiveForceAtMaximum(Game& g) {
  const veydranTables& t = veydran(g);
  for (int i = 0; i < 9; ++i) {
    // A class with a maximum of 0 is not required for a full fleet.
    const int most = t.maxDef[static_cast<std::size_t>(i)];
    if (most > 0 && countOf(g, kVeydranDefShips, i) < most) return false;
  }
  return true;
}

// Spends a resource pool one ship at a time, each time on the lowest class that is still in
// production, affordable and below its maximum. What cannot be spent is stored for a later turn.
// The maxima passed in are arrays of the same shared tables, so changes to those tables take
// effect within the loop.
void buildVeydranShips(Game& g, int resourceOffset, int countsOffset,
                       std::array<std::uint8_t, 9>& maxima) {
  veydranTables& t = veydran(g);
  int r = u16At(g, resourceOffset);
  if (r < t.cost[0]) return;
  const std::int64_t e = elapsed(g);
  const bool hard = turnVeydransDifficulty(g) >= 3;
  for (;;) {
    int chosen = -1;
    for (int i = startingLevel(g) == 2 ? 1 : 0; i < 9 && chosen < 0; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // Class 0 drops out after 100 elapsed turns, or on the hard levels after 12500 / 150 = 83 or
      // 12500 / 200 = 62. Class 1 follows the same pattern with 199, 133 and 100.
      if (i == 0 && e > (hard ? 12500 / factor(g) : 100)) continue;
      if (i == 1 && e > (hard ? 20000 / factor(g) : 199)) continue;
      // A cost of 0 marks a class that cannot be built; without this test it would use up no
      // resources.
      if (t.cost[k] == 0 || t.cost[k] > r) continue;
      if (countOf(g, countsOffset, i) >= maxima[k]) continue;
      chosen = i;
    }
    if (chosen < 0) break;
    const auto k = static_cast<std::size_t>(chosen);
    const int n = countOf(g, countsOffset, chosen) + 1;
    put16(g, countsOffset + 2 * chosen, n);
    // The first three classes are built for the raids only so often.
    if (chosen <= 2 && n == t.maxOff[k]) t.maxOff[k] = 0;
    r -= t.cost[k];
    // The first class 4 ship on a hard level cuts each cost to 90 percent, rounded down, so 25
    // becomes 22. That ship has already been paid for at the old price, and the flag keeps the cut
    // from repeating with each further one.
    if (chosen == 4 && !t.titanBuilt && hard) {
      t.titanBuilt = true;
      for (auto& c : t.cost) c = static_cast<std::uint8_t>(c * 90 / 100);
    }
  }
  put16(g, resourceOffset, r);
}

int veydranForce(Game& g, int countsOffset) {
  const veydranTables& t = veydran(g);
  int sum = 0;
  for (int i = 0; i < 9; ++i)
    sum += static_cast<std::uint16_t>(t.cost[static_cast<std::size_t>(i)] *
                                      countOf(g, countsOffset, i));
  return sum;
}

// Decides in two stages: the offensive fleet must be worth at least a quarter of all ships and
// resources, then a draw is made against the pressure. With o = 20 a total of 80 passes and 81
// does not.
bool veydransShouldAttack(Game& g) {
  const int d = veydranForce(g, kVeydranDefShips);
  const int o = veydranForce(g, kVeydranOffShips);
  const auto all = static_cast<std::int16_t>(d + o + u16At(g, kVeydranOffResources) +
                                             u16At(g, kVeydranDefResources));
  if (all > 4 * o) return false;
  int pressure = i16At(g, kVeydranPressure);
  for (int i = 0; i < 9; ++i) {
    // A class with ships still at home raises the pressure, by one a turn however many classes
    // qualify. The new value is stored, so the chance grows from turn to turn.
    if (countOf(g, kVeydranShipsOut, i) < countOf(g, kVeydranOffShips, i)) {
      put16(g, kVeydranPressure, ++pressure);
      break;
    }
  }
  if (pressure <= 0) return false;
  // The draw less 1 lies in 0..99, so a pressure of 1 succeeds on two values in a hundred and 99
  // always does.
  return static_cast<int>(g.state->Random.Random(100)) - 1 <= pressure;
}

bool deployVeydranShips(Game& g) {
  State& s = *g.state;
  const int victim = getVeydranVictim(g);
  // Without a victim or an inhabited star of it there is nowhere to raid:
  // nothing is placed this turn.
  if (victim < 0) return false;
  const int target = getVeydranRaidStar(g, victim);
  if (target < 0) return false;
  save::Design design{};
  int first = -1;
  // Sends at most six raiders, the highest class with a ship at home first. The first is scattered
  // near the target and the others start at its position.
  for (int k = 0; k < 6; ++k) {
    int n = 8;
    while (n >= 0 && countOf(g, kVeydranOffShips, n) <= countOf(g, kVeydranShipsOut, n)) --n;
    if (n < 0) return true;
    loadVeydranShipDesign(g, design, n);
    int ship;
    if (k == 0) {
      ship = first = setNonplayerShipXY(g, target, kVeydranOwner, &design, true);
      if (ship < 0) return false;
    } else {
      const Ship& lead = s.Ships[static_cast<std::size_t>(first)];
      ship = createNonplayerShip(g, kVeydranOwner, &design, lead.X, lead.Y);
      // Losing only a later slot still counts as a deployment, since the first raider is already
      // placed.
      if (ship < 0) return true;
    }
    // Counting the ship as out before the next pass keeps it from being picked again.
    put16(g, kVeydranShipsOut + 2 * n, countOf(g, kVeydranShipsOut, n) + 1);
    const std::int16_t alone[] = {static_cast<std::int16_t>(ship), -1};
    const shipMoveInfo move = shipsTryToMoveTo(g, alone, target);
    // A ship that cannot move stays where it was placed and still counts as out, but gets none of
    // the settings below.
    if (move.canMove == 0) continue;
    makeShipsMoveTo(g, alone, target, move);
    Ship& sh = s.Ships[static_cast<std::size_t>(ship)];
    sh.Status = 1;
    sh.Location = static_cast<std::int16_t>(target + 500);
    sh.CrewLevel = 2;
    sh.Experience = static_cast<std::int16_t>(g.exe->i16(kRaiderExperience) + 1);
  }
  return true;
}

// Picks an empire at random, weighted by the square of its adjusted population less the smallest
// population. The smallest empire itself is left out, so with fewer than two empires remaining the
// result is -1. Unadjusted populations of 10, 20 and 30 give the last two weights of 100 and 400.
int getVeydranVictim(Game& g) {
  State& s = *g.state;
  struct candidate {
    int player;
    int population;
    int weight;
  };
  std::vector<candidate> list;
  for (int p = 0; p < std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); ++p) {
    const Player& pl = s.Players[static_cast<std::size_t>(p)];
    if (pl.Eliminated != 0) continue;
    int w = pl.Population;
    // Difficulty changes the weight only for this objective; level 2 leaves it as it is.
    if (pl.Objective == 100) {
      switch (turnVeydransDifficulty(g)) {
        case 0:
          w /= 10;
          break;
        case 1:
          w /= 5;
          break;
        case 3:
          w += w / 2;
          break;
        case 4:
          w *= 3;
          break;
        default:
          break;
      }
    }
    if (pl.Picks[26] == 1) w /= 3;
    list.push_back({p, pl.Population, w});
  }
  if (list.empty()) return -1;
  const auto smallest = std::ranges::min_element(
      list, [](const candidate& a, const candidate& b) { return a.population < b.population; });
  // Copied before the erase, which invalidates the iterator.
  const int m = smallest->population;
  list.erase(smallest);
  if (list.empty()) return -1;
  std::vector<std::uint16_t> weights;
  for (const candidate& c : list)
    weights.push_back(static_cast<std::uint16_t>((c.weight - m) * (c.weight - m)));
  return list[static_cast<std::size_t>(getWeightedChoice(s.Random, weights))].player;
}

// Lists stars where the player has a colony that is not an outpost; -1 accepts any owner. The list
// is then shuffled, so the call advances the random sequence when there are two stars or more.
std::vector<int> buildListOfStarsByPlayer(Game& g, int player) {
  State& s = *g.state;
  std::vector<int> list;
  for (int i = 0; i < std::clamp<int>(s.NumStars, 0, kMaxStars); ++i) {
    bool holds = false;
    for (std::int16_t p : s.Stars[static_cast<std::size_t>(i)].Planets) {
      if (p < 0) continue;
      const int c = s.planet(p).Colony;
      if (c < 0) continue;
      const Colony& col = s.colony(c);
      const bool owner = player == -1 ? col.Owner != -1 : col.Owner == player;
      holds = holds || (owner && col.IsOutpost == 0);
    }
    if (holds) list.push_back(i);
  }
  const auto n = static_cast<std::uint32_t>(list.size());
  for (std::uint32_t k = 0; k < n / 2; ++k) {
    const std::uint32_t a = s.Random.Random(n), b = s.Random.Random(n);
    // The draws start at 1, hence the - 1 on both indexes.
    if (a != b) std::swap(list[a - 1], list[b - 1]);
  }
  return list;
}

// Keeps the k-th star with chance 1/k, which makes all equally likely: of three stars, the first
// survives with 1 * 1/2 * 2/3 = 1/3. It makes one draw per star, and an empty list gives -1.
int getVeydranRaidStar(Game& g, int player) {
  const std::vector<int> list = buildListOfStarsByPlayer(g, player);
  int target = -1;
  for (std::size_t k = 1; k <= list.size(); ++k) {
    if (g.state->Random.Random(static_cast<std::uint32_t>(k)) == 1) target = list[k - 1];
  }
  return target;
}

void loadVeydranShipDesign(Game& g, save::Design& design, int shipClass) {
  // A class outside 0..4 leaves the caller's design untouched.
  if (shipClass < 0 || shipClass > 4) return;
  const auto k = static_cast<std::size_t>(shipClass);
  const classDesign& c = classDesigns()[k];
  design = save::Design{};
  const auto name = g.exe->bytes(kClassNames[k].address, kClassNames[k].size);
  std::copy_n(name.begin(), std::min(name.size(), design.Name.size()), design.Name.begin());
  for (std::size_t i = 0; i < c.weapons.size(); ++i) {
    const weapon& w = c.weapons[i];
    design.Weapons[i] = {w.weapon, w.count, w.count, w.arc, w.mods, w.ammo};
  }
  auto setSpecial = [&](int n) {
    // One bit per special, eight to a byte: 26 sets bit 2 of byte 3.
    design.Specials[static_cast<std::size_t>(n / 8)] |= static_cast<std::uint8_t>(1u << (n % 8));
  };
  for (int n : c.specials) setSpecial(n);
  const int d = turnVeydransDifficulty(g);
  if (d >= 0 && d <= 4 && c.extraByDifficulty[static_cast<std::size_t>(d)] >= 0)
    setSpecial(c.extraByDifficulty[static_cast<std::size_t>(d)]);
  design.Size = static_cast<std::uint8_t>(shipClass);
  design.Type = 0;
  design.Shield = 0;
  design.Drive = 5;
  design.FTLSpeed = 1;
  design.Computer = 5;
  design.Armor = 6;
  design.Picture = static_cast<std::uint8_t>(shipClass);
  design.Builder = kVeydranOwner;
  design.Cost = 500;
  // The 5 here selects the same drive record as design.Drive above; the two must change together.
  design.CombatSpeed = g.exe->u8(
      kDriveSpeeds + static_cast<std::uint32_t>(kTurnVeydransDriveRecord * 5 + shipClass));
  design.BuildDate = 0;
}

int createNonplayerShip(Game& g, int owner, const save::Design* design, int x, int y) {
  State& s = *g.state;
  int slot = -1;
  for (int i = 0; i < kMaxShips && slot < 0; ++i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    // Free slots are recognised by owner 8, whatever owner is passed in: either the ship there has
    // status 5 or the record lies beyond NumShips.
    if (sh.Owner == kVeydranOwner && (sh.Status == 5 || i >= s.NumShips)) slot = i;
  }
  if (slot < 0) return -1;
  // Grows the count to cover the slot: slot 12 with 10 ships gives 13.
  s.NumShips = static_cast<std::int16_t>(std::max<int>(s.NumShips, slot + 1));
  Ship& sh = s.Ships[static_cast<std::size_t>(slot)];
  sh = Ship{};
  if (design) sh.Design = *design;
  sh.Status = 0;
  sh.Owner = static_cast<std::int8_t>(owner);
  sh.Design.Builder = static_cast<std::uint8_t>(owner);
  sh.Location = -1;
  // Star NumStars, one past the last, stands for Veydres.
  for (int j = 0; j <= std::min<int>(s.NumStars, kMaxStars - 1); ++j) {
    const Star& st = s.Stars[static_cast<std::size_t>(j)];
    if (st.X == x && st.Y == y) {
      sh.Location = static_cast<std::int16_t>(j);
      break;
    }
  }
  sh.Officer = -1;
  sh.X = static_cast<std::int16_t>(x);
  sh.Y = static_cast<std::int16_t>(y);
  sh.Design.BuildDate = static_cast<std::uint16_t>(s.Stardate);
  return slot;
}

// Works in map coordinates scaled by 10 / scale and converts back at the end. The ship is moved
// along each axis by one full step of c plus up to five random ones.
int setNonplayerShipXY(Game& g, int star, int owner, const save::Design* design, bool scatter) {
  State& s = *g.state;
  const int scale = mapScale(g);
  const int c = 300 / scale;
  // Drawn even when no scatter is wanted, so both cases use up this draw. It gives 2 to 6 steps.
  const int steps = static_cast<int>(s.Random.Random(5)) + 1;
  const Star& st = s.star(star);
  if (!scatter) return createNonplayerShip(g, owner, design, st.X, st.Y);
  const int h = st.X * 10 / scale, l = st.Y * 10 / scale, m = c * steps;
  // Picks a side where the longest possible offset m still fits, drawing only when both do, and 0
  // when neither does. With m = 90 and an edge of 515, 450 gives -1, 60 gives 1 and 300 is drawn.
  auto direction = [&](int at, int edge) {
    if (at + m > edge) return at - m > 31 ? -1 : 0;
    if (at - m >= 32) return s.Random.Random(2) == 1 ? -1 : 1;
    return 1;
  };
  const int dx = direction(h, 515);
  const int dy = direction(l, 409);
  int ox = c * dx, oy = c * dy;
  for (int k = 1; k < steps; ++k) {
    // Both draws are made even if an axis has direction 0, so the number of draws depends on steps
    // alone.
    const int a = static_cast<int>(s.Random.Random(static_cast<std::uint32_t>(c)));
    const int b = static_cast<int>(s.Random.Random(static_cast<std::uint32_t>(c)));
    ox += dx * a;
    oy += dy * b;
  }
  // The lower limit is applied first, so the upper one wins if they conflict.
  int x = std::max(h + ox, g.mapMarginX / 2 + 22);
  x = std::min(x, s.MapMaxX * 10 / scale - g.mapMarginX / 2);
  int y = std::max(l + oy, g.mapMarginY / 2 + 22);
  y = std::min(y, s.MapMaxY * 10 / scale - g.mapMarginY);
  return createNonplayerShip(g, owner, design, x * scale / 10, y * scale / 10);
}

}  // namespace starmantle::game
