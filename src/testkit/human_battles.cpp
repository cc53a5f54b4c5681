/*
 * Builds a saved game with two battles ready to be fought, by editing the generated home-fleet
 * save. The base save is parsed and its record blocks decoded into arrays; ships, treaties and the
 * optional extras are changed there. The touched records are then written back over a copy of the
 * base bytes, so everything else stays as generated.
 */
#include "testkit/human_battles.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include "save/file.h"
#include "save/records.h"
#include "testkit/game_save_writer.h"
#include "testkit/save_records.h"
#include "testkit/save_writer.h"

namespace starmantle::testkit {

Bytes humanBattles(const HumanBattleOptions& opt) {
  GameSaveOptions o;
  o.colonistsInPlace = true;
  o.bodyTypes = true;
  o.homeSystem = true;
  o.homeFleet = true;
  o.humanIgnoring = kIgnoreAll;
  const Bytes base = gameSave(o);
  const auto file = save::File::Parse(base);
  // A base save that doesn't parse means the generator itself is broken, so there is nothing to
  // recover.
  if (!file) std::abort();
  auto stars = decodedBlock<std::array<save::Star, 72>>(*file, "star");
  auto players = decodedBlock<std::array<save::Player, 8>>(*file, "player");
  auto ships = decodedBlock<std::array<save::Ship, 500>>(*file, "ship");
  auto colonies = decodedBlock<std::array<save::Colony, 250>>(*file, "colony");
  auto leaders = decodedBlock<std::array<save::Leader, 67>>(*file, "leaders");
  save::Settings settings = file->Settings();
  settings.Data[216] = 0;  // tactical combat

  // At war, as a human and a computer empire are: status 5 both ways.
  players[0].TreatyStatus[1] = 5;
  players[1].TreatyStatus[0] = 5;

  // A ship's position is held twice, as a star index and as coordinates, so both are set together,
  // with status 0.
  const auto moveTo = [&](save::Ship& sh, int star) {
    sh.Location = static_cast<std::int16_t>(star);
    sh.Status = 0;
    sh.X = stars[static_cast<std::size_t>(star)].X;
    sh.Y = stars[static_cast<std::size_t>(star)].Y;
  };
  // Every ship of the human but its colony ship goes to star 1.
  for (std::size_t i = 0; i < 14; ++i) {
    if (ships[i].Owner == 0 && i != kHumanColonyShip) moveTo(ships[i], kHumanBattleStar);
  }
  // Empire 1's two ships, armed with missiles, wait at the human's home.
  for (const int i : kComputerFleet) {
    save::Ship& sh = ships[static_cast<std::size_t>(i)];
    moveTo(sh, kComputerBattleStar);
    sh.Design.Type = 0;
    sh.Design.Size = 2;
    sh.Design.Weapons[0].Weapon = 10;
    sh.Design.Weapons[0].Count = 4;
    sh.Design.Weapons[0].Working = 4;
  }

  if (opt.homeDefences) {
    colonies[0].Buildings[40] = 1;
    colonies[0].Buildings[26] = 1;
    // Bit 0 stands for empire 0, the human; OR keeps the bits of other owners.
    stars[kComputerBattleStar].ArtemisNet |= 1;
  }
  // Specials are a bit set, eight to a byte: special 34 is bit 2 of byte 4, and special 24 is bit
  // 0 of byte 3.
  const auto fit = [](save::Ship& sh, int special) {
    sh.Design.Specials[static_cast<std::size_t>(special / 8)] |=
        static_cast<std::uint8_t>(1 << special % 8);
  };
  if (opt.fleetSpecials) {
    fit(ships[2], 3);
    fit(ships[2], 34);
    fit(ships[3], 24);
    fit(ships[3], 34);
  }
  // The posting is recorded on both sides, the leader's location naming the ship and the ship's
  // officer naming the leader; changing only one would leave the save inconsistent.
  if (opt.fleetOfficer) {
    save::Leader& l = leaders[kFleetOfficer];
    l.Type = 0;
    l.Owner = 1;
    l.Status = 1;
    l.Location = kComputerFleet[0];
    l.ETA = 0;
    ships[static_cast<std::size_t>(kComputerFleet[0])].Officer = kFleetOfficer;
    players[1].AppStatus[179] = 3;
  }

  // Only the records listed here reach the result. An edit above to any other player, ship,
  // colony, star or leader needs its own line, or it is lost. Records whose option is off are
  // written back with their values unchanged.
  SaveBuilder b;
  b.mutableBytes() = base;
  b.settings(settings);
  b.description("Fakegame battles");
  for (std::size_t i = 0; i < 2; ++i) b.record("player", i, players[i]);
  for (std::size_t i = 0; i < 14; ++i) b.record("ship", i, ships[i]);
  b.record("colony", 0, colonies[0]);
  b.record("star", kComputerBattleStar, stars[kComputerBattleStar]);
  b.record("leaders", kFleetOfficer, leaders[kFleetOfficer]);
  return b.bytes();
}

}  // namespace starmantle::testkit
