/*
 * Tests the surrender of one star, the surrender of a whole empire, direct elimination, and orders
 * that are pending or out of range. The fixture builds three stars with colonies of empires 1 and
 * 2, and each test adds the leaders, ships, spies or agreements it needs. Three tests go through
 * doSurrenders, so they also cover how orders are read and cleared; the elimination test calls
 * eliminatePlayer directly.
 */
#include "game/turn/turn_surrender.h"

#include <gtest/gtest.h>

#include "game/turn/colony_fixture_test.h"

namespace starmantle::game {
namespace {

class Surrender : public ColonyTest {
 protected:
  void SetUp() override {
    ColonyTest::SetUp();
    s.NumStars = 0;
    for (int st = 0; st < 3; ++st) {
      star(st, 30 * st, 0);
      // -1 means no order. A 0 here would be a valid order to surrender to empire 0, and the same
      // holds for the players below.
      s.Stars[static_cast<std::size_t>(st)].SurrenderTo.fill(-1);
    }
    for (auto& p : s.Players) p.SurrenderTo = -1;
    // i / 2 puts planets 0 and 1 at star 0, 2 and 3 at star 1, and 4 and 5 at star 2.
    for (int i = 0; i < 6; ++i) planet(i, i / 2, 3, 4).Climate = 9;
    // Star 0: two colonies of empire 1 and one of empire 2 (planet 2 is at
    // star 1); star 2: an outpost of empire 2.
    colony(0, 1, 0);
    colony(1, 1, 1);
    colony(2, 2, 2);
    colony(3, 2, 4).IsOutpost = 1;
    // The move is made on both sides, because doSurrenderStar walks the star's slots while
    // doSurrenderColony looks up the planet's Star.
    s.Planets[2].Star = 0;
    s.Stars[0].Planets[2] = 2;
    // Bits 1 and 2: both empires have colonies at star 0.
    s.Stars[0].ColonyOwners = 0b110;
    s.Stars[2].ColonyOwners = 0b100;
    // The three groups make 3 + 2 + 1 = 6 colonists, of whom four serve empire 1 and two serve
    // empire 2.
    people(s.Colonies[0], 1, 3, 1, 1);     // the first conquered
    people(s.Colonies[0], 2, 2, 1, 0, 2);  // a third empire's people
    people(s.Colonies[0], 0, 1, 1, 0, 1);  // empire 0's race, serving 1
    s.Colonies[0].Buildings[9] = 1;
    s.Colonies[0].Buildings[1] = 1;
    s.Colonies[0].Buildings[22] = 1;
    s.Colonies[0].Queue[0] = 22;
    s.Colonies[0].AutoBuild = 1;
    s.Colonies[0].TurnsOwned = 12;
    people(s.Colonies[1], 1, 2);
    people(s.Colonies[2], 2, 2);
  }
  const Colony& col(int i) const { return s.Colonies[static_cast<std::size_t>(i)]; }
  // For a nonzero type the location is a star, for type 0 it is a ship, and -1 means neither.
  void leader(int i, int type, int owner, int location, int status) {
    Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    l.Type = static_cast<std::uint8_t>(type), l.Owner = static_cast<std::int8_t>(owner);
    l.Location = static_cast<std::int16_t>(location), l.Status = static_cast<std::int8_t>(status);
  }
  // Sets the star index as well as the coordinates, and returns the ship so that a test can add
  // its captain in the same statement.
  Ship& at(int i, int owner, int st) {
    Ship& sh = ship(i, owner, s.Stars[static_cast<std::size_t>(st)].X, 0);
    sh.Location = static_cast<std::int16_t>(st);
    return sh;
  }
};

TEST_F(Surrender, OneStarHandsOverOnlyThatEmpiresColonies) {
  leader(4, 1, 1, 0, 0);
  s.Stars[0].Officer[1] = 4;
  s.Stars[0].ColonizePlayer = 1;
  // Receiver 0 is a real empire, so this order must be carried out and not taken for an empty
  // field.
  s.Stars[0].SurrenderTo[1] = 0;
  doSurrenders(g);

  EXPECT_EQ(col(0).Owner, 0);
  EXPECT_EQ(col(1).Owner, 0);
  EXPECT_EQ(col(2).Owner, 2) << "another empire's colony at the star stays";
  const Star& st = s.Stars[0];
  // 0b110 loses bit 1 and gains bit 0, while empire 2 keeps bit 2.
  EXPECT_EQ(st.ColonyOwners, 0b101);
  EXPECT_EQ(st.Visited & 1, 1);
  EXPECT_EQ(st.ColonizePlayer, -1);
  EXPECT_EQ(st.SurrenderTo[1], -1);
  EXPECT_EQ(st.Officer[1], -1);
  EXPECT_EQ(s.Leaders[4].Status, 0) << "back in the pool";
  // The leader stays in the service of the empire that gave up the star.
  EXPECT_EQ(s.Leaders[4].Owner, 1);

  // Nothing destroyed but the capitol, nobody newly conquered, a third
  // empire's people keep their allegiance.
  const Colony& c = col(0);
  EXPECT_EQ(c.Buildings[9], 0);
  EXPECT_EQ(c.Buildings[1], 1);
  EXPECT_EQ(c.Buildings[22], 1);
  EXPECT_EQ(c.Queue[0], -1);
  EXPECT_EQ(c.AutoBuild, 0);
  EXPECT_EQ(c.TurnsOwned, 0);
  ASSERT_EQ(c.PopCount, 6);
  int conquered = 0, third = 0, ours = 0;
  for (int i = 0; i < c.PopCount; ++i) {
    const save::Colonist& w = c.Colonists[static_cast<std::size_t>(i)];
    conquered += w.Conquered();
    third += w.Allegiance() == 2;
    ours += w.Allegiance() == 0;
  }
  // The one conquered colonist from the setup, and no more.
  EXPECT_EQ(conquered, 1);
  EXPECT_EQ(third, 2);
  // The three colonists of race 1 and the one of race 0 all served empire 1, and now serve 0.
  EXPECT_EQ(ours, 4);
  EXPECT_FALSE(s.Players[1].Eliminated);
}

TEST_F(Surrender, AWholeEmpireHandsOverEverythingAndIsEliminated) {
  Player& from = s.Players[2];
  Player& to = s.Players[1];
  from.SurrenderTo = 1;
  // Application 40 is known only to the surrendering empire and has to be passed on; 41 is known
  // to both.
  from.AppStatus[40] = 3;
  from.AppStatus[41] = 3;
  to.AppStatus[41] = 3;
  from.Spies = {10, 20, 30, 0, 5, 0, 0, 0};
  to.Spies[1] = 0xC0 | 3;
  from.FreightersTotal = 7, to.FreightersTotal = 2;
  from.BC = 400, to.BC = 100;
  at(0, 2, 0);
  at(1, 2, 2).Officer = 6;
  leader(6, 0, 2, 1, 0);
  s.NumShips = 2;
  doSurrenders(g);

  EXPECT_EQ(s.Ships[0].Owner, 1);
  // Still alive, because the ship changed owner before eliminatePlayer looked for ships to kill.
  EXPECT_EQ(s.Ships[0].Status, 0);
  EXPECT_EQ(s.Ships[1].Owner, 1);
  EXPECT_EQ(s.Ships[1].Officer, -1);
  EXPECT_EQ(s.Leaders[6].Location, -1) << "the captain is dismissed";
  // Shows that the technology was passed on before the empire was eliminated.
  EXPECT_EQ(to.AppStatus[40], 3);
  EXPECT_EQ(col(2).Owner, 1);
  EXPECT_EQ(col(3).Owner, 1) << "its outpost was handed over, not destroyed";
  EXPECT_EQ(s.Stars[2].ColonyOwners & 0b10, 0b10);
  EXPECT_EQ(to.Spies[1], 0xC0 | 63) << "3 + 65 spies, capped, flags kept";
  EXPECT_EQ(to.FreightersTotal, 9);
  EXPECT_EQ(to.BC, 500);
  EXPECT_EQ(from.Eliminated, 1);
  // The 400 BC were added to the receiver's 100 first, and only then cleared.
  EXPECT_EQ(from.BC, 0);
  EXPECT_EQ(from.FreightersTotal, 0);
  EXPECT_EQ(from.SurrenderTo, -1);
}

TEST_F(Surrender, EliminationClearsLeadersShipsSpiesAndTreaties) {
  Player& gone = s.Players[2];
  leader(1, 1, 2, 1, 0);  // a colony leader at star 1
  s.Stars[1].Officer[2] = 1;
  at(3, 2, 1).Officer = 2;
  leader(2, 0, 2, 3, 0);   // its ship's captain
  leader(5, 0, 2, -1, 0);  // idle in the pool
  // The kill loop runs below NumShips, so 4 is needed for it to reach ship 3.
  s.NumShips = 4;
  gone.Spies = {0x40 | 4, 0, 0x80 | 9, 0, 0, 0, 0, 0};
  // 62 spies at home and 5 against empire 2 would make 67, so their return also tests the cap of
  // 63.
  s.Players[0].Spies = {0x40 | 62, 0, 0x80 | 5, 0, 0, 0, 0, 0};
  s.Players[0].TreatyStatus[2] = 3, gone.TreatyStatus[0] = 3;
  // The two agreements are set on one side only, each on a different side, to show that both
  // records are cleared.
  s.Players[1].TradeTreaty[2] = 1, gone.ResearchTreaty[1] = 1;
  s.Players[0].Tribute[2] = 50;
  gone.SettlersCount = 3;
  gone.CombatSlot = 1;
  // Wider than 16 bits, so that the stored date shows the cut to 0x2345.
  s.Stardate = 0x12345;
  eliminatePlayer(g, 2);

  EXPECT_EQ(gone.Eliminated, 1);
  // eliminatePlayer was called without a surrender, so the inhabited colony was never handed over
  // and keeps its owner.
  EXPECT_EQ(col(2).Owner, 2) << "only outposts are destroyed";
  EXPECT_EQ(col(3).Owner, -1);
  for (int l : {1, 2, 5}) {
    EXPECT_EQ(s.Leaders[static_cast<std::size_t>(l)].Status, -2) << l;
    EXPECT_EQ(s.Leaders[static_cast<std::size_t>(l)].Owner, -1) << l;
    EXPECT_EQ(s.Leaders[static_cast<std::size_t>(l)].Location, -1) << l;
  }
  EXPECT_EQ(s.Stars[1].Officer[2], -1);
  EXPECT_EQ(s.Ships[3].Status, 5);
  EXPECT_EQ(s.Ships[3].Officer, -1);
  EXPECT_EQ(gone.Spies[0], 0x40);
  EXPECT_EQ(gone.Spies[2], 0x80);
  EXPECT_EQ(s.Players[0].Spies[0], 0x40 | 63) << "spies against it come home";
  EXPECT_EQ(s.Players[0].Spies[2], 0x80);
  EXPECT_EQ(s.Players[0].TreatyStatus[2] + gone.TreatyStatus[0], 0);
  EXPECT_EQ(s.Players[1].TradeTreaty[2] + gone.ResearchTreaty[1], 0);
  EXPECT_EQ(s.Players[0].Tribute[2], 0);
  EXPECT_EQ(gone.SettlersCount, 0);
  EXPECT_EQ(s.Players[1].Eliminations[2], 0x2345);
}

TEST_F(Surrender, PendingAndDamagedReceivers) {
  s.Stars[0].SurrenderTo[1] = 8 + 2;  // pending: left for the analysis
  // 16 is the first value past the pending range 8..15, so it is rejected.
  s.Stars[1].SurrenderTo[1] = 16;
  // 12 would be pending on a star, but a player's order has no such range and is rejected.
  s.Players[2].SurrenderTo = 12;
  doSurrenders(g);
  EXPECT_EQ(col(0).Owner, 1);
  EXPECT_EQ(col(1).Owner, 1);
  EXPECT_EQ(s.Players[2].Eliminated, 0);
  EXPECT_EQ(s.Stars[0].SurrenderTo[1], 10);
  EXPECT_EQ(s.Stars[1].SurrenderTo[1], -1);
  EXPECT_EQ(s.Players[2].SurrenderTo, -1);
  // One line for star 1 and one for empire 2; the pending order at star 0 logs nothing.
  EXPECT_EQ(count("Do_Surrenders_"), 2);
}

}  // namespace
}  // namespace starmantle::game
