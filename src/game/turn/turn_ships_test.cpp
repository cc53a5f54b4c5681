#include "game/turn/turn_ships.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "game/turn/turn_fixture_test.h"

namespace starmantle::game {
namespace {

class ShipsTest : public TurnTest {
 protected:
  void SetUp() override {
    TurnTest::SetUp();
    s.NumPlayers = 2;
  }
};

TEST_F(ShipsTest, KillingAShipSendsOnlyItsFirstCaptainOnTheWayBack) {
  star(0, 0, 0);
  Ship& sh = at(3, 0, 0);
  sh.Officer = 5;
  leader(2, 0, 0, 3, 0, 0);  // aboard: the caller's business
  leader(5, 0, 0, 3, 1, 2);  // on the way
  leader(7, 0, 0, 3, 1, 1);  // on the way too, later index
  leader(8, 1, 0, 3, 1, 2);  // a colony leader at star 3
  killShip(g, 3);
  EXPECT_EQ(sh.Status, 5);
  EXPECT_EQ(sh.Location, -1);
  EXPECT_EQ(sh.Officer, -1);
  EXPECT_EQ(s.Leaders[5].Status, 0);
  EXPECT_EQ(s.Leaders[5].Location, -1);
  EXPECT_EQ(s.Leaders[5].ETA, 0);
  EXPECT_EQ(s.Leaders[2].Location, 3);
  EXPECT_EQ(s.Leaders[7].Location, 3);
  EXPECT_EQ(s.Leaders[8].Location, 3);
  // A record of an impossible owner is the classic stop.
  at(4, 0, 0).Owner = 16;
  try {
    killShip(g, 4);
    FAIL() << "no stop";
  } catch (const base::Fatal& f) {
    EXPECT_STREQ(f.what(), "Memory Corruption: ship 4");
  }
  EXPECT_THROW(killShip(g, 500), base::Fatal);
}

TEST_F(ShipsTest, ScrappedShipsAreFreed) {
  star(0, 0, 0);
  const std::array before{0, 7, 1, 8, 4, 9};
  const std::array after{0, 5, 1, 5, 4, 9};
  for (int i = 0; i < 6; ++i) at(i, 0, 0, before[i]);
  makeScrapShipsDead(g);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.Ships[i].Status, after[i]) << i;
}

TEST_F(ShipsTest, ReleasedOfficersGoUpALevel) {
  star(2, 0, 0);
  // Released: a level up and free for hire; a marooned hero's star loses
  // its special.
  s.Stars[2].Special = 8;
  leader(9, 1, -1, 2, 5).Experience = 70;
  deassignOfficer(g, 9);
  EXPECT_EQ(s.Stars[2].Special, 0);
  EXPECT_EQ(s.Leaders[9].Experience, 150);
  EXPECT_EQ(s.Leaders[9].Status, -1);
  EXPECT_EQ(s.Leaders[9].Location, -1);
}

TEST_F(ShipsTest, LeadersLevelUpAndWaitersAreReleasedAtThirty) {
  struct Case {
    int xp, want;
    bool pick30;
  };
  // The next level's threshold; none past level 4 with race pick 30 at
  // 1000 and over, but a level-4 leader is set back to 1000 without it.
  for (const Case& c :
       {Case{0, 60, false}, Case{60, 150, false}, Case{299, 300, false}, Case{450, 500, false},
        Case{700, 1000, false}, Case{1500, 1000, false}, Case{1500, 1500, true}}) {
    s.Players[0].Picks[30] = c.pick30 ? 1 : 0;
    leader(1, 0, 0, -1, 0).Experience = static_cast<std::int16_t>(c.xp);
    increaseOfficerLevelByOne(g, 1);
    EXPECT_EQ(s.Leaders[1].Experience, c.want) << c.xp;
  }
  s.Players[0].Picks[30] = 0;
  leader(2, 0, 0, -1, 4, 28).Experience = 100;
  decrementOfficerETA(g);
  EXPECT_EQ(s.Leaders[2].Status, 4);
  EXPECT_EQ(s.Leaders[2].ETA, 29);
  decrementOfficerETA(g);
  EXPECT_EQ(s.Leaders[2].Status, -1);
  EXPECT_EQ(s.Leaders[2].Owner, -1);
  EXPECT_EQ(s.Leaders[2].Experience, 150);
  // A traveller's counter runs down to its post.
  leader(3, 0, 0, -1, 1, 1);
  decrementOfficerETA(g);
  EXPECT_EQ(s.Leaders[3].ETA, 0);
  EXPECT_EQ(s.Leaders[3].Status, 1);
}

TEST_F(ShipsTest, ServingLeadersGainAPointAndMarkTheirLevel) {
  leader(0, 0, 0, -1, 0).Experience = 59;
  leader(1, 0, 1, -1, 1).Experience = 10;
  leader(2, 0, 0, -1, 4).Experience = 59;   // waiting: no point
  leader(3, 0, -1, -1, 0).Experience = 59;  // no employer
  leader(4, 0, 0, -1, 0).Experience = 30000;
  checkForOfficerLevel(g);
  EXPECT_EQ(s.Leaders[0].Experience, 60);
  EXPECT_EQ(s.Leaders[0].LevelUp, 1);
  EXPECT_EQ(s.Leaders[1].Experience, 11);
  EXPECT_EQ(s.Leaders[1].LevelUp, 0);
  EXPECT_EQ(s.Leaders[2].Experience, 59);
  EXPECT_EQ(s.Leaders[3].Experience, 59);
  EXPECT_EQ(s.Leaders[4].Experience, 30000);
}

TEST_F(ShipsTest, CrewsTrainUpToTheLimit) {
  star(1, 0, 0);
  colonyAt(0, 0, 1, 0, 38);
  colonyAt(1, 0, 1, 1, 38);
  colonyAt(2, 1, 1, 2, 38);  // another empire's academy
  struct Case {
    int status, xp, wantXP, wantLevel;
  };
  const Case cases[] = {
      {0, 700, 500, 3},                    // a battle's 700 drops to the limit
      {0, 0, 3, 0},                        // two own academies and one point of training
      {0, 497, 500, 3},                    // academies first, then the cap
      {0, 47, 50, 1},   {1, 148, 149, 1},  // in flight: no academy
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Ship& sh = at(static_cast<int>(i), 0, 1, cases[i].status);
    sh.Experience = static_cast<std::int16_t>(cases[i].xp);
  }
  doAllShipsXPCheck(g);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(s.Ships[i].Experience, cases[i].wantXP) << i;
    EXPECT_EQ(s.Ships[i].CrewLevel, cases[i].wantLevel) << i;
  }
  // Race pick 30 adds a level; an instructor at a colony adds its bonus
  // (skill 22 of the fake table: value 32, divisor 2).
  s.Players[0].Picks[30] = 1;
  leader(9, 1, 0, 1, 0).SpecialSkills = 1u << 22;
  at(0, 0, 1, 1).Experience = 10;
  doAllShipsXPCheck(g);
  EXPECT_EQ(s.Ships[0].Experience, 10 + 3 + 1);
  EXPECT_EQ(s.Ships[0].CrewLevel, 1);
  std::array<std::int32_t, 8> bonus{};
  bestInstructorBonus(g, bonus);
  EXPECT_EQ(bonus[0], 3);
  EXPECT_EQ(bonus[1], 0);
}

TEST_F(ShipsTest, ACrewTrainsByTheAcademiesOfItsOwnerAtItsOwnStar) {
  star(1, 0, 0);
  star(2, 10, 0);
  colonyAt(0, 0, 1, 0, 38);
  colonyAt(1, 0, 1, 1, 38);
  colonyAt(2, 1, 1, 2, 38);
  colonyAt(3, 1, 2, 0, 38);
  colonyAt(4, 1, 2, 1, 38);
  colonyAt(5, 1, 2, 2, 38);
  colonyAt(6, 0, 2, 3);  // no academy
  s.Players[1].Picks[30] = 1;
  // Each owner at each star, twice, and ships in flight among them.
  const std::array<std::array<int, 3>, 10> ships{{{0, 1, 0},
                                                  {1, 1, 0},
                                                  {0, 2, 0},
                                                  {1, 2, 0},
                                                  {0, 1, 1},
                                                  {1, 2, 1},
                                                  {0, 1, 0},
                                                  {1, 1, 0},
                                                  {0, 2, 0},
                                                  {1, 2, 0}}};
  for (std::size_t i = 0; i < ships.size(); ++i)
    at(static_cast<int>(i), ships[i][0], ships[i][1], ships[i][2]).Experience =
        static_cast<std::int16_t>(40 * i);
  const auto before = s.Ships;
  for (std::size_t i = 0; i < ships.size(); ++i) doXPForShip(g, static_cast<int>(i), 0);
  const auto want = s.Ships;
  s.Ships = before;
  doAllShipsXPCheck(g);
  for (std::size_t i = 0; i < ships.size(); ++i) {
    EXPECT_EQ(s.Ships[i].Experience, want[i].Experience) << i;
    EXPECT_EQ(s.Ships[i].CrewLevel, want[i].CrewLevel) << i;
  }
  EXPECT_EQ(s.Ships[1].Experience, 40 + 1 + 1);
  EXPECT_EQ(s.Ships[3].Experience, 120 + 3 + 1);
  EXPECT_EQ(s.Ships[3].CrewLevel, 2);
  // A live record of an impossible owner is the classic stop.
  s.Ships[9].Owner = 16;
  EXPECT_THROW(doAllShipsXPCheck(g), base::Fatal);
}

TEST_F(ShipsTest, FreeRecordsAreReservedByNeed) {
  struct Case {
    const char* name;
    int veydranSum;
    int gameType;
    std::uint32_t stardate;
    std::array<int, 3> need;
    std::array<std::uint8_t, 3> eliminated;
    int veydrans;                 // records of owner 8
    std::array<int, 3> reserved;  // records of each empire
  };
  // 40 free records: 10..49; the others are in use.
  const Case cases[] = {
      {"sum 20 reserves 22", 20, 0, 0, {3, 2, 1}, {0, 0, 0}, 22, {7, 6, 5}},
      {"sum 21 reserves 20", 21, 0, 0, {3, 2, 1}, {0, 0, 0}, 20, {8, 6, 6}},
      {"sum 0 reserves 2", 0, 0, 0, {0, 0, 0}, {0, 0, 0}, 2, {13, 13, 12}},
      {"the human first", 18, 0, 2, {7, 7, 7}, {0, 0, 0}, 20, {7, 6, 7}},
      {"hot seat: by need from the stardate", 18, 1, 2, {7, 7, 7}, {0, 0, 0}, 20, {7, 6, 7}},
      {"leftovers skip the eliminated", 18, 0, 0, {0, 1, 0}, {0, 0, 1}, 20, {10, 10, 0}},
      {"records run out mid-round", 20, 1, 1, {7, 5, 7}, {0, 0, 0}, 22, {6, 5, 7}},
      {"leftovers from one past the last given", 18, 1, 2, {1, 0, 3}, {0, 0, 0}, 20, {7, 5, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.NumPlayers = 3;
    s.PlayerNum = 0;
    g.gameType = c.gameType;
    s.Stardate = c.stardate;
    s.Veydrans = {};
    s.Veydrans[24] = static_cast<std::uint8_t>(c.veydranSum - 1);
    s.Veydrans[40] = 1;
    s.NumColonies = 3;
    for (int p = 0; p < 3; ++p) {
      Colony& col = s.Colonies[static_cast<std::size_t>(p)];
      col.Owner = static_cast<std::int8_t>(p);
      col.IsOutpost = 0;
      col.Queue.fill(-100);  // ships already built
      for (int k = 0; k < c.need[p]; ++k) col.Queue[static_cast<std::size_t>(k)] = -1;
      s.Players[static_cast<std::size_t>(p)].Eliminated = c.eliminated[p];
    }
    if (c.veydranSum == 0) s.Veydrans[24] = 0, s.Veydrans[40] = 0;
    s.NumShips = 500;
    for (int i = 0; i < 500; ++i) {
      const bool free = i >= 10 && i < 50;
      s.Ships[i].Status = free ? 5 : 0;
      s.Ships[i].Owner = free ? -1 : 3;
    }
    allocateNewShipSlots(g);
    std::array<int, 9> owned{};
    for (int i = 10; i < 50; ++i) {
      const int o = s.Ships[i].Owner;
      ASSERT_TRUE(o >= 0 && o <= 8) << i;
      ++owned[static_cast<std::size_t>(o)];
    }
    EXPECT_EQ(owned[8], c.veydrans);
    EXPECT_EQ((std::array{owned[0], owned[1], owned[2]}), c.reserved);
    // The Veydrans take the first free records.
    EXPECT_EQ(s.Ships[10].Owner, 8);
  }
}

TEST_F(ShipsTest, DrivesAreRefittedAndShipsRepaired) {
  star(0, 0, 0);
  star(1, 0, 0);
  colonyAt(0, 0, 0, 0);
  s.Players[0].AppStatus[50] = 3;  // drive 3
  // Size 2 with drive 1 (speed 5) and 3 more: drive 3 gives 7 + 3.
  Ship& a = at(0, 0, 0);
  a.Design.Size = 2;
  a.Design.Drive = 1;
  a.Design.CombatSpeed = 8;
  a.Design.FTLSpeed = 2;
  Ship& inFlight = at(1, 0, 1, 1);
  inFlight.Design.Drive = 1;
  const auto damage = [](Ship& sh) {
    sh.ShieldDamage = sh.DriveDamage = sh.ComputerDamage = 1;
    sh.ArmorDamage = sh.StructureDamage = 9;
    sh.DamagedSpecials.fill(1);
    sh.Design.Weapons[0].Count = 4;
    sh.Design.Weapons[0].Working = 1;
  };
  damage(a);
  damage(at(2, 0, 1));  // no own colony there
  damage(at(3, 0, 0));  // not a warship
  s.Ships[3].Design.Type = 1;
  damage(at(4, 11, 1, 1));  // a monster, anywhere
  damage(at(5, 8, 0));      // the Veydrans: never
  s.Ships[2].Design.Drive = s.Ships[3].Design.Drive = 3;
  s.Ships[0].Design.Drive = 1;
  repairShipsAtColonies(g);
  EXPECT_EQ(a.Design.Drive, 3);
  EXPECT_EQ(a.Design.CombatSpeed, 10);
  EXPECT_EQ(a.Design.FTLSpeed, 2);
  EXPECT_EQ(inFlight.Design.Drive, 1);
  const auto repaired = [](const Ship& sh) {
    return sh.ShieldDamage == 0 && sh.StructureDamage == 0 && sh.ArmorDamage == 0 &&
           sh.DamagedSpecials[4] == 0 && sh.Design.Weapons[0].Working == 4;
  };
  EXPECT_TRUE(repaired(s.Ships[0]));
  EXPECT_FALSE(repaired(s.Ships[2]));
  EXPECT_FALSE(repaired(s.Ships[3]));
  EXPECT_TRUE(repaired(s.Ships[4]));
  EXPECT_FALSE(repaired(s.Ships[5]));
}

TEST_F(ShipsTest, IgnoreCombatFlagsStayOnlyWhereAnotherSideIs) {
  for (int i = 0; i < 4; ++i) star(i, 0, 0).IgnoreCombat = 0b11;
  at(0, 0, 0);
  at(1, 1, 0);           // both empires at star 0: both keep
  at(2, 0, 1);           // only empire 0 at star 1
  at(3, 12, 2);          // a monster at star 2
  at(4, 1, 2, 1);        // in flight: not present
  colonyAt(0, 1, 3, 0);  // empire 1's colony at star 3
  resetNeedlessIgnoreCombatShipsFlags(g);
  EXPECT_EQ(s.Stars[0].IgnoreCombat, 0b11);
  EXPECT_EQ(s.Stars[1].IgnoreCombat, 0b10);
  EXPECT_EQ(s.Stars[2].IgnoreCombat, 0b11);
  EXPECT_EQ(s.Stars[3].IgnoreCombat, 0b01);
  // A flag at the last star alone is looked at too.
  ASSERT_EQ(s.NumStars, 4);
  for (int i = 0; i < 4; ++i) s.Stars[static_cast<std::size_t>(i)].IgnoreCombat = 0;
  s.Stars[3].IgnoreCombat = 0b10;
  resetNeedlessIgnoreCombatShipsFlags(g);
  EXPECT_EQ(s.Stars[3].IgnoreCombat, 0);
}

}  // namespace
}  // namespace starmantle::game
