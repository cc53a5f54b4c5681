/*
 * Makes a save file with four battles by editing an existing one. The star, planet, colony, player
 * and ship blocks are decoded into arrays, changed there, and the touched ranges are written back
 * over a copy of the original bytes. The ship helpers depend on order: warship or a plain copy
 * places a ship at its star, and arriving then turns that place into a journey.
 */
#include "testkit/colony_battles.h"

#include <array>
#include <cstdlib>

#include "save/file.h"
#include "save/records.h"
#include "testkit/game_in_progress.h"
#include "testkit/save_records.h"
#include "testkit/save_writer.h"

namespace starmantle::testkit {

Bytes colonyBattles(bool fleetBombs) {
  const Bytes base = gameInProgress();
  const auto file = save::File::Parse(base);
  // Tests cannot go on without the base game, so a failed parse ends the program.
  if (!file) std::abort();
  auto stars = decodedBlock<std::array<save::Star, 72>>(*file, "star");
  auto planets = decodedBlock<std::array<save::Planet, 360>>(*file, "planet");
  auto colonies = decodedBlock<std::array<save::Colony, 250>>(*file, "colony");
  auto players = decodedBlock<std::array<save::Player, 8>>(*file, "player");
  auto ships = decodedBlock<std::array<save::Ship, 500>>(*file, "ship");
  std::array<std::uint8_t, 66> veydrans{};

  // No surrender of empire 3; empires 1 and 3 at war; no mind control.
  players[3].SurrenderTo = -1;
  players[1].TreatyStatus[3] = 4;
  players[3].TreatyStatus[1] = 4;
  for (auto& p : players) p.Picks[25] = 0;
  // Rich enough to keep the fleets below.
  for (const std::size_t p : {1, 2}) players[p].BC = 20000;
  for (const int i : {6, kEelShips[0], kEelShips[1]}) ships[static_cast<std::size_t>(i)].Status = 5;

  const auto warship = [&](std::size_t i, int owner, int star, int size) {
    save::Ship& sh = ships[i];
    // Copies the whole assault ship, weapons and all, so the lines below set just what differs.
    sh = ships[kAssaultShip];
    sh.Owner = static_cast<std::int8_t>(owner);
    sh.Location = static_cast<std::int16_t>(star);
    sh.Status = 0;
    sh.X = stars[static_cast<std::size_t>(star)].X;
    sh.Y = stars[static_cast<std::size_t>(star)].Y;
    sh.Design.Size = static_cast<std::uint8_t>(size);
    sh.Officer = -1;
    sh.StructureDamage = 0;
  };
  // Arriving this turn, so that no fleet order sends it elsewhere first.
  const auto arriving = [&](std::size_t i) {
    save::Ship& sh = ships[i];
    sh.Status = 1;
    // A ship under way stores 500 plus its target star, so one bound for star 6 has 506. This
    // reads the star already in Location, so it must run once per ship and after the ship has been
    // placed.
    sh.Location = static_cast<std::int16_t>(500 + sh.Location);
    sh.Speed = -1;
    sh.ETA = 2;
  };

  // Star 6: an invasion.
  save::Colony& invaded = colonies[kInvadedColony];
  // Starts from colony 1 so that fields not set below hold plausible values.
  invaded = colonies[1];
  invaded.Owner = 2;
  invaded.Planet = 12;
  invaded.PopCount = 3;
  invaded.Marines = 0;
  invaded.Armor = 0;
  invaded.Buildings = {};
  invaded.Queue.fill(-1);
  // The three entries filled here must agree with PopCount above.
  for (std::size_t k = 0; k < 3; ++k) {
    invaded.Colonists[k] = {};
    invaded.Colonists[k].SetRaceSlot(2);
    invaded.Colonists[k].SetAllegiance(2);
    invaded.Colonists[k].SetInPlace(true);
  }
  // Colony and planet refer to each other, so both sides of the link are set.
  planets[12].Colony = kInvadedColony;
  // Bit 2 stands for empire 2; the other owners' bits are kept.
  stars[kInvasionStar].ColonyOwners |= 1 << 2;
  warship(13, 1, kInvasionStar, 3);
  warship(14, 1, kInvasionStar, 3);
  for (const int i : kInvasionTransports) {
    save::Ship& t = ships[static_cast<std::size_t>(i)];
    t = ships[kTransportShip];
    t.Location = kInvasionStar;
    t.X = stars[kInvasionStar].X;
    t.Y = stars[kInvasionStar].Y;
  }
  // Ships 13 and 14 are the warships and 15 to 17 the transports.
  for (std::size_t i = 13; i <= 17; ++i) arriving(i);

  // Star 7: an armed colony.
  save::Colony& armed = colonies[kArmedColony];
  for (const int b : {26, 27, 42}) armed.Buildings[static_cast<std::size_t>(b)] = 1;
  for (std::size_t i = 18; i < 24; ++i) {
    warship(i, 1, kArmedStar, 5);
    arriving(i);
    // Both the number mounted and the number in working order become 10.
    ships[i].Design.Weapons[0].Count = ships[i].Design.Weapons[0].Working = 10;
    if (fleetBombs) {
      // Two bombs, firing forward, for the bombardment that follows the win.
      save::WeaponSlot& bombs = ships[i].Design.Weapons[1];
      bombs.Weapon = 36;
      bombs.Count = bombs.Working = 2;
      bombs.Arc = 1;
    }
  }

  // Star 5: the monster, with a drive, and empire 2's fleet.
  ships[kMonsterShip].Design.Drive = 1;
  for (std::size_t i = 24; i < 27; ++i) warship(i, 2, kMonsterStar, 5), arriving(i);

  // Star 2: a Veydran raid.
  for (const int i : kRaiders) {
    warship(static_cast<std::size_t>(i), 8, 2, kRaiderSize);
    ships[static_cast<std::size_t>(i)].AIMission = 0;
  }
  // The counts lie two bytes apart by hull size, so size 2 lands on bytes 46 and 28.
  veydrans[42 + 2 * kRaiderSize] = kRaidersOut;
  veydrans[24 + 2 * kRaiderSize] = kRaidersHome;

  SaveBuilder b;
  // The original bytes go in first; the calls after it overwrite parts of them.
  b.mutableBytes() = base;
  b.block("veydrans", veydrans, 0);
  // The counts are one more than the highest index used: 9 colonies and 29 ships.
  b.u16("NUM_COLONIES", kInvadedColony + 1);
  b.u16("NUM_SHIPS", kRaiders[1] + 1);
  b.description("Fakegame beaten colonies");
  for (std::size_t i = 0; i < 8; ++i) b.record("star", i, stars[i]);
  b.record("planet", 12, planets[12]);
  for (std::size_t i = 0; i <= kInvadedColony; ++i) b.record("colony", i, colonies[i]);
  for (std::size_t i = 0; i < 4; ++i) b.record("player", i, players[i]);
  // Writes ships 0 to 28. A change to a ship with a higher index would not reach the file unless
  // this range and NUM_SHIPS grow with it.
  for (std::size_t i = 0; i <= static_cast<std::size_t>(kRaiders[1]); ++i)
    b.record("ship", i, ships[i]);
  return b.bytes();
}

}  // namespace starmantle::testkit
