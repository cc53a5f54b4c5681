/*
 * Tests the production queue's rules on a small made-up game: what a colony is offered, how the
 * working copy is edited, and what storing or discarding does to ship records. Except for two
 * plain tests of the pure lookups, the cases run on a fixture where work() sets the working copy,
 * stored() sets the colony's own queue, and cur() is compared with q(). Scripted answers feed the
 * questions, while shown and asked record the message numbers that came up. Code -100 - n names
 * ship record n, whose status moves between 6 (set aside), 4 (refit) and 5 (freed). Adding can
 * return true with the queue unchanged, so the tests check the queue as well as the result.
 */
#include "game/colony/buildq_queue.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "game/colony/buildq_fixture_test.h"
#include "game/colony/colony_screen_state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/poplimits.h"
#include "game/turn/tech_designs.h"
#include "lbx/archive.h"
#include "testkit/lbx_writer.h"

namespace starmantle::game {
namespace {

using Queue = BuildQueueTest;

// Building b needs application b + 100 in the fake building table.
constexpr int appOf(int building) { return building + 100; }

// Knowing an application is necessary but not enough. Applications 135, 120, 101 and 111 are all
// known, yet only building 35 follows the two special products at the head of the list.
TEST_F(Queue, TheBuildingListHeadAndWhatItOffers) {
  know(appOf(35));                           // research lab: 1
  know(appOf(20)), col().Buildings[20] = 1;  // built: 0
  know(appOf(1));                            // one race only: 2, of no use
  know(appOf(11));                           // the colony base never stands here
  calculateBuildingArray(g);
  EXPECT_EQ(bq().bldg, (std::vector<std::int16_t>{-2, -3, 35}));

  s.Stars[0].Name[14] = 8;  // the rule flag: no housing
  calculateBuildingArray(g);
  EXPECT_EQ(bq().bldg, (std::vector<std::int16_t>{-1, -2, 35}));
}

TEST_F(Queue, TheCheatListsEveryBuildingButTheColonyBaseByName) {
  g.cscr->cheats = 1;
  calculateBuildingArray(g);  // ordered by the fixture's names first
  // Copied, not referenced, because the second calculation rewrites the same vector and the last
  // check compares the two orders.
  const std::vector<std::int16_t> before = bq().bldg;

  // Technology names 295 + building: a prefix first, equal names in code
  // order, bytes compared unsigned.
  std::vector<std::string> names;
  // The default names all start with a capital T, so they sort between the names that start with A
  // and those that start with z or the byte 0xE9. That makes both ends of the list predictable.
  for (int n = 0; n < 400; ++n) names.push_back("Tech " + std::to_string(n));
  names[295 + 7] = "Al";
  names[295 + 5] = "Alpha";
  names[295 + 3] = "Alpha";
  names[295 + 2] = "zeta";
  // The literal is split because a hex escape takes as many hex digits as follow it, and the c of
  // cole is one. Joined together, the escape would read 0xE9C and no longer fit a char.
  names[295 + 9] =
      "\xE9"
      "cole";
  Bytes table;
  for (const auto& t : names) table.insert(table.end(), t.begin(), t.end()), table.push_back(0);
  ASSERT_TRUE(base::writeFileAtomic(dir / "TECHNAME.LBX", testkit::lbxArchive({table})));
  // Archives already opened have to be forgotten here, or the second calculation would still sort
  // by the names read before the file was replaced.
  g.lbx.clear();

  col().Buildings[20] = 1;
  calculateBuildingArray(g);
  const auto& b = bq().bldg;
  // Two special products and 47 buildings make 49. Building 20 is among them although it is
  // already built, so the cheat skips that test as well as the technology.
  ASSERT_EQ(b.size(), 49u);
  EXPECT_EQ(std::vector<int>(b.begin(), b.begin() + 5), (std::vector<int>{-2, -3, 7, 3, 5}));
  EXPECT_EQ(std::vector<int>(b.end() - 2, b.end()), (std::vector<int>{2, 9}));
  EXPECT_EQ(std::count(b.begin(), b.end(), 11), 0);
  EXPECT_EQ(std::count(b.begin(), b.end(), 20), 1);
  EXPECT_NE(b, before);  // the new names' order, not the first one's
}

TEST_F(Queue, TheMilitaryList) {
  // Star 0: the colony's planet, a free planet, an outpost and a gas giant.
  planet(1, 0);
  planet(2, 0);
  planet(3, 0, 2);
  colony(1, 1, 2).IsOutpost = 1;
  know(appOf(11));
  know(69), know(41), know(109), know(189), col().Buildings[22] = 1;
  canFly();
  design(0, "Scout");
  design(1, eStr(g, 12));  // the empty design slot's name
  design(2, "Cruiser", 2);
  for (int k = 3; k < 6; ++k) design(k, eStr(g, 12));
  owner().AppStatus[6] = 3;  // android farmers
  owner().AppStatus[3] = 3;  // room for them

  // Star 0 has two targets for a colony base, the free planet and the outpost. The colony's own
  // planet and the gas giant do not count. One base is queued, 1 is below 2, and so 11 is still
  // offered.
  work({11});
  calculateMilitaryArray(g);
  // Designs are listed as -50 - slot, so slots 0 and 2 give -50 and -52, and slot 1 drops out
  // because it bears the empty slot's name. The code -9 appears between groups and is itself
  // refused by addToQueue.
  EXPECT_EQ(bq().mil,
            (std::vector<std::int16_t>{11, -15, -12, -17, -11, -9, -50, -52, -9, -4, -7}));
  // Two colony bases queued cover the two planets.
  work({11, 11});
  calculateMilitaryArray(g);
  EXPECT_EQ(bq().mil.front(), -15);

  // No drive: no ships and no designs.
  owner().FTLSpeed = 0;
  calculateMilitaryArray(g);
  EXPECT_EQ(bq().mil, (std::vector<std::int16_t>{-15, -9, -4, -7}));
}

TEST_F(Queue, StrategicCombatListsLargeHullsOnlyWithTheirTechnology) {
  g.settings.Data[216] = 1;
  canFly();
  design(0, "Small", 1);
  design(1, "Huge", 4);
  design(2, "Titan", 5);
  for (int k = 3; k < 6; ++k) design(k, eStr(g, 12));
  calculateMilitaryArray(g);
  EXPECT_EQ(bq().mil, (std::vector<std::int16_t>{-50, -9, -7}));
  // Application 55 alone admits both the size 4 and the size 5 design here. The refusal messages
  // for tactical designs, tested further down, look at 186 for size 4 instead.
  know(55);
  calculateMilitaryArray(g);
  EXPECT_EQ(bq().mil, (std::vector<std::int16_t>{-50, -51, -52, -9, -7}));
}

TEST(FirstProdQueueSlot, AnswersByKind) {
  const queueSlots q = {5, -10, -103, -2, -1, -1, -1};
  // Codes from 49 up name a slot by position: 52 - 49 = 3. The empty slot 6 answers to 55, but
  // slot 2 holds a ship and does not answer to 51. An empty slot is never found by its own value
  // -1, and the design codes -50 and -55 match nothing.
  const std::pair<int, int> cases[] = {
      {5, 0},   {-10, 1}, {-103, 2}, {-2, 3}, {-50, -1}, {-55, -1}, {-1, -1},
      {-7, -1}, {49, 0},  {51, -1},  {52, 3}, {55, 6},   {11, -1},  {-104, -1},
  };
  for (auto [code, slot] : cases) EXPECT_EQ(firstProdQueueSlot(q, code), slot) << code;
}

// The scan reads raw little-endian words, so neighbouring byte fields join into one value:
// AutoBuild 0x34 and the next byte 0x12 read as 0x1234. Words 0 to 6 are the queue, 7 is LastBuilt
// and 8 is Production, which is why -121 is found with n = 14 but not with n = 7.
TEST(ColonyQueueListHas, ReadsFourteenWordsOfThePackedRecord) {
  save::Colony c;
  c.Queue.fill(-1);
  c.Queue[6] = -120;
  c.LastBuilt = -121, c.Production = -122;
  c.AutoBuild = 0x34, c.Unknown12A = {0x12, 0x78};
  c.Pending = 0x3456;  // words: 0x1234, 0x5678, and the high byte 0x34 with Assimilation
  c.Assimilation = 0x00;
  c.Occupation = 0x9C, c.Marines = 0x01FF;  // the last word: 0xFF9C
  EXPECT_TRUE(colonyQueueListHas(c, -120, 7));
  EXPECT_FALSE(colonyQueueListHas(c, -121, 7));
  EXPECT_TRUE(colonyQueueListHas(c, -121, 14));
  EXPECT_TRUE(colonyQueueListHas(c, -122, 14));
  EXPECT_TRUE(colonyQueueListHas(c, 0x1234, 14));
  EXPECT_TRUE(colonyQueueListHas(c, 0x5678, 14));
  EXPECT_TRUE(colonyQueueListHas(c, 0x34, 14));
  // The cast matters because stored words are signed: 0xFF9C is -100 as a 16-bit value but 65436
  // as an int. Here Occupation and the low byte of Marines happen to spell the code of ship record
  // 0. It is word 13, so a scan of 13 words stops just before it.
  EXPECT_TRUE(colonyQueueListHas(c, static_cast<std::int16_t>(0xFF9C), 14));
  EXPECT_FALSE(colonyQueueListHas(c, static_cast<std::int16_t>(0xFF9C), 13));
}

TEST_F(Queue, CompactionAndMoves) {
  struct Move {
    std::vector<int> before;
    int from, to;
    std::vector<int> after;
  };
  // Slots are numbered before the move. Moving slot 3 to slot 1 puts 4 ahead of 2, while moving
  // slot 0 to slot 3 puts 1 behind 4. An entry and the -10 behind it travel as one unit, whichever
  // of the two is named.
  const Move moves[] = {
      {{1, 2, 3, 4}, 3, 1, {1, 4, 2, 3}},
      {{1, 2, 3, 4}, 0, 3, {2, 3, 4, 1}},            // toward the end: after the target
      {{1, 2, -10, 3, 4}, 1, 4, {1, 3, 4, 2, -10}},  // the marker goes along
      {{1, 2, -10, 3, 4}, 2, 0, {2, -10, 1, 3, 4}},  // a selected marker moves its entry
      {{1, 2, -10, 3}, 3, 2, {1, 3, 2, -10}},        // never between an entry and its marker
      {{1, 2, 3, 4, 5, -10}, 4, 0, {5, -10, 1, 2, 3, 4}},
  };
  for (const Move& m : moves) {
    work(m.before);
    bq().active = 50;
    insertBeforeQueueSlot(g, m.from, m.to);
    EXPECT_EQ(cur(), q(m.after)) << m.from << " before " << m.to;
    EXPECT_EQ(bq().active, -1);
  }

  struct Gap {
    std::vector<int> before, after;
  };
  // Compaction keeps the order of the entries. Three empty slots in front of an entry close up
  // fully, while four leave one, so callers cannot assume that slot 0 is filled after a wide gap.
  const Gap gaps[] = {
      {{-1, 3, -1, -1, 4}, {3, 4}},
      {{-1, -10, -10, 3}, {3}},  // an empty slot takes the markers behind it along
      {{-1, -1, -1, -1, 5}, {-1, 5}},
      {{-1, -1, -1, 5}, {5}},
  };
  for (const Gap& gp : gaps) {
    work(gp.before);
    defragmentQueue(g);
    EXPECT_EQ(cur(), q(gp.after));
  }
}

TEST_F(Queue, AddingPlacesEntriesMarkersAndSelections) {
  struct Case {
    const char* what;
    std::vector<int> before;
    int mode, active, code;
    std::vector<int> after;
  };
  // The selection is held as 49 + slot, so 50 inserts at slot 1. With {1, 2, -10, 3} and 51
  // selected, slot 2 is a marker, and the new entry steps back to slot 1 so that 2 and its marker
  // stay together.
  const Case cases[] = {
      {"append", {5}, 0, -1, 7, {5, 7}},
      {"repeat mode: a marker behind", {5}, 2, -1, 7, {5, 7, -10}},
      {"repeat mode: none behind housing", {5}, 2, -1, -3, {5, -3}},
      {"repeat mode: none behind trade goods", {5}, 2, -1, -2, {5, -2}},
      {"before the selected slot", {1, 2, 3}, 0, 49 + 1, 7, {1, 7, 2, 3}},
      {"before the entry a selected marker repeats",
       {1, 2, -10, 3},
       0,
       49 + 2,
       7,
       {1, 7, 2, -10, 3}},
      {"repeat mode with a selection: both before it", {1, 2, 3}, 2, 49 + 1, 7, {1, 7, -10, 2, 3}},
      {"a spy", {}, 0, -1, -7, {-7}},
      {"freighters", {}, 0, -1, -15, {-15}},
  };
  for (const Case& c : cases) {
    work(c.before);
    bq().mode = static_cast<std::uint8_t>(c.mode);
    bq().active = static_cast<std::int16_t>(c.active);
    auto added = addToQueue(g, c.code);
    ASSERT_TRUE(added) << c.what;
    EXPECT_TRUE(*added) << c.what;
    EXPECT_EQ(cur(), q(c.after)) << c.what;
    EXPECT_EQ(bq().mode, 0) << c.what;
    EXPECT_EQ(bq().active, -1) << c.what;
  }
  EXPECT_TRUE(shown.empty());
}

TEST_F(Queue, AddingRefusals) {
  // A full queue ends the mode quietly.
  work({1, 2, 3, 4, 5, 6, 7});
  bq().mode = 2;
  EXPECT_FALSE(addToQueue(g, 8).value());
  EXPECT_EQ(bq().mode, 0);
  EXPECT_EQ(pointers, 1);

  // The repeat marker that does not fit.
  work({1, 2, 3, 4, 5, 6});
  bq().mode = 2;
  EXPECT_TRUE(addToQueue(g, 8).value());
  EXPECT_EQ(cur(), q({1, 2, 3, 4, 5, 6, 8}));
  EXPECT_EQ(shown, (std::vector<int>{392}));

  // Codes that cannot be queued.
  for (int code : {0, -1, -8, -9, -14, -20, -37, -38, 60}) {
    shown.clear();
    work({});
    EXPECT_FALSE(addToQueue(g, code).value()) << code;
    EXPECT_EQ(cur(), q({})) << code;
    EXPECT_EQ(shown, (std::vector<int>{332})) << code;
  }

  // A message's error is the result.
  g.bq->hooks.show = [](Game&, int, const std::string&) -> Result<void> {
    return fail(std::string("closed"));
  };
  work({});
  // This tests the Result itself, which is false only for an error. The refusals above use
  // value(), where false means that the call worked and the code was not accepted.
  EXPECT_FALSE(addToQueue(g, 0));
}

TEST_F(Queue, AndroidsUpToThePopulationLimitThenTheQuestion) {
  owner().AppStatus[3] = 3;
  people(col(), 0, 2);
  const int limit = planetMaxPopulationForPlayer(g, 0, 0);
  ASSERT_GT(limit, 3);
  people(col(), 0, limit - 5);
  work({-4});  // PopCount + 1 queued + 1 = limit - 1: fits
  EXPECT_TRUE(addToQueue(g, -5).value());
  EXPECT_EQ(cur(), q({-4, -5}));
  EXPECT_TRUE(asked.empty());

  // With two androids queued the sum is (limit - 3) + 2 + 1 = limit, which no longer counts as
  // fitting, so each further one asks. A no leaves the queue alone and ends the mode, yet the call
  // returns true.
  answers = {false, true};
  bq().mode = 2;
  EXPECT_TRUE(addToQueue(g, -6).value());
  EXPECT_EQ(cur(), q({-4, -5}));
  EXPECT_EQ(bq().mode, 0);
  EXPECT_TRUE(addToQueue(g, -6).value());
  EXPECT_EQ(cur(), q({-4, -5, -6}));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].first, 520);
}

TEST_F(Queue, ShipEntriesSetARecordAside) {
  canFly();
  design(0, "Scout");
  // Record 0 is taken, so the first free one is record 1 and the entry becomes -100 - 1 = -101.
  s.Ships[0].Status = 0;  // in use
  work({5});
  EXPECT_TRUE(addToQueue(g, -50).value());
  EXPECT_EQ(cur(), q({5, -101}));
  EXPECT_EQ(s.Ships[1].Status, 6);
  EXPECT_EQ(save::CString(s.Ships[1].Design.Name), "Scout");

  // A colony ship borrows design slot 5 and gives it back.
  know(41);
  design(5, "Sixth", 1);
  EXPECT_TRUE(addToQueue(g, -12).value());
  EXPECT_EQ(cur(), q({5, -101, -102}));
  EXPECT_EQ(s.Ships[2].Status, 6);
  EXPECT_EQ(s.Ships[2].Design.Type, 1);
  EXPECT_EQ(s.Ships[2].Design.Specials[1] & 8, 8);
  EXPECT_EQ(save::CString(owner().Designs[5].Name), "Sixth");
  EXPECT_FALSE(g.spare.saved);

  // The outpost ship and the transport likewise; the transport has no bit 8.
  EXPECT_TRUE(addToQueue(g, -17).value());
  EXPECT_TRUE(addToQueue(g, -11).value());
  EXPECT_EQ(s.Ships[3].Design.Type, 4);
  EXPECT_EQ(s.Ships[3].Design.Specials[1] & 8, 8);
  EXPECT_EQ(s.Ships[4].Design.Type, 2);
  EXPECT_EQ(s.Ships[4].Design.Specials[1] & 8, 0);
  EXPECT_EQ(save::CString(owner().Designs[5].Name), "Sixth");

  // No free record: 538, the slot stays empty and the mode ends.
  for (auto& sh : s.Ships) sh.Status = 0;
  s.NumShips = kMaxShips;
  bq().mode = 2;
  EXPECT_TRUE(addToQueue(g, -50).value());
  EXPECT_EQ(shown, (std::vector<int>{538}));
  EXPECT_EQ(cur(), q({5, -101, -102, -103, -104}));
  EXPECT_EQ(bq().mode, 0);
  EXPECT_EQ(save::CString(owner().Designs[5].Name), "Sixth");
}

TEST_F(Queue, ADesignTheColonyCannotBuildIsRefusedByItsHull) {
  canFly();
  struct Case {
    int size, app, message;
  };
  // The hull's own technology is checked first: size 4 without 186 gives 582 and size 5 without 55
  // gives 581. Once it is known, or for size 2, the general refusal 567 remains.
  const Case cases[] = {
      {4, 0, 582}, {4, 186, 567}, {5, 0, 581}, {5, 55, 567}, {2, 0, 567},
  };
  for (const Case& c : cases) {
    owner().AppStatus.fill(0);
    if (c.app != 0) know(c.app);
    design(1, "Big", c.size);  // no star base: above size 1 cannot be built
    shown.clear();
    work({});
    bq().mode = 2;
    EXPECT_TRUE(addToQueue(g, -51).value());
    EXPECT_EQ(shown, (std::vector<int>{c.message})) << c.size << " " << c.app;
    EXPECT_EQ(cur(), q({}));
    EXPECT_EQ(bq().mode, 0);
  }
}

TEST_F(Queue, TheDesignHandOverAndSlotFive) {
  // AutoBuild is a single byte, so only the low byte of 0x101 arrives there, as 1. The hand-over
  // to the design screen writes it at once, without waiting for the popup's OK.
  bq().auto_ = 0x101;
  work({5});
  EXPECT_TRUE(addToQueue(g, -13).value());
  EXPECT_EQ(bq().fromDesign, 1);
  EXPECT_EQ(g.screenData[4], 4);
  EXPECT_EQ(col().AutoBuild, 1);
  EXPECT_EQ(cur(), q({5}));

  // -16 builds slot 5 as it stands, when it can be built.
  design(5, "Huge", 5);
  canFly();
  EXPECT_TRUE(addToQueue(g, -16).value());
  EXPECT_EQ(shown, (std::vector<int>{581}));
  EXPECT_EQ(cur(), q({5}));
  design(5, "Small", 1);
  EXPECT_TRUE(addToQueue(g, -16).value());
  EXPECT_EQ(cur(), q({5, -100}));
  EXPECT_EQ(save::CString(s.Ships[0].Design.Name), "Small");
}

TEST_F(Queue, DeletingTakesMarkersAndEntriesTogether) {
  struct Case {
    std::vector<int> before;
    int slot;
    std::vector<int> after;
  };
  const Case cases[] = {
      {{1, 2, -10, 3}, 2, {1, 3}},  // a marker takes its entry
      {{1, 2, -10, 3}, 1, {1, 3}},  // an entry takes its marker
      {{1, 2, 3}, 0, {2, 3}},
      {{1, 2, 3}, -1, {1, 2, 3}},
      {{1, 2, 3, 4, 5, 6, 7}, 6, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    work(c.before);
    ASSERT_TRUE(deleteFromQueue(g, c.slot));
    EXPECT_EQ(cur(), q(c.after)) << c.slot;
  }
}

TEST_F(Queue, DeletingAShipFreesOnlyARecordTheStoredQueueDoesNotName) {
  // Ship and officer point at each other, the ship by Officer = 7 and the leader by Location = 3.
  // Freeing the record has to clear both sides, or the leader would stay posted to a record that
  // the next ship may reuse.
  s.Ships[3].Status = 6, s.Ships[3].Location = 0, s.Ships[3].Officer = 7;
  s.Leaders[7].Owner = 0, s.Leaders[7].Location = 3, s.Leaders[7].Status = 2;
  s.Ships[4].Status = 6, s.Ships[4].Location = 0;
  // Record 4 is named by both queues and record 3 only by the working copy. That difference
  // decides which record a deletion may free, since a cancelled popup falls back on the stored
  // queue.
  stored({-104});
  work({-104, -103, -10});

  ASSERT_TRUE(deleteFromQueue(g, 0));
  EXPECT_EQ(cur(), q({-103, -10}));
  EXPECT_EQ(s.Ships[4].Status, 6);  // cancelling brings it back

  ASSERT_TRUE(deleteFromQueue(g, 1));  // the marker takes the new ship along
  EXPECT_EQ(cur(), q({}));
  EXPECT_EQ(s.Ships[3].Status, 5);
  EXPECT_EQ(s.Ships[3].Location, -1);
  EXPECT_EQ(s.Ships[3].Officer, -1);
  EXPECT_EQ(s.Leaders[7].Location, -1);
  EXPECT_EQ(refreshes, 2);
}

TEST_F(Queue, ARefitEntryIsDeletedOnlyWhenThePlayerAgrees) {
  s.Ships[2].Status = 4;
  stored({});
  work({5, -102});
  answers = {false};
  ASSERT_TRUE(deleteFromQueue(g, 1));
  EXPECT_EQ(cur(), q({5, -102}));
  EXPECT_EQ(s.Ships[2].Status, 4);
  answers = {true};
  ASSERT_TRUE(deleteFromQueue(g, 1));
  EXPECT_EQ(cur(), q({5}));
  EXPECT_EQ(s.Ships[2].Status, 5);  // lost: its design was already replaced
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].first, 531);
}

TEST_F(Queue, ARefitCostsTwiceTheDifferenceAndAtLeastAQuarterHull) {
  canFly();
  struct Case {
    int oldCost;
    bool quarter;
  };
  for (const Case c : {Case{0, false}, Case{30000, true}}) {
    s.Ships[9] = save::Ship{};
    s.Ships[9].Owner = 0, s.Ships[9].Status = 0, s.Ships[9].Officer = -1;
    s.Ships[9].Design.Cost = static_cast<std::int16_t>(c.oldCost);
    // The order matters: slot 5's own design must be copied to the spare before the next design(5,
    // ...) overwrites the slot with the refit.
    g.spare.design = design(5, "Before", 3);
    g.spare.saved = true;
    save::Design& refit = design(5, "After", 3);
    refit.Armor = 2;
    // Taken before the call, because afterwards slot 5 holds the old design again and the ship's
    // Cost is the price of the refit, not of the design.
    const std::int32_t newCost = costOfDesign(g, 0, refit);
    work({});
    bq().refitShip = 9, bq().refitAdd = 1;
    ASSERT_TRUE(addRefitedShipToQueue(g));
    EXPECT_EQ(cur(), q({-109}));
    EXPECT_EQ(s.Ships[9].Status, 4);
    EXPECT_EQ(save::CString(s.Ships[9].Design.Name), "After");
    // An old cost of 30000 makes the difference negative, so the floor applies: 120 / 4 = 30 for
    // this size 3 hull. An old cost of 0 gives twice the full new cost.
    const int want = c.quarter ? 120 / 4 : 2 * (newCost - c.oldCost);
    EXPECT_EQ(s.Ships[9].Design.Cost, want);
    EXPECT_EQ(bq().refitAdd, 0);
    EXPECT_EQ(save::CString(owner().Designs[5].Name), "Before");
    EXPECT_FALSE(g.spare.saved);
  }

  // A full queue: 393, the ship unchanged, the spare slot restored.
  s.Ships[9].Status = 0, s.Ships[9].Design.Cost = 77;
  g.spare.design = design(5, "Before", 3);
  g.spare.saved = true;
  design(5, "After", 3);
  work({1, 2, 3, 4, 5, 6, 7});
  ASSERT_TRUE(addRefitedShipToQueue(g));
  EXPECT_EQ(shown, (std::vector<int>{393}));
  EXPECT_EQ(s.Ships[9].Status, 0);
  EXPECT_EQ(s.Ships[9].Design.Cost, 77);
  EXPECT_EQ(save::CString(owner().Designs[5].Name), "Before");
}

TEST_F(Queue, StoringKeepsContinuousEntriesLastUnlessThePlayerSaysNo) {
  struct Case {
    std::vector<int> before;
    int byte10;
    std::deque<bool> answers;
    std::vector<int> after;
    int questions;
  };
  // Setting byte 10 to 1 drops continuous entries without asking, and 0 asks about each. In {-3,
  // -2, 5} a yes removes -3, -2 moves to slot 0 and gets its own question. A marker dropped here
  // leaves its entry behind, unlike in deleteFromQueue: {5, -10, 6} becomes {5, 6}.
  const Case cases[] = {
      {{-3, 5}, 1, {}, {5}, 0},
      {{-3, 5}, 0, {false}, {-3, 5}, 1},
      {{-3, 5}, 0, {true}, {5}, 1},
      {{-3, -2, 5}, 0, {true, false}, {-2, 5}, 2},  // a slot moved up is judged next time
      {{-3, -2, 5}, 0, {true, true}, {5}, 2},
      {{5, -3}, 0, {}, {5, -3}, 0},
      {{5, -10, 6}, 1, {}, {5, 6}, 0},
  };
  for (const Case& c : cases) {
    work(c.before);
    g.settings.Data[10] = static_cast<std::uint8_t>(c.byte10);
    answers = c.answers;
    asked.clear();
    bq().auto_ = 1;
    // A second question without an answer is an error that stores nothing.
    stored({9});
    auto r = bqStoreQueue(g);
    if (c.questions > static_cast<int>(c.answers.size())) {
      EXPECT_FALSE(r);
      continue;
    }
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(std::vector<int>(col().Queue.begin(), col().Queue.end()), q(c.after));
    EXPECT_EQ(static_cast<int>(asked.size()), c.questions);
    EXPECT_EQ(col().AutoBuild, 1);
  }
}

TEST_F(Queue, StoringAndThrowingAwayDropTheShipsThatLeft) {
  for (int i : {1, 2, 3}) s.Ships[static_cast<std::size_t>(i)].Status = 6;
  stored({-101, -102});
  work({-102, -103});
  // The old stored queue has to be compared with the copy before it is overwritten. Otherwise -101
  // would vanish from both and record 1 would stay at status 6 with nothing naming it.
  bqStoreQueueAsItStands(g);
  EXPECT_EQ(s.Ships[1].Status, 5);  // left the copy
  EXPECT_EQ(s.Ships[2].Status, 6);
  EXPECT_EQ(s.Ships[3].Status, 6);
  EXPECT_EQ(std::vector<int>(col().Queue.begin(), col().Queue.end()), q({-102, -103}));

  s.Ships[4].Status = 6;
  work({-102, -104});
  EXPECT_TRUE(bqDiscardQueue(g).value());
  EXPECT_EQ(s.Ships[4].Status, 5);  // added since the popup opened
  EXPECT_EQ(s.Ships[2].Status, 6);
  EXPECT_EQ(std::vector<int>(col().Queue.begin(), col().Queue.end()), q({-102, -103}));
}

TEST_F(Queue, ThrowingAwayFirstEndsAModeAndAsksForANewRefit) {
  // Each discard undoes one layer: first the mode, then the selection, and only then the queue
  // itself. False tells the caller to keep the popup open.
  bq().mode = 2;
  work({5});
  EXPECT_FALSE(bqDiscardQueue(g).value());
  EXPECT_EQ(bq().mode, 0);
  bq().active = 50;
  EXPECT_FALSE(bqDiscardQueue(g).value());
  EXPECT_EQ(bq().active, -1);

  s.Ships[5].Status = 4;
  stored({});
  work({-105});
  // A refit that the stored queue does not name would be lost on leaving, so question 476 comes
  // first. The no keeps record 5 at status 4, and the yes frees it.
  answers = {false, true};
  EXPECT_FALSE(bqDiscardQueue(g).value());
  EXPECT_EQ(s.Ships[5].Status, 4);
  EXPECT_TRUE(bqDiscardQueue(g).value());
  EXPECT_EQ(s.Ships[5].Status, 5);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].first, 476);
}

}  // namespace
}  // namespace starmantle::game
