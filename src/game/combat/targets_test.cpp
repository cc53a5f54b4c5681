/*
 * Checks how each kind of attacker chooses its target, and the arithmetic beneath that choice.
 * Most cases place ships and colonies at star 1, run the battle search, collect the candidates for
 * one side and then ask for its target; the order matters, because the choice reads what the two
 * earlier steps recorded. Where a draw is involved, a second generator with the same seed predicts
 * it, which also shows that no extra numbers were drawn. Human choices go through a scripted
 * interface, and the value and score formulas are tested directly without a game.
 */
#include <gtest/gtest.h>

#include "game/ai/arena.h"
#include "game/ai/services.h"
#include "game/combat/combat_fixture_test.h"
#include "game/turn/random_helpers.h"

namespace starmantle::game {
namespace {

class Targets : public CombatTest {
 protected:
  // Empire 1's and empire 2's identical warships at star 1.
  void evenFleets() {
    // The search must run after the ships are placed and before the candidates are collected for
    // empire 1.
    atWar(1, 2);
    warship(0, 1, 1);
    warship(1, 2, 1);
    newBattleSearch(g);
    collectTargetsForCombat(g, 1, 1);
  }
  // The planet's worth to its owner in this turn's analysis.
  void worth(int owner, int planet, int v) {
    // The arena is created on first use, so a later call adds to the worths already set.
    if (!g.ai) g.ai = newRecord<aiArena>();
    g.ai->basePlanetValues[static_cast<std::size_t>(owner)][static_cast<std::size_t>(planet)] =
        static_cast<std::uint16_t>(v);
  }
};

// Runs the same tie through each personality, then lets personality 5, which otherwise declines,
// attack because of a war target or a blockade.
TEST_F(Targets, EvenFleetsFightByPersonalityUnlessWarTargetOrBlockade) {
  struct Case {
    int personality;
    bool warTarget, blockade;
    int draws;  // 1: attacks when the draw 1..2 gives 2
    bool attacks;
  };
  const Case cases[] = {{0, false, false, 0, true},  {1, false, false, 0, true},
                        {2, false, false, 1, false}, {3, false, false, 1, false},
                        {4, false, false, 0, false}, {5, false, false, 0, false},
                        {5, true, false, 0, true},   {5, false, true, 0, true}};
  for (const Case& c : cases) {
    // Takes the ships of the previous case out of the battle, since only ships with status 0 are
    // weighed.
    for (auto& sh : s.Ships) sh.Status = 5;
    evenFleets();
    // Two fleets of strength 0 would also tie, but their score of 0 is never chosen, so the cases
    // would prove nothing.
    ASSERT_GT(shipStrengthVsShips(g, 0, 2), 0u);
    Player& p = s.Players[1];
    p.Personality = static_cast<std::uint8_t>(c.personality);
    // Bit 1 says that empire 1 has a colony at the star, and bit 2 of its blockade mask names
    // empire 2 as the blockader.
    s.Stars[1].ColonyOwners = c.blockade ? 0b10 : 0;
    s.Stars[1].BlockadedBy[1] = c.blockade ? 0b100 : 0;
    if (c.warTarget) {
      // The war target is honoured only if its planet index is below PlanetCount and the planet
      // lies at this star.
      s.PlanetCount = 6;
      s.Planets[5].Star = 1;
      p.AIWarTarget = 5;
      p.Diplo7C9[1] = 2;
      p.Diplo816 = 1;
    }
    s.Random.Set(31);
    random::Source want{31};
    bool attacks = c.attacks;
    if (c.draws) attacks = want.Random(2) == 2;
    const combatTarget t = getAITarget(g, 1, 1);
    EXPECT_EQ(t.side, attacks ? 2 : -1) << c.personality;
    EXPECT_EQ(t.colony, -1);
    EXPECT_EQ(t.warTarget, c.warTarget) << c.personality;
    // Equal generator states show that personalities 2 and 3 drew exactly once and the others not
    // at all.
    EXPECT_EQ(s.Random.Get(), want.Get()) << c.personality;
    if (c.warTarget) {
      EXPECT_EQ(p.AIWarTarget, -1) << "reaching the war target's star drops it";
      EXPECT_EQ(p.Diplo7C9[1], 255);
      EXPECT_EQ(p.Diplo816, 0);
    }
  }
}

// One ship against two is refused. From the other side the ratio is 2 to 1, which scores 16 * 2 =
// 32, and the fleet is attacked.
TEST_F(Targets, AStrongerFleetIsLeftAloneAndAWeakerOneScoredByRatio) {
  warship(0, 1, 1);
  warship(1, 2, 1);
  warship(2, 2, 1);
  newBattleSearch(g);
  collectTargetsForCombat(g, 1, 1);
  EXPECT_EQ(getAITarget(g, 1, 1).side, -1);
  // The candidate list is made for one attacker, so it is collected again for empire 2.
  collectTargetsForCombat(g, 1, 2);
  EXPECT_EQ(getAITarget(g, 1, 2).side, 1);
  const strengthSummary sum = shipStrengthInfo(g, 1, 2);
  EXPECT_EQ(sum.mine[1], 2 * sum.theirs[1]);
}

// Each ship of the fleet is weighed against every side at the star with
// that side's own defence, and against the planetary shields, with and
// without strategic combat.
TEST_F(Targets, AFleetIsWeighedAgainstEachSideWithItsDefence) {
  s.NumPlayers = 4;
  warship(0, 1, 1);
  // The extra weapon makes the two ships unlike, so neither can reuse the other's strength.
  warship(1, 1, 1).Design.Weapons[1] = {12, 1, 1, 0, 0, 0};
  warship(2, 2, 1);
  warship(3, 3, 1);
  s.Players[3].Picks[6] = 30;  // harder to hit
  newBattleSearch(g);
  for (const std::uint8_t strategic : {0, 1}) {
    SCOPED_TRACE(strategic);
    g.settings.Data[216] = strategic;
    const strengthSummary sum = shipStrengthInfo(g, 1, 1);
    // Ships 2 and 3 belong to empires 2 and 3, so the side number also serves as the ship index
    // below.
    for (const int side : {2, 3}) {
      SCOPED_TRACE(side);
      EXPECT_EQ(sum.mine[static_cast<std::size_t>(side)],
                shipStrengthVsShips(g, 0, side) + shipStrengthVsShips(g, 1, side));
      EXPECT_EQ(sum.theirs[static_cast<std::size_t>(side)], shipStrengthVsShips(g, side, 1));
    }
    // Confirms that the two defences really differ; otherwise using one side's defence for both
    // would go unnoticed.
    EXPECT_GT(sum.mine[2], sum.mine[3]);
    const auto first = planetaryShieldStrengths(g, 0), second = planetaryShieldStrengths(g, 1);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(sum.bombard[k], first[k] + second[k]) << k;
    EXPECT_GT(sum.bombard[0], 0u);
  }
}

// Alike ships add the same strengths; a ship that differs from the one
// before in any field its estimate reads is weighed on its own.
TEST_F(Targets, AShipUnlikeTheOneBeforeIsWeighedOnItsOwn) {
  struct Case {
    const char* field;
    void (*change)(Ship&);
  };
  const Case cases[] = {
      {"none", [](Ship&) {}},
      {"structure damage", [](Ship& sh) { sh.StructureDamage = 5; }},
      {"armour damage", [](Ship& sh) { sh.ArmorDamage = 7; }},
      {"crew level", [](Ship& sh) { sh.CrewLevel = 4; }},
      {"design", [](Ship& sh) { sh.Design.Weapons[0].Working = 4; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    for (auto& sh : s.Ships) sh.Status = 5;
    // Clears the slots completely, so that a field changed in one case does not carry over into
    // the next.
    for (int i = 0; i < 4; ++i) s.Ships[static_cast<std::size_t>(i)] = Ship{};
    // A beam too, whose fire the crew's attack weighs.
    for (int i = 0; i < 3; ++i) warship(i, 1, 1).Design.Weapons[1] = {12, 1, 1, 0, 0, 0};
    // The ships are scanned from the highest index down, so the changed ship lies between two
    // alike ones. Ship 0 must find the entry of ship 2 past that of ship 1.
    c.change(s.Ships[1]);
    warship(3, 2, 1);
    newBattleSearch(g);
    // Each change must really alter the strength, or the sum below would hold even if the ship
    // were wrongly taken for an alike one. Comparing pointers is enough, as both come from the
    // same table.
    if (c.field != cases[0].field)
      ASSERT_NE(shipStrengthVsShips(g, 1, 2), shipStrengthVsShips(g, 0, 2));
    const strengthSummary sum = shipStrengthInfo(g, 1, 1);
    EXPECT_EQ(sum.mine[2], 2 * shipStrengthVsShips(g, 0, 2) + shipStrengthVsShips(g, 1, 2));
    const auto alike = planetaryShieldStrengths(g, 0), other = planetaryShieldStrengths(g, 1);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(sum.bombard[k], 2 * alike[k] + other[k]) << k;
  }
}

// Sets the attacker's strengths by hand to stand exactly on the limits: equality in space or on
// the ground fails, and one point more in both passes.
TEST_F(Targets, AnEnemyColonyNeedsMoreStrengthInSpaceAndOnTheGround) {
  colonyAt(0, 2, 1, 0).PopCount = 4;
  worth(2, 5, 600);
  warship(0, 1, 1);
  newBattleSearch(g);
  collectTargetsForCombat(g, 1, 1);
  ASSERT_EQ(combatTargetsOf(g).nColT, 1);
  const std::uint32_t space = colonySpaceStrengthVsPlayer(g, 0, 1);
  const std::uint32_t ground = colonyGroundStrengthVsPlayer(g, 0, 1);
  const auto w = static_cast<std::uint32_t>(enemyColonyWorthToPlayer(g, 0, 1));
  ASSERT_EQ(w, 500u);
  struct Case {
    std::uint32_t mine, bombard;
    bool passes;
  };
  // The first case has ample bombardment but equal space strength, the second is one point ahead
  // in space but equal on the ground, and the third is one ahead in both.
  for (const Case& c : {Case{space, ground + 10, false}, Case{space + 1, ground, false},
                        Case{space + 1, ground + 1, true}}) {
    strengthSummary sum;
    sum.mine[2] = c.mine;
    // Entry 0 is the one read for a colony with none of the shield buildings.
    sum.bombard[0] = c.bombard;
    const colonyChoice got = bestColonyTarget(g, sum, 1, 1, -1);
    EXPECT_EQ(got.colony, c.passes ? 0 : -1) << c.mine << " " << c.bombard;
    EXPECT_EQ(got.value, c.passes ? colonyValue(w, c.mine, space, c.bombard, ground) : 0);
  }
}

// Colony 0 has a hundredth of the worth set for colony 1, yet it is chosen because its owner is
// the war empire.
TEST_F(Targets, TheWarTargetsColonyWinsOverABetterFleetTarget) {
  colonyAt(0, 2, 1, 0).PopCount = 4;
  colonyAt(1, 3, 1, 1).PopCount = 4;
  worth(2, 5, 60);
  worth(3, 6, 6000);
  atWar(1, 2);
  atWar(1, 3);
  s.PlanetCount = 10;
  warship(0, 1, 1);
  warship(1, 1, 1);
  warship(2, 1, 1);
  warship(3, 3, 1);  // a weak fleet beside the rich colony
  Player& p = s.Players[1];
  p.AIWarTarget = 5;
  p.Diplo7C9[1] = 2;
  newBattleSearch(g);
  collectTargetsForCombat(g, 1, 1);
  const combatTarget t = getAITarget(g, 1, 1);
  EXPECT_EQ(t.colony, 0);
  EXPECT_TRUE(t.warTarget);
  EXPECT_EQ(s.Players[2].CombatSlot, 255);
}

TEST(ColonyValue, RatiosAreCappedAtThreeAndLargeTermsShiftedLeftToRight) {
  struct Case {
    std::uint32_t worth, mine, theirs, bombard, ground, value;
  };
  // In the fourth row the terms shift to 781 and 273, so 100 * 781 / 273 is 286 and doubling gives
  // 572. In the last row both defences are 0, and the cap turns each ratio into 3, giving 7 * 3 *
  // 3 = 63.
  const Case cases[] = {
      {100, 20, 10, 30, 10, 100 * 20 / 10 * 30 / 10},
      {100, 31, 10, 30, 10, 100 * 3 / 1 * 30 / 10},  // space capped
      {100, 30, 10, 300, 1, 100 * 30 / 10 * 3},      // exactly three is not capped
      {100, 200000, 70000, 2, 1, 100 * (200000 >> 8) / (70000 >> 8) * 2},
      {1000, 65536 * 2, 65536, 2, 1, 1000 * 512 / 256 * 2},
      {0x80000000u, 2, 1, 2, 1, 0},  // wraps, left to right
      {7, 5, 0, 5, 0, 7 * 3 * 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(colonyValue(c.worth, c.mine, c.theirs, c.bombard, c.ground), c.value)
        << c.mine << "/" << c.theirs;
}

// 10 against 4 is 160 / 4 = 40, while 13 against 4 exceeds three times and is capped. With 0 on
// both sides the function must return before dividing.
TEST(FleetScore, CappedAtFortyEightAndTheWarTargetAboveAll) {
  EXPECT_EQ(fleetScore(10, 4, false), 40u);
  EXPECT_EQ(fleetScore(13, 4, false), 48u);
  EXPECT_EQ(fleetScore(12, 4, false), 48u);  // three times as strong: the same by division
  EXPECT_EQ(fleetScore(0, 0, false), 0u);
  EXPECT_EQ(fleetScore(5, 0, false), 48u);
  EXPECT_EQ(fleetScore(1, 9, true), 0xFFFFFFFFu);
}

// Tries the exception and its two ways out one at a time: personality 1, then a transport at the
// star.
TEST_F(Targets, OneColonistOfTheAttackersOwnRaceIsSparedWithoutTransports) {
  Colony& c = colonyAt(0, 2, 1, 0);
  c.PopCount = 1;
  c.Colonists[0].Word = 1;  // of empire 1's race
  warship(0, 1, 1);
  strengthSummary sum;
  // Far above any defence here, so a refusal can come only from the rule about the last colonist.
  sum.mine[2] = 60000;
  sum.bombard = {60000, 60000, 60000, 60000};
  worth(2, 5, 600);
  newBattleSearch(g);
  collectTargetsForCombat(g, 1, 1);
  EXPECT_EQ(bestColonyTarget(g, sum, 1, 1, -1).colony, -1);
  s.Players[1].Personality = 1;
  EXPECT_EQ(bestColonyTarget(g, sum, 1, 1, -1).colony, 0);
  // Personality goes back to 0, so that the transport alone explains the next result.
  s.Players[1].Personality = 0;
  shipOfType(1, 1, 1, 2);
  // The transport count comes from the search's cells, so the new ship is not seen until the
  // search runs again.
  newBattleSearch(g);
  EXPECT_EQ(bestColonyTarget(g, sum, 1, 1, -1).colony, 0) << "it brought transports";
}

TEST_F(Targets, MonstersSpareLuckyEmpiresWhileOthersAreThereAndOneNeverAttacks) {
  colonyAt(0, 2, 1, 0);
  colonyAt(1, 3, 1, 1);
  colonyAt(2, 1, 1, 2);
  // Makes empire 2 lucky; colony 0 is its own, while colonies 1 and 2 stay with ordinary owners.
  s.Players[2].Picks[26] = 1;
  at(0, 10, 1);
  newBattleSearch(g);
  collectTargetsForCombat(g, 1, 10);
  s.Random.Set(2024);
  // The list holds slot 4 down to slot 0 and is scanned from its end:
  // colonies 0, 1, 2, each drawing in its own pick.
  random::Source want{2024};
  uniformPick plain{want}, lucky{want};
  lucky.offer(0);
  plain.offer(1);
  plain.offer(2);
  const combatTarget t = getNPCTarget(g, 1, 10);
  EXPECT_EQ(t.colony, plain.pick);
  EXPECT_EQ(s.Random.Get(), want.Get());
  // Only the lucky empire's colonies left: one of them all the same.
  s.Colonies[1].Owner = s.Colonies[2].Owner = 2;
  // With both ordinary colonies handed to empire 2 the first pick stays empty, and the fallback
  // supplies the target.
  collectTargetsForCombat(g, 1, 10);
  EXPECT_GE(getNPCTarget(g, 1, 10).colony, 0);
  // Side 13 must return before any candidate is offered, which the unchanged generator state
  // confirms.
  const std::uint32_t before = s.Random.Get();
  EXPECT_EQ(getNPCTarget(g, 1, 13).colony, -1);
  EXPECT_EQ(getNPCTarget(g, 1, 13).side, -1);
  EXPECT_EQ(s.Random.Get(), before);
}

// Empire 2 is the one ordinary empire here, so the first result is certain whatever is drawn.
TEST_F(Targets, MonstersPickFleetsOfUnluckyEmpiresBeforeLuckyOnesAndOtherMonsters) {
  warship(0, 2, 1);
  warship(1, 3, 1);
  at(2, 11, 1);
  at(3, 10, 1);
  s.Players[3].Picks[26] = 1;
  newBattleSearch(g);
  collectTargetsForCombat(g, 1, 10);
  EXPECT_EQ(getNPCTarget(g, 1, 10).side, 2);
  // With empire 2's ship gone, the lucky empire 3 and monster 11 share the fallback pick, so
  // either may come out.
  s.Ships[0].Status = 5;
  newBattleSearch(g);
  collectTargetsForCombat(g, 1, 10);
  const int side = getNPCTarget(g, 1, 10).side;
  EXPECT_TRUE(side == 3 || side == 11) << side;
}

TEST_F(Targets, AHumanConfirmsAnAttackOnAPartnerOncePerPhase) {
  human(0);
  s.Players[0].TradeTreaty[1] = 1;
  warship(0, 0, 1);
  warship(1, 1, 1);
  warship(2, 3, 1);
  newBattleSearch(g);
  // Connects the table in which a yes is remembered; without it the partner would be asked about
  // on each attack.
  g.asked = &cf().asked;
  collectTargetsForCombat(g, 1, 0);
  auto ui = std::make_shared<FakeCombatUI>();
  g.combatUI = ui;
  // Picks empire 1, declines; picks it again and confirms.
  ui->targets = {1, 1};
  ui->confirms = {false, true};
  combatTarget t = getLocalHumanTarget(g, 1, 0);
  EXPECT_EQ(t.side, 1);
  EXPECT_EQ(ui->asked, 2);
  EXPECT_EQ(ui->confirmations, 2);
  // Asked no more this phase; an empire without agreements is never asked.
  ui->targets = {1, 3};
  EXPECT_EQ(getLocalHumanTarget(g, 1, 0).side, 1);
  EXPECT_EQ(getLocalHumanTarget(g, 1, 0).side, 3);
  EXPECT_EQ(ui->confirmations, 2);
  // A colony answer names the colony; closing the popup chooses nothing.
  colonyAt(0, 1, 1, 0);
  // 15 is the number of sides, so 15 + 0 stands for colony 0. Its owner is empire 1, which was
  // confirmed above.
  ui->targets = {15 + 0};
  t = getLocalHumanTarget(g, 1, 0);
  EXPECT_EQ(t.colony, 0);
  EXPECT_EQ(t.side, -1);
  EXPECT_EQ(getLocalHumanTarget(g, 1, 0).side, -1);
  // The table belongs to the battle search's record, so the pointer is dropped before the test
  // ends.
  g.asked = nullptr;
}

TEST_F(Targets, WithoutAScreenAHumanDeclinesTheConfirmation) {
  human(0);
  // State 3 is the upper end of the range that binds, so the confirmation box is reached.
  s.Players[0].TreatyStatus[1] = 3;
  EXPECT_FALSE(humanConfirmsAttack(g, 0, 1));
  EXPECT_EQ(count("Human_Confirms_Attack_'s confirmation box without a screen (step harness): "
                  "declined"),
            1);
  EXPECT_TRUE(humanConfirmsAttack(g, 0, 12)) << "monsters need no confirmation";
}

TEST_F(Targets, TheDragonsBribeMovesItAndCostsFiveHundredEvenInDebt) {
  human(0);
  s.Players[0].BC = 120;
  at(1, 12, 1).Design.FTLSpeed = 2;  // the lowest-indexed dragon there goes
  at(3, 12, 1).Design.FTLSpeed = 2;
  newBattleSearch(g);
  doDragonBribe(g, 0, 1, 4);
  EXPECT_EQ(s.Players[0].BC, 120 - 500);
  EXPECT_NE(s.Ships[1].Status, 0);
  // For a ship under way, the location modulo 500 gives the star it is bound for.
  EXPECT_EQ(s.Ships[1].Location % 500, 4);
  EXPECT_EQ(s.Ships[3].Status, 0);
  EXPECT_EQ(s.Ships[3].Location, 1);
  // Mask 0x10 is bit 4, the dragon's side 12 less 8.
  EXPECT_EQ(cf().nonplayer[1] & 0x10, 0);
}

}  // namespace
}  // namespace starmantle::game
