// The saved games of the synthetic game directory: SAVE1.GAM, a small game
// of two invented empires with the human's fleet at home; SAVE2.GAM, four
// empires in the middle of a game for the turn rules; SAVE3.GAM, the
// human's battles, its home defended; SAVE7.GAM, that game played by two humans at one
// machine; SAVE8.GAM, that game played over the network by three humans
// against a computer empire, with battles due (two humans at war, a
// computer fleet at the third human's colony); and the leaders' title archive that a load
// reads.
#include "base/files.h"
#include "fakegame/fakegame.h"
#include "testkit/game_in_progress.h"
#include "testkit/game_save_writer.h"
#include "testkit/human_battles.h"

namespace starmantle::fakegame {

namespace {

// A game that plays on as loaded: its colonists work, its planets are real
// bodies, the human's home builds armour barracks (building 2, application
// 102 in the fake executable's table) and its fleet of twelve waits there.
// Its surface shows buildings and satellites. The human may research the
// fronts of the eight research groups, group 8's costing 10. One of the
// home fleet's warships was captured from the other empire and carries a
// weapon the human does not know.
testkit::GameSaveOptions firstOptions() {
  testkit::GameSaveOptions first;
  first.colonistsInPlace = true;
  first.bodyTypes = true;
  first.homeSystem = true;
  first.queuedBuilding = 2;
  first.queuedBuildingApp = 102;
  first.homeFleet = true;
  // The home's surface: a capitol, two more ground buildings and two
  // satellites.
  first.homeBuildings = {4, 9, 10, 14, 40};
  first.humanIgnoring = testkit::kIgnoreAll;
  first.designKit = true;
  first.researchFronts = true;
  first.shieldedCaptain = true;
  first.capturedWarship = true;
  return first;
}

}  // namespace

Bytes firstSaveWithAFreeHomePlanet() {
  testkit::GameSaveOptions o = firstOptions();
  o.freeHomePlanet = true;
  return testkit::gameSave(o);
}

Bytes firstSaveWithAVisitedNeighbour() {
  testkit::GameSaveOptions o = firstOptions();
  o.visitedNeighbour = true;
  return testkit::gameSave(o);
}

Bytes firstSaveWithStarThreeVisited() {
  testkit::GameSaveOptions o = firstOptions();
  o.visitedStars = {3};
  return testkit::gameSave(o);
}

Bytes firstSaveWithFleetsInFlight() {
  testkit::GameSaveOptions o = firstOptions();
  o.fleetsInFlight = true;
  return testkit::gameSave(o);
}

Bytes firstSaveWithLeaders() {
  testkit::GameSaveOptions o = firstOptions();
  o.leadersScreen = true;
  return testkit::gameSave(o);
}

Result<void> writeSaves(const std::filesystem::path& dir) {
  if (auto r = base::writeFileAtomic(dir / "SAVE1.GAM", testkit::gameSave(firstOptions())); !r)
    return r;
  if (auto r = base::writeFileAtomic(dir / "SAVE2.GAM", testkit::gameInProgress()); !r) return r;
  if (auto r =
          base::writeFileAtomic(dir / "SAVE3.GAM", testkit::humanBattles(testkit::kSave3Battles));
      !r)
    return r;
  if (auto r = base::writeFileAtomic(dir / "SAVE7.GAM", testkit::hotSeatGame()); !r) return r;
  if (auto r = base::writeFileAtomic(dir / "SAVE8.GAM", testkit::networkGame({.battles = true}));
      !r)
    return r;
  return base::writeFileAtomic(dir / "HERODATA.LBX", testkit::leaderTitleArchive());
}

}  // namespace starmantle::fakegame
