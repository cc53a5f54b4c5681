/*
 * Decodes the blocks of the game in progress into typed arrays, edits those copies and lays the
 * changed records over the same bytes. Whatever is not written again keeps its value from the base
 * save. An edit therefore counts only if its record is among those written at the end, and a
 * record added past the old end also needs its count raised.
 */
#include "testkit/computer_battles.h"

#include <array>
#include <cstdlib>

#include "save/file.h"
#include "save/records.h"
#include "testkit/game_in_progress.h"
#include "testkit/save_records.h"
#include "testkit/save_writer.h"

namespace starmantle::testkit {

Bytes computerBattles() {
  const Bytes base = gameInProgress();
  const auto file = save::File::Parse(base);
  if (!file) std::abort();
  auto stars = decodedBlock<std::array<save::Star, 72>>(*file, "star");
  auto planets = decodedBlock<std::array<save::Planet, 360>>(*file, "planet");
  auto colonies = decodedBlock<std::array<save::Colony, 250>>(*file, "colony");
  auto players = decodedBlock<std::array<save::Player, 8>>(*file, "player");
  auto ships = decodedBlock<std::array<save::Ship, 500>>(*file, "ship");
  save::Settings settings = file->Settings();
  // Has to agree with NUM_PLAYERS below: empires 0 to 4 make 5.
  settings.Data[213] = 5;

  ships[0].Design.Type = 3;
  ships[1].Design.Type = 3;
  for (const int i : kSpareShips) ships[static_cast<std::size_t>(i)].Status = 5;

  save::Ship& fixed = ships[kFixedMonster];
  // Ship 2 is a damaged warship with a mission, so the copy's damage and mission are cleared
  // below.
  fixed = ships[2];
  fixed.Owner = 11;
  fixed.Location = kMonsterColonyStar;
  fixed.Status = 0;
  fixed.X = stars[kMonsterColonyStar].X;
  fixed.Y = stars[kMonsterColonyStar].Y;
  setText(fixed.Design.Name, "Guardian Moon");
  fixed.Design.FTLSpeed = 0;
  fixed.Design.Weapons[0] = ships[4].Design.Weapons[0];
  fixed.StructureDamage = 0;
  fixed.ShieldDamage = 0;
  fixed.AIMission = 0;

  // Nine bytes an event, so slot 25 starts at byte 225 of event_data.
  const std::array<std::uint8_t, 9> anomaly = {0xFF, 2, 0, kAnomalyStar, 0, 0, 0, 0, 0};
  stars[kSpecialStar].Special = 2;

  save::Player& outposts = players[kOutpostEmpire];
  // Empire 3 is surrendering and owns a home planet and money. The copy would carry all that
  // along, hence the resets.
  outposts = players[3];
  setText(outposts.RaceName, "Marrow");
  setText(outposts.EmperorName, "Edda");
  outposts.Race = kOutpostEmpire;
  outposts.Color = kOutpostEmpire;
  outposts.HomePlanet = -1;
  outposts.SurrenderTo = -1;
  outposts.BC = 0;
  outposts.Contact.fill(0);
  outposts.TreatyStatus.fill(0);
  outposts.TradeTreaty.fill(0);
  outposts.OfficerForHire = -1;
  outposts.NetID = -1;
  // Contact is held on both sides; the fill above cleared only the new empire's.
  for (std::size_t p = 0; p < 4; ++p) players[p].Contact[kOutpostEmpire] = 0;
  save::Colony& outpost = colonies[kOutpostColony];
  outpost = colonies[1];
  outpost.Owner = kOutpostEmpire;
  outpost.Planet = 7;
  outpost.IsOutpost = 1;
  outpost.PopCount = 0;
  outpost.Colonists = {};
  outpost.Buildings = {};
  planets[7].Colony = kOutpostColony;
  // Adds a bit and keeps empire 1's: 0b00010 becomes 0b10010.
  stars[3].ColonyOwners |= 1 << kOutpostEmpire;

  SaveBuilder b;
  b.mutableBytes() = base;
  b.block("event_data", anomaly, 9 * 25);
  b.settings(settings);
  // Each count is the highest index used plus one: 5 players, 9 colonies, 17 ships.
  b.u16("NUM_PLAYERS", kOutpostEmpire + 1);
  b.u16("NUM_COLONIES", kOutpostColony + 1);
  b.u16("NUM_SHIPS", kFixedMonster + 1);
  b.description("Fakegame battles of the computer players");
  for (const std::size_t i : {std::size_t{1}, std::size_t{3}}) b.record("star", i, stars[i]);
  b.record("planet", 7, planets[7]);
  b.record("colony", kOutpostColony, colonies[kOutpostColony]);
  for (std::size_t i = 0; i <= kOutpostEmpire; ++i) b.record("player", i, players[i]);
  for (std::size_t i = 0; i <= kFixedMonster; ++i) b.record("ship", i, ships[i]);
  return b.bytes();
}

}  // namespace starmantle::testkit
