/*
 * Starts from a small generated save and fills the state's arrays by copying one model record of
 * each kind and setting what differs by index arithmetic. Planets come before colonies, and stars
 * before the ships that take their positions. For a variant other than 0, vary() then redraws
 * parts of that layout from a seeded generator. The star owners and per-star colony figures are
 * computed last, from the final state.
 */
#include "testkit/game/busy_galaxy.h"

#include <random>

#include "base/log.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/turn/tech.h"
#include "testkit/game_save_writer.h"

namespace starmantle::testkit {
namespace {

using game::State;

constexpr int kEmpires = 8;
constexpr int kStars = 72;
constexpr int kColonies = 250;
constexpr int kShips = 500;

// Casts without a range check, so the bounds of each draw have to fit the target field.
template <class T>
T narrow(int v) {
  return static_cast<T>(v);
}

// The regular layout's variations, drawn from a generator of the test's own
// (never the game's random source).
void vary(State& s, std::uint32_t variant) {
  // Every draw comes from this one sequence. Adding, removing or reordering a pick shifts all
  // later ones and so changes every variant.
  std::mt19937 rng(variant);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int i = 0; i < kStars; ++i) {
    save::Star& st = s.Stars[static_cast<std::size_t>(i)];
    st.X = narrow<std::int16_t>(pick(10, 990));
    st.Y = narrow<std::int16_t>(pick(10, 740));
    st.Stargate = pick(0, 5) == 0 ? narrow<std::uint8_t>(pick(0, 255)) : 0;
    st.Jumpgate = pick(0, 5) == 0 ? narrow<std::uint8_t>(pick(0, 255)) : 0;
    // A single bit at most, while the two gates above may have any bits set.
    st.WarpInterdictor = pick(0, 8) == 0 ? narrow<std::uint8_t>(1 << pick(0, 7)) : 0;
    st.WormholeTo = -1;
    st.Special = pick(0, 20) == 0 ? 9 : 0;
    st.Visited = narrow<std::uint8_t>(pick(0, 255));
    st.InNebula = pick(0, 6) == 0 ? 1 : 0;
    if (pick(0, 15) == 0) st.SpectralClass = 6;
    for (auto& b : st.BlackHoleBlocked)
      b = pick(0, 6) == 0 ? narrow<std::uint8_t>(pick(0, 255)) : 0;
  }
  // Links both ends of up to three pairs; equal draws are skipped, so there may be fewer.
  for (int k = 0; k < 3; ++k) {
    const int a = pick(0, kStars - 1);
    const int b = pick(0, kStars - 1);
    if (a == b) continue;
    s.Stars[static_cast<std::size_t>(a)].WormholeTo = narrow<std::int8_t>(b);
    s.Stars[static_cast<std::size_t>(b)].WormholeTo = narrow<std::int8_t>(a);
  }
  for (int p = 0; p < kEmpires; ++p) {
    save::Player& pl = s.Players[static_cast<std::size_t>(p)];
    pl.FuelRange = narrow<std::uint8_t>(pick(2, 12));
    // Speed 0 for one empire in ten, otherwise 1 to 6.
    pl.FTLSpeed = narrow<std::uint8_t>(pick(0, 9) == 0 ? 0 : pick(1, 6));
    pl.Objective = p == 0 ? 100 : narrow<std::uint8_t>(pick(0, 5));
    // Each direction is drawn on its own, so two empires may hold different treaties with each
    // other.
    for (int q = 0; q < kEmpires; ++q)
      pl.TreatyStatus[static_cast<std::size_t>(q)] = p == q ? 0 : narrow<std::uint8_t>(pick(0, 6));
    for (int app : {99, 170}) pl.AppStatus[static_cast<std::size_t>(app)] = pick(0, 8) == 0 ? 3 : 0;
  }
  for (int c = 0; c < kColonies; ++c) {
    save::Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    // Only the owner changes. The colonists keep the race slot and allegiance of the empire that
    // had the colony, which gives mixed colonies.
    if (pick(0, 5) == 0) col.Owner = narrow<std::int8_t>(pick(0, kEmpires - 1));
  }
  for (int i = 0; i < kShips; ++i) {
    save::Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    const int star = pick(0, kStars - 1);
    const save::Star& at = s.Stars[static_cast<std::size_t>(star)];
    // 13 ships in 15 go to the empires, the rest to owners 8 and 9, outside the empires' range.
    sh.Owner = narrow<std::int8_t>(pick(0, 14) < 13 ? pick(0, kEmpires - 1) : pick(8, 9));
    sh.Design.Type = pick(0, 4) == 0 ? narrow<std::uint8_t>(pick(1, 3)) : 0;
    sh.Design.Shield = narrow<std::uint8_t>(pick(0, 5));
    sh.Design.Specials[1] = pick(0, 4) == 0 ? 0x08 : 0;
    for (auto& w : sh.Design.Weapons) {
      // Cleared first, so that the two slots in three skipped below are empty instead of keeping
      // the model ship's weapon.
      w = {};
      if (pick(0, 2) != 0) continue;
      w.Weapon = narrow<std::int16_t>(pick(0, 40));
      w.Count = w.Working = narrow<std::uint8_t>(pick(0, 4));
      w.Mods = narrow<std::uint16_t>(pick(0, 3) == 0 ? pick(0, 0x7FFF) : 0);
      w.Ammo = narrow<std::uint8_t>(pick(0, 3));
    }
    sh.Location = narrow<std::int16_t>(star);
    // The stars have moved since the layout was made, so the position has to be taken again.
    sh.X = at.X;
    sh.Y = at.Y;
    sh.Status = 0;
    sh.StructureDamage = narrow<std::int16_t>(pick(0, 3));
    // Of six equal cases two put the ship in flight, one gives it status 2 and three leave it at
    // its star. In flight the location is 500 plus the destination, so 512 means bound for star
    // 12; status 2 uses 1000 in the same way.
    switch (pick(0, 5)) {
      case 0:
      case 1:
        sh.Status = 1;
        sh.Location = narrow<std::int16_t>(500 + pick(0, kStars - 1));
        sh.X = narrow<std::int16_t>(at.X + pick(-40, 40));
        sh.Speed = narrow<std::int8_t>(pick(1, 4));
        sh.ETA = narrow<std::uint8_t>(pick(1, 12));
        break;
      case 2:
        sh.Status = 2;
        sh.Location = narrow<std::int16_t>(1000 + pick(0, kStars - 1));
        break;
      default:
        break;
    }
  }
}

}  // namespace

std::unique_ptr<RulesGame> busyGalaxy(std::uint32_t variant) {
  GameSaveOptions o;
  o.stars = kStars;
  o.colonistsInPlace = true;
  o.bodyTypes = true;
  // The fake executable's notes of what it reads are not the caller's.
  base::setLogWriter([](std::string_view) {});
  auto rg = std::make_unique<RulesGame>(gameSave(o), 0);
  base::setLogWriter(nullptr);
  // The caller gets the failed game back, with its error() to read; the state must not be touched
  // then.
  if (!rg->ok()) return rg;
  game::Game& g = rg->game();
  State& s = *g.state;
  // The settings byte and NumPlayers hold the same count and have to agree.
  g.settings.Data[213] = kEmpires;
  s.NumPlayers = kEmpires;
  for (int p = 2; p < kEmpires; ++p) {
    save::Player& pl = s.Players[static_cast<std::size_t>(p)];
    pl = s.Players[1];
    pl.Race = pl.Color = static_cast<std::uint8_t>(p);
  }
  for (int p = 0; p < kEmpires; ++p) {
    save::Player& pl = s.Players[static_cast<std::size_t>(p)];
    // Planet p carries colony p, and for p below 8 that colony belongs to empire c % 8 = p, so
    // each home is its empire's own.
    pl.HomePlanet = static_cast<std::int16_t>(p);
    pl.FuelRange = 6;
    pl.FTLSpeed = 2;
    for (int q = 0; q < kEmpires; ++q) pl.Contact[static_cast<std::size_t>(q)] = p != q ? 1 : 0;
  }

  // Five planets a star; colonies on the first 250, empire c % 8 each.
  s.PlanetCount = kStars * 5;
  // Planet 7 is star 1's orbit 2. Colonies use the index of their planet, so they fill stars 0 to
  // 49 and leave planets 250 to 359 empty.
  for (int p = 0; p < kStars * 5; ++p) {
    save::Planet& pl = s.Planets[static_cast<std::size_t>(p)];
    pl = s.Planets[0];
    pl.Star = static_cast<std::uint8_t>(p / 5);
    pl.Orbit = static_cast<std::uint8_t>(p % 5);
    pl.Type = static_cast<std::uint8_t>(p % 7 == 6 ? 2 : 3);
    pl.Colony = static_cast<std::int16_t>(p < kColonies ? p : -1);
    s.Stars[static_cast<std::size_t>(p / 5)].Planets[static_cast<std::size_t>(p % 5)] =
        static_cast<std::int16_t>(p);
  }
  s.NumColonies = kColonies;
  for (int c = 0; c < kColonies; ++c) {
    save::Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    col = s.Colonies[0];
    const int owner = c % kEmpires;
    col.Owner = static_cast<std::int8_t>(owner);
    col.Planet = static_cast<std::int16_t>(c);
    col.PopCount = 42;
    // 42 colonists over three jobs make 14 of each.
    for (int k = 0; k < 42; ++k) {
      save::Colonist& w = col.Colonists[static_cast<std::size_t>(k)];
      w = {};
      w.SetRaceSlot(owner);
      w.SetAllegiance(owner);
      w.SetJob(k % 3);
      w.SetInPlace(true);
    }
    col.Queue.fill(-1);
    col.Queue[0] = static_cast<std::int16_t>(c % 3 == 0 ? -2 : 2);
  }

  s.NumShips = kShips;
  for (int i = 0; i < kShips; ++i) {
    save::Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    // Ship 0 copies ship 1 before ship 1 is changed; later ships copy the changed one. That works
    // because 1 % 3 is not 0: were ship 1 put in flight, every later ship would inherit its
    // status.
    sh = s.Ships[1];
    const int star = i % kStars;
    // 72 is a multiple of 8, so ships sharing a star share an owner: ships 10, 82 and 154 are all
    // empire 2's at star 10.
    sh.Owner = static_cast<std::int8_t>(i % kEmpires);
    sh.Design.Size = static_cast<std::uint8_t>(i % 6);
    sh.Location = static_cast<std::int16_t>(star);
    sh.X = s.Stars[static_cast<std::size_t>(star)].X;
    sh.Y = s.Stars[static_cast<std::size_t>(star)].Y;
    sh.Officer = -1;
    if (i % 3 == 0) {
      sh.Status = 1;
      // Ship 69, at star 69, is bound for star 76 % 72 = 4 and gets location 504.
      sh.Location = static_cast<std::int16_t>(500 + (star + 7) % kStars);
      sh.Speed = 2;
      sh.ETA = 3;
    }
  }
  if (variant != 0) vary(s, variant);
  // Has to follow vary(), which may have given colonies to other empires.
  s.updateStarOwners();
  for (int st = 0; st < kStars; ++st) game::computeStarColonyStuff(s, st);
  return rg;
}

}  // namespace starmantle::testkit
