#pragma once

// A small, consistent saved game: two empires with a home colony each, a
// few stars and planets, ships and leaders, set up so that loading it
// changes nothing the writer put there (star owners, delayed orders and
// leader titles already hold what a load derives). Tests, fuzz seeds and
// tools/fakegame use it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bytes.h"

namespace starmantle::testkit {

struct GameSaveOptions {
  std::uint32_t seed = 12345;
  std::uint32_t stardate = 35017;
  std::uint8_t gameType = 0;
  int stars = 6;
  // Colonists of their owner's race, serving it and in place (so they
  // produce); off: race slot 0, serving empire 0, not in place.
  bool colonistsInPlace = false;
  // Planets of the real body types: the homes planets (3), the others
  // asteroid belts (1), gas giants (2) and planets in turn; off: all 5.
  bool bodyTypes = false;
  // A building (1..48) queued at the first empire's home, -1 none; the
  // empire knows the application given with it (the classic table's).
  int queuedBuilding = -1;
  int queuedBuildingApp = -1;
  // Star 0 also holds an asteroid belt, the last planet, so that with the
  // body types its three planets are one of each type.
  bool homeSystem = false;
  // The loaded game's fleet (SAVE1.GAM): ten more ships of the human at
  // star 0, twelve with its first two (a colony ship, a transport and
  // warships, one of them damaged); the human's fuel range 10 parsecs and
  // drive 3 parsecs a turn; its design slot 4 a small warship ("Lancer")
  // that the home can build, into one of the free ship records behind the
  // fleet.
  bool homeFleet = false;
  // The human knows a drive, a shield, a computer, two weapons and two
  // specials of the fake executable's tables (applications 4, 11, 12, 3,
  // 7, 151, 152), and design slot 0 mounts two of weapon 1.
  bool designKit = false;
  // Buildings (ids 1..48) that the first empire's home colony has.
  std::vector<int> homeBuildings;
  // Star 0's second planet a free habitable one (type 3) and star 0 due
  // for the first empire's colonisation.
  bool freeHomePlanet = false;
  // Star 2 visited by the first empire, so that its second planet
  // (habitable with the body types) is one the first empire could settle.
  bool visitedNeighbour = false;
  // More stars the first empire has explored.
  std::vector<int> visitedStars;
  // The human's Ignoring: a bit per empire whose statements it does not
  // receive (the fixtures whose turns must open no audience set them).
  std::uint8_t humanIgnoring = 0;
  // The human's agents at home (its own spy byte's number, 0..63).
  std::uint8_t humanAgents = 0;
  // DonePlayerReports: a bit per empire whose start-of-turn reports are
  // over; a game saved from the map has the human's set.
  std::uint8_t donePlayerReports = 1;
  // A statement code that empire 1 holds for the human (MessageFlags), 0
  // none.
  std::uint8_t statementForHuman = 0;
  // The first empire's research set up on the fake executable's tables,
  // which put application a in field 1 + (a - 1) % 73: fields 1..8, the
  // fronts of research groups 1..8, at status 2, and the applications of
  // fields 1..16 it does not know researchable (status 1).
  bool researchFronts = false;
  // Three more ships of the first empire after all others: an outpost ship
  // at star 0, and two warships on their way from star 0, one to star 2
  // arriving in 1 turn and one to star 3 in 2.
  bool fleetsInFlight = false;
  // With the home fleet: its warship 2 (ship 8, hull size 2) has drive 1,
  // shield 1 and combat speed 3, and is commanded by leader 55, a captain
  // of the first empire with a common and a special skill.
  bool shieldedCaptain = false;
  // With the home fleet: its "Warship 4" (ship 9) was captured from the
  // second empire (Builder 1); it has drive 1 and computer 1, which the
  // first empire knows with the design kit, and mounts weapon 4
  // (application 9), which it does not.
  bool capturedWarship = false;
  // The leaders screen's leaders and a second colony: the first empire
  // settles star 3's first planet (colony 2); colony leader 50 is offered
  // to it (Status 4) for 100 BC, 51 governs its home, 52 and 53 are its
  // unposted colony leaders and 56 an unposted captain (with 55 of the
  // shielded captain). Three colony leaders, so the offered one can join:
  // an empire holds at most four of a kind.
  bool leadersScreen = false;
};

// The human ignores every other empire: its turns open no audience.
inline constexpr std::uint8_t kIgnoreAll = 0xFE;

Bytes gameSave(const GameSaveOptions& o = {});

// A fuzzer's input as a save: an input of exactly a save's size is taken
// whole; else the bytes from the fifth on are written over gameSave() at
// the offset that the first three give (wrapping at the end), so the input
// reaches the counts and indexes of a save that otherwise parses.
Bytes patchedGameSave(const std::uint8_t* data, std::size_t size);
// The same over another save.
Bytes patchedSave(const Bytes& base, const std::uint8_t* data, std::size_t size);

// The leaders' title table (entry 0 of HERODATA.LBX and its translations):
// 67 records of 59 bytes, the title from byte 15, "Title <i>".
Bytes leaderTitleTable();
// The archive that holds it.
Bytes leaderTitleArchive();

}  // namespace starmantle::testkit
