#include <gtest/gtest.h>

#include <tuple>

#include "game/ai/ai_fixture_test.h"
#include "game/ai/services.h"
#include "testkit/game/busy_galaxy.h"

namespace starmantle::game {
namespace {

class ShipTablesTest : public AnalysisTest {
 protected:
  int turns(int a, int b, int p) { return ai().u8(aiArena::at(starTurns) + a * 576 + b * 8 + p); }
};

TEST_F(ShipTablesTest, RangesAndTurns) {
  s.Players[1].FuelRange = 0;
  computeAIData(g);
  EXPECT_EQ(ai().u8(aiArena::at(extendedRangeMask) + 1), 0b11) << "range 0: its own star only";
  EXPECT_EQ(ai().u8(aiArena::at(rangeMask) + 0), 0b01);
  EXPECT_EQ(ai().u8(aiArena::at(extendedRangeMask) + 2), 0);
  EXPECT_EQ(turns(0, 0, 0), 0);
  EXPECT_EQ(turns(0, 1, 0), 2);
  EXPECT_EQ(turns(0, 2, 0), 255) << "outside the extended range";

  s.Stars[1].BlackHoleBlocked[0] = 0b10;  // its own bit
  computeAIData(g);
  EXPECT_EQ(ai().u8(aiArena::at(extendedRangeMask) + 1), 0b01);
}

TEST_F(ShipTablesTest, ShipListsAndRefits) {
  warship(0, 1, 1, 10, 1);
  Ship& away = warship(1, 0, 1, 10, 1);
  away.Status = 1, away.Location = 500 + 0, away.ETA = 4, away.X = 30;
  warship(2, 0, 1, 10, 1);
  warship(3, 0, 0, 10, 1).AIMission = 4;  // escorting: in no list
  Ship& captured = warship(4, 0, 0, 10, 1);
  captured.Design.Builder = 1;
  Ship& big = warship(5, 0, 0, 10, 1);
  big.Design.Size = 5;
  big.Design.Builder = 0;
  s.Players[0].Designs[5] = big.Design;
  // Application 31 gives shield class 2 and missile 15 (value 12 against
  // the fitted missile 10's 8): every design lags by 10 x 2 + 6 x 4.
  s.Players[0].AppStatus[31] = 3;
  computeAIData(g);

  const auto list = [&](int k) { return ai().u16(aiArena::at(allShips) + 2 * k); };
  ASSERT_EQ(ai().nAllShips, 5);
  // Empire 0 at star 0, at star 1, then away; empire 1 last.
  EXPECT_EQ(list(2), 2);
  EXPECT_EQ(list(3), 1);
  EXPECT_EQ(list(4), 0);
  EXPECT_EQ(ai().u16(aiArena::at(firstShipAt) + 0 * 146 + 1 * 2), 2);
  EXPECT_EQ(ai().u16(aiArena::at(firstShipAt) + 0 * 146 + 3 * 2), 3) << "away: place NumStars";
  EXPECT_EQ(ai().u16(aiArena::at(firstShipAt) + 1 * 146 + 0 * 2), 0xFFFF);
  EXPECT_EQ(sortShips(s, 4, 5), 0) << "two ships at one star";

  EXPECT_EQ(refitDesirability(g, 4), 0u) << "built by another empire";
  EXPECT_EQ(refitDesirability(g, 5), 44u) << "size 5 is scored even as the current design";
  EXPECT_EQ(ai().u32(aiArena::at(refitValues) + 4 * 4), 0u);
  EXPECT_EQ(ai().u16(aiArena::at(refitCandidates)), 2) << "empire 0: all but the captured ship";
  EXPECT_EQ(ai().u8(aiArena::at(shipStarTurns) + 1 * 72 + 0), 4) << "in flight: its ETA";
  EXPECT_EQ(ai().u8(aiArena::at(shipStarTurns) + 2 * 72 + 0), 255) << "at a star: no row";
}

// The rows of table 8 made when first read answer for the galaxy of the
// table when only part of it changed since: some stars on either side of
// star 64, one empire, the events. The state is left as it is.
TEST(ShipTurnsMadeLater, AnswerForTheGalaxyOfTheTableWhenPartOfItChanged) {
  const auto a = testkit::busyGalaxy(1);
  const auto b = testkit::busyGalaxy(1);
  ASSERT_TRUE(a->ok() && b->ok()) << a->error();
  for (Game* g : {&a->game(), &b->game()}) {
    for (Player& p : g->state->Players) p.AppStatus[91] = 3;
    computeAIData(*g);
    aiTurnTables(*g);
  }
  makeShipStarTurnsRows(b->game());
  State& s = *a->game().state;
  ASSERT_GT(nStars(s), 64);
  for (int i : {3, 20, 41, 64, nStars(s) - 1}) {
    Star& st = s.Stars[static_cast<std::size_t>(i)];
    st.ColonyOwners = static_cast<std::uint8_t>(~st.ColonyOwners);
    st.BlackHoleBlocked.fill(0xFF);
    st.WarpInterdictor = 0xFF;
  }
  Player& p = s.Players[2];
  p.FTLSpeed = static_cast<std::uint8_t>(p.FTLSpeed + 3);
  p.TreatyStatus.fill(5);
  s.EventData[0][0] ^= 1;
  const State changed = s;
  makeShipStarTurnsRows(a->game());
  const auto t8 = aiArena::at(shipStarTurns);
  int made = 0;
  for (int i = 0; i < kMaxShips; ++i) {
    for (int j = 0; j < kMaxStars; ++j) {
      const auto at = t8 + i * 72 + j;
      ASSERT_EQ(a->game().ai->u8(at), b->game().ai->u8(at)) << "ship " << i << " star " << j;
      made +=
          a->game().ai->u8(at) != 255 && j != s.Ships[static_cast<std::size_t>(i)].Location - 500;
    }
  }
  EXPECT_GT(made, 0);
  EXPECT_TRUE(s.Stars == changed.Stars && s.Players == changed.Players &&
              s.EventData == changed.EventData);
  const RangeResidue& r = s.rangeResidue;
  const RangeResidue& was = changed.rangeResidue;
  EXPECT_EQ(std::tie(r.player, r.rng, r.aux1Ret, r.aux1ECX),
            std::tie(was.player, was.rng, was.aux1Ret, was.aux1ECX));
}

// Each ship's refit desirability is the one asked for it alone, though
// warships alike in owner and design take one worked out value: copies of
// a ship that differ from it only in their owner, in a part or in a
// weapon are not taken for it, nor it for them.
TEST_F(ShipTablesTest, RefitDesirabilityOfEachShipAsAskedAlone) {
  s.Players[0].AppStatus[31] = 3;  // every design of empire 0 lags, as above
  const Ship lead = warship(0, 0, 0, 10, 1);
  // The table is made from the last ship to the first: the lead and its
  // exact copy come after the others.
  for (int k = 1; k <= 4; ++k) {
    Ship& copy = at(k, 0, 0);
    copy = lead;
    if (k == 2) copy.Owner = 1;  // built by another empire: 0
    if (k == 3) copy.Design.Shield = 1;
    if (k == 4) copy.Design.Weapons[0].Weapon = 15;  // the missile that does not lag
  }
  computeAIData(g);
  const std::uint32_t want[] = {44, 44, 0, 34, 20};
  for (int i = 0; i <= 4; ++i) {
    EXPECT_EQ(refitDesirability(g, i), want[i]) << "ship " << i;
    EXPECT_EQ(ai().u32(aiArena::at(refitValues) + 4 * i), want[i]) << "ship " << i;
  }
}

// A design's lag is worked out once for the designs alike in what it
// rests on: copies of a lagging lead that differ from it in one of those
// (owner, shield, computer, armour, a slot's weapon) or in who built them
// are scored as each is asked alone, and so are those that differ in
// nothing the lag reads but are the empire's current design of their size.
TEST_F(ShipTablesTest, RefitValuesOfDesignsAlikeInWhatTheirLagRestsOn) {
  // Empire 0 knows every application, empire 1 none.
  s.Players[0].AppStatus.fill(3);
  constexpr int kLead = 12;
  Ship& lead = warship(kLead, 0, 0, 10, 1);
  lead.Design.Builder = 0;
  lead.Design.Size = 2;
  struct change {
    const char* what;
    void (*apply)(Ship&);
    bool sameLag;
  };
  const change changes[] = {
      {"owner", [](Ship& sh) { sh.Owner = 1, sh.Design.Builder = 1; }, false},
      {"shield", [](Ship& sh) { sh.Design.Shield = 1; }, false},
      {"computer", [](Ship& sh) { sh.Design.Computer = 1; }, false},
      {"armour", [](Ship& sh) { sh.Design.Armor = 1; }, false},
      {"first weapon", [](Ship& sh) { sh.Design.Weapons[0].Weapon = 15; }, false},
      {"a later weapon", [](Ship& sh) { sh.Design.Weapons[5].Weapon = 15; }, false},
      {"builder", [](Ship& sh) { sh.Design.Builder = 1; }, false},
      {"name", [](Ship& sh) { sh.Design.Name[0] = 'X'; }, true},
      {"working and ammunition",
       [](Ship& sh) { sh.Design.Weapons[0].Working = 0, sh.Design.Weapons[0].Ammo = 3; }, true},
      {"current design", [](Ship& sh) { sh.Design.Name[0] = 'C'; }, true},
  };
  // The lead comes last, so the table is made from it first.
  for (int k = 0; k < static_cast<int>(std::size(changes)); ++k) {
    Ship& copy = at(k, 0, 0);
    copy = lead;
    changes[k].apply(copy);
  }
  s.Players[0].Designs[2] = s.Ships[9].Design;
  computeAIData(g);
  const std::uint32_t lag = refitDesirability(g, kLead);
  ASSERT_NE(lag, 0u);
  EXPECT_EQ(ai().u32(aiArena::at(refitValues) + 4 * kLead), lag);
  for (int k = 0; k < static_cast<int>(std::size(changes)); ++k) {
    const std::uint32_t alone = refitDesirability(g, k);
    EXPECT_EQ(ai().u32(aiArena::at(refitValues) + 4 * k), alone) << changes[k].what;
    const bool current = k == 9;
    EXPECT_EQ(alone == lag, changes[k].sameLag && !current) << changes[k].what;
  }
}

}  // namespace
}  // namespace starmantle::game
