/*
 * Pins down the byte layout of the battle's memory and what passes from one battle to the next.
 * Each test calls newTactical first, then writes through a view or the record and reads back
 * through another view, a query or the next battle's record. Layout checks use literal offsets in
 * places, so moving a field or resizing a record shows up here.
 */
#include "game/combat/tactical.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/combat/combat_fixture_test.h"

namespace starmantle::game {
namespace {

class Tactical : public CombatTest {
 protected:
  // Looks up g.tc afresh on each call, so it follows the record newTactical puts there; one must
  // exist already.
  tactical& t() { return *g.tc; }
};

TEST_F(Tactical, MissileSlotsShareTheBytesOfRecords210To234) {
  newTactical(g);
  EXPECT_EQ(t().mem.size(), 156813u);
  // 300 slots of 26 bytes make 7,800, and the word at 65,736 lies 6 bytes into record 210.
  EXPECT_EQ(tsp(g, 210).i32(6), 7800) << "the missile block's size, read through record 210";
  // Record 210 begins at byte 65,730: its bytes 14..39 are missile slot 0.
  tsp(g, 210).set16(14, 33);
  EXPECT_EQ(msl(g, 0).i16(tmWeapon), 33);
  // Now the other way round: written as a missile, read as byte 29 of the ship record, with the
  // sign kept.
  msl(g, 0).set16(tmCount, -2);
  EXPECT_EQ(tsp(g, 210).i16(14 + tmCount), -2);
  // The last slot ends inside record 234.
  msl(g, 299).set8(tmActive, 1);
  // Slot 299 starts at 73,518 and its last byte is 73,543, which is byte 301 of record 234.
  EXPECT_EQ(tsp(g, 234).u8(73543 - 234 * 313), 1);
  EXPECT_EQ(count("outside"), 0);
}

TEST_F(Tactical, IndicesOutsideTheViewsGetRecordsOfTheirOwn) {
  newTactical(g);
  tsp(g, -1).set16(tsStructure, 12);
  EXPECT_EQ(tsp(g, -1).i16(tsStructure), 12) << "the same record on the second use";
  // 501 is the first index past the end and has its own key, so it does not see the 12 stored
  // under -1.
  EXPECT_EQ(tsp(g, 501).i16(tsStructure), 0);
  EXPECT_EQ(count("ship record"), 1) << "logged once";
  msl(g, 300).set16(tmWeapon, 7);
  EXPECT_EQ(msl(g, 300).i16(tmWeapon), 7);
  // Looks at bytes 302 and 303 of record 234, where a slot 300 computed without the range check
  // would have begun.
  EXPECT_EQ(tsp(g, 234).i16(kMissileBlock + 300 * kTmissileSize - 234 * kTshipSize), 0)
      << "slot 300 is not the bytes past the block";
  EXPECT_EQ(count("missile slot"), 1);
  // A new battle starts with fresh records.
  newTactical(g);
  EXPECT_EQ(tsp(g, -1).i16(tsStructure), 0);
}

TEST_F(Tactical, ANewBattleKeepsTheOrdnanceAndFighterWeaponsOfTheLast) {
  tactical& first = newTactical(g);
  first.ordnance[3] = 115;
  first.fighterBomb[0] = 36;
  first.fighterBeam[0] = 5;
  first.n = 7;
  tsp(g, 1).set8(tsOwner, 3);
  // The reference first is dead after this call; only second may be used.
  tactical& second = newTactical(g);
  EXPECT_EQ(second.ordnance[3], 115);
  EXPECT_EQ(second.n, 1);
  EXPECT_EQ(tsp(g, 1).u8(tsOwner), 0);
  // The last cell of the 81 by 68 grid. Because second is not const, even this read marks the grid
  // used.
  EXPECT_EQ(second.grid[80][67], kGridFree);
  // The fighter words: the nine bombs, then the nine beams.
  EXPECT_EQ(fighterTypeWord(g, 0), 36);
  EXPECT_EQ(fighterTypeWord(g, 9), 5);
  EXPECT_EQ(fighterTypeWord(g, 18), 0);
  EXPECT_EQ(fighterTypeWord(g, -1), 0);
  // Both 18 and -1 were out of range, but the message is counted once.
  EXPECT_EQ(count("fighter weapon word"), 1);
}

TEST_F(Tactical, ANewBattleFindsTheWholeMemoryAsNew) {
  newTactical(g);
  const std::vector<std::uint8_t> fresh = t().mem;
  // A bombardment's few records, then a battle's records and missiles.
  for (int i : {0, 1, 2}) tsp(g, i).set8(tsOwner, 7);
  newTactical(g);
  EXPECT_TRUE(t().mem == fresh);
  tsp(g, 210).set32(6, 0);  // the missile block's size
  // The very last byte of the block. Serving record 500 makes the next clearing cover everything,
  // so the comparison also proves the size word is written again afterwards.
  tsp(g, 500).set8(kTshipSize - 1, 9);
  msl(g, 299).set8(tmActive, 1);
  newTactical(g);
  EXPECT_TRUE(t().mem == fresh);
  // No ship record is served here, so the ship range is empty and the missile range, 65,744 up to
  // 65,848, must do the clearing.
  msl(g, 3).set16(tmWeapon, 5);
  newTactical(g);
  EXPECT_TRUE(t().mem == fresh) << "missile slots alone";
}

TEST_F(Tactical, ANewBattleFindsTheGridFreeWhateverTheLastWroteInIt) {
  const auto allFree = [&] {
    // The const reference matters: looking through the non-const begin would mark the grid used,
    // and the next battle would no longer take it over.
    const combatGrid& grid = t().grid;
    for (const auto& column : grid)
      for (const std::int16_t v : column)
        if (v != kGridFree) return false;
    return true;
  };
  newTactical(g);
  ASSERT_TRUE(allFree());
  newTactical(g);  // a bombardment's battle, which leaves the grid alone
  EXPECT_TRUE(allFree());
  // Written by cell, then through the columns.
  t().grid[80][67] = 3;
  t().grid[0][0] = kGridMove;
  newTactical(g);
  EXPECT_TRUE(allFree()) << "cells";
  // A non-const loop goes through begin, the other access that has to mark the grid used.
  for (auto& column : t().grid) column[5] = 2;
  newTactical(g);
  EXPECT_TRUE(allFree()) << "columns";
}

TEST_F(Tactical, RecordQueries) {
  newTactical(g);
  // A view, not a copy, so the queries by index below see what is written through r.
  tship r = tsp(g, 1);
  r.setBit(tsSpecials, 5);
  r.setBit(tsDamagedSpecials, 5);
  r.setBit(tsSpecials, 30);
  EXPECT_FALSE(combatShipHasSpecial(g, 1, 5)) << "fitted but knocked out";
  EXPECT_TRUE(combatShipHasSpecial(g, 1, 30));
  // Special 30 is bit 6 of the fourth byte: 30 / 8 = 3, 30 % 8 = 6.
  EXPECT_EQ(r.u8(tsSpecials + 3), 0x40);
  EXPECT_FALSE(combatShipHasSpecial(g, 1, 39));

  r.set8(tsStasisHolder, -1);
  r.set8(tsBhgHolder, 4);
  r.set8(tsTurnFlags, kBeingCaptured | kJumped);
  EXPECT_FALSE(shipInStasis(g, 1));
  EXPECT_TRUE(shipInBlackHole(g, 1));
  EXPECT_TRUE(beingCaptured(g, 1));
  EXPECT_TRUE(usedTeleporter(g, 1));
  EXPECT_FALSE(alreadyBoarded(g, 1));

  r.set16(tsShipIndex, -1);
  EXPECT_TRUE(r.satellite());
  // Stored low byte first as FF FE, so the high byte is 0xFE and the satellite test fails.
  r.set16(tsShipIndex, static_cast<std::int16_t>(0xFEFF));
  EXPECT_FALSE(r.satellite()) << "a Veydran ship is no satellite";

  // Mount 7 is the last one, and 0x104 needs both bytes of the mods word.
  setWeaponMount(r, 7, 33, 0x104, 12, 4, 15);
  const int m = tw(7);
  EXPECT_EQ(m, 159);
  EXPECT_EQ(r.i16(m + mountWeapon), 33);
  EXPECT_EQ(r.u8(m + mountCount), 4);
  EXPECT_EQ(r.u8(m + mountArc), 15);
  EXPECT_EQ(r.u16(m + mountMods), 0x104);
  EXPECT_EQ(r.i16(m + mountAmmo), 12);
  EXPECT_EQ(r.i8(m + mountOn), 1);
  EXPECT_EQ(r.u8(m + mountShots), 4);
  EXPECT_EQ(r.u8(m + mountMode), 0);
  EXPECT_EQ(r.u8(tsStructure), 0) << "the mount ends before the structure";
}

TEST_F(Tactical, ThePlanetsDefencesByArmedBuilding) {
  newTactical(g);
  // The colony field starts at -1, which returns 0 before any colony is looked up.
  EXPECT_EQ(doesCombatPlanetHaveDefenses(g), 0) << "no colony fought over";
  colonyAt(3, 1, 1, 0, 27);
  s.Colonies[3].Buildings[47] = 1;
  s.Colonies[3].Buildings[23] = 1;  // a shield: no defence of its own
  t().colony = 3;
  // Building 27 gives 2 and building 47 gives 8; building 23 has no bit in the table.
  EXPECT_EQ(doesCombatPlanetHaveDefenses(g), 2 | 8);
}

}  // namespace
}  // namespace starmantle::game
