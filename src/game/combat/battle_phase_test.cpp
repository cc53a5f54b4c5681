/*
 * Checks the battle phase on small hand-made galaxies: the search for stars with a fight, the
 * choice of attacker and target, the battles, then discoveries and eliminations. Fixture helpers
 * place colonies, warships and monsters in the State, one step or the whole phase runs, and the
 * State, the search record in g.cf or the log is read back. Several tests repeat the expected
 * draws on a second random source with the same seed, so an added or dropped draw fails them even
 * when the outcome looks right. Target and discovery steps need the record newBattleSearch builds,
 * so it runs first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/index.h"
#include "game/combat/combat_fixture_test.h"
#include "game/combat/tactical.h"
#include "game/core/saved_game.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "game/turn/random_helpers.h"

namespace starmantle::game {
namespace {

class BattlePhase : public CombatTest {};

TEST_F(BattlePhase, TheSearchMarksPresenceAndOnlyWarshipOwnersNeedATurn) {
  colonyAt(0, 0, 1, 0);
  warship(0, 0, 1);
  shipOfType(1, 1, 1, 2);  // a transport: present, but no turn
  shipOfType(2, 1, 2, 1);  // a colony ship beside a colony: no battle star
  colonyAt(1, 0, 2, 1);
  // Location 501 is star 1 plus 500, a ship under way there. The expected 2 in empire 1's cell at
  // star 1 is ships 3 and 4, one turn out; ship 5, three turns out, is not counted.
  for (int i : {3, 4, 5}) {
    Ship& t = shipOfType(i, 1, 0, 2);
    t.Status = 1;
    t.Location = 501;
    t.ETA = i == 5 ? 3 : 1;
  }
  at(6, 10, 3);  // a monster
  warship(7, 0, 4);
  warship(8, 1, 4);
  // Star 4 still shows both owners in needs, 0b11, but the anomaly keeps it off the battle list,
  // so nBattle is 2 and not 3.
  s.EventData[25] = {0, 2, 0, 4, 0};  // a running anomaly holds star 4
  newBattleSearch(g);
  const presenceCell& home = cf().has[1][0];
  EXPECT_EQ(home, (presenceCell{1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(cf().has[1][1], (presenceCell{0, 0, 1, 0, 0, 1, 1, 0, 2, 0, 1}));
  EXPECT_EQ(cf().has[2][1], (presenceCell{0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(cf().needs[1], 1);
  EXPECT_EQ(cf().needs[2], 0);
  // needs has one bit per owner, so monster 10 is bit 10; nonplayer starts at owner 8, which makes
  // the same monster bit 2.
  EXPECT_EQ(cf().needs[3], 1 << 10);
  EXPECT_EQ(cf().needs[4], 0b11);
  EXPECT_EQ(cf().nonplayer[3], 0b100);
  EXPECT_EQ(cf().nonplayer[6], 1) << "the Veydrans are always at home";
  ASSERT_EQ(cf().nBattle, 2);
  std::array<std::uint8_t, 2> order = {1, 3};
  random::Source want{2024};
  // The list is filled in star order and then shuffled. Equal generators afterwards show that the
  // shuffle is all the search draws.
  shuffleChar(want, order);
  EXPECT_EQ((std::array<std::uint8_t, 2>{cf().battle[0], cf().battle[1]}), order);
  EXPECT_EQ(s.Random.Get(), want.Get());
}

TEST_F(BattlePhase, WhoMayAttackWhom) {
  struct Case {
    const char* what;
    int a, b;
    bool human;
    int status, trade, research, d80e, personality;
    bool may;
    int draws;
  };
  // The rows follow the order of the rules. A monster or a human needs no reason, and status 4 or
  // 6 is enough even with treaties. Other statuses refuse, except 0, where trade, research or
  // Diplo80E still refuses and otherwise the personality decides: 0 attacks, 1 does not, 3 leaves
  // it to a draw.
  const Case cases[] = {
      {"itself", 1, 1, false, 4, 0, 0, 0, 0, false, 0},
      {"a monster anyone", 10, 1, false, 0, 0, 0, 0, 5, true, 0},
      {"a human anyone", 0, 1, true, 3, 1, 0, 0, 5, true, 0},
      {"at war", 1, 2, false, 4, 1, 1, 1, 5, true, 0},
      {"at war, 6", 1, 2, false, 6, 0, 0, 0, 5, true, 0},
      {"pact", 1, 2, false, 1, 0, 0, 0, 0, false, 0},
      {"peace", 1, 2, false, 3, 0, 0, 0, 0, false, 0},
      {"status 7", 1, 2, false, 7, 0, 0, 0, 0, false, 0},
      {"no treaty, trade", 1, 2, false, 0, 1, 0, 0, 0, false, 0},
      {"no treaty, research", 1, 2, false, 0, 0, 1, 0, 0, false, 0},
      {"no treaty, demand given in", 1, 2, false, 0, 0, 0, 1, 0, false, 0},
      {"no treaty, personality 0", 1, 2, false, 0, 0, 0, 0, 0, true, 0},
      {"no treaty, personality 1", 1, 2, false, 0, 0, 0, 0, 1, false, 0},
      {"no treaty, personality 3", 1, 2, false, 0, 0, 0, 0, 3, false, 1},
  };
  for (const Case& c : cases) {
    // Reseeding for each row keeps a wrong number of draws in one row from spoiling the rows after
    // it.
    s.Random.Set(99);
    if (c.a < 8) {
      Player& p = s.Players[static_cast<std::size_t>(c.a)];
      p.Objective = c.human ? 100 : 1;
      p.TreatyStatus[static_cast<std::size_t>(c.b)] = static_cast<std::uint8_t>(c.status);
      p.TradeTreaty[static_cast<std::size_t>(c.b)] = static_cast<std::uint8_t>(c.trade);
      p.ResearchTreaty[static_cast<std::size_t>(c.b)] = static_cast<std::uint8_t>(c.research);
      p.Diplo80E[static_cast<std::size_t>(c.b)] = static_cast<std::uint8_t>(c.d80e);
      p.Personality = static_cast<std::uint8_t>(c.personality);
    }
    random::Source want{99};
    bool may = c.may;
    // For personality 3 the table's false is replaced by the outcome of the draw: an attack on a 1
    // out of 10.
    if (c.draws == 1) may = want.Random(10) == 1;
    EXPECT_EQ(playerMayAttackPlayer(g, c.a, c.b), may) << c.what;
    EXPECT_EQ(s.Random.Get(), want.Get()) << c.what;
  }
}

TEST_F(BattlePhase, MonstersAttackFirstAndEachCandidateCostsADraw) {
  g.cf = newRecord<combatFind>();
  // Owners 0, 3, 10 and 12 are candidates. With monsters among them the two empires are not even
  // offered, so they cost no draw; an empty mask further down gives -1, also without a draw.
  cf().needs[2] = 1 << 0 | 1 << 3 | 1 << 10 | 1 << 12;
  random::Source want{2024};
  uniformPick monsters{want};
  monsters.offer(10);
  monsters.offer(12);
  EXPECT_EQ(pickAttackerAtStar(g, 2), monsters.pick);
  cf().needs[2] = 1 << 0 | 1 << 3;
  uniformPick empires{want};
  empires.offer(0);
  empires.offer(3);
  EXPECT_EQ(pickAttackerAtStar(g, 2), empires.pick);
  cf().needs[2] = 0;
  EXPECT_EQ(pickAttackerAtStar(g, 2), -1);
  EXPECT_EQ(s.Random.Get(), want.Get());
}

TEST_F(BattlePhase, TargetsAreColoniesFromTheLastSlotFleetsWithoutAColonyAndOtherMonsters) {
  colonyAt(0, 1, 1, 0);
  colonyAt(1, 2, 1, 3);
  colonyAt(2, 0, 1, 4);
  warship(0, 1, 1);
  warship(1, 3, 1);
  at(2, 10, 1);
  at(3, 12, 1);
  newBattleSearch(g);
  collectTargetsForCombat(g, 1, 12);
  const combatTargets& t = combatTargetsOf(g);
  ASSERT_EQ(t.nColT, 3);
  // Colony 2 sits in slot 4, colony 1 in slot 3 and colony 0 in slot 0, hence 2, 1, 0. The
  // attacker's own fleet, 12, is missing from the ship targets.
  EXPECT_EQ((std::array<int, 3>{t.colT[0], t.colT[1], t.colT[2]}), (std::array<int, 3>{2, 1, 0}));
  ASSERT_EQ(t.nShipT, 2) << "empire 1's fleet is fought through its colony";
  EXPECT_EQ(t.shipT[0], 3);
  EXPECT_EQ(t.shipT[1], 10);
}

TEST_F(BattlePhase, AMonsterComesFirstAndTheEmpireItAttackedLooksForItsOwnTarget) {
  colonyAt(0, 1, 1, 0).PopCount = 1;
  colonyAt(1, 1, 1, 1).PopCount = 1;
  warship(0, 1, 1);
  // An unarmed monster: the strategic battle loads none of its ships, so it
  // loses at once without a draw.
  at(1, 10, 1).Design.Type = 1;
  State twin = s;
  searchForBattles(g);
  // The shuffle of one star, the monster as the only attacker, its fair
  // pick over two colonies, then empire 1, which finds nothing left.
  random::Source want{2024};
  // The nth candidate of a pick costs Random(n): the two colonies take the Random(1) and Random(2)
  // in third and fourth place, and a lone attacker takes a Random(1).
  want.Random(1);
  want.Random(1);
  want.Random(1);
  want.Random(2);
  want.Random(1);
  EXPECT_EQ(s.Random.Get(), want.Get());
  EXPECT_EQ(s.SomethingHappened[1], 1);
  EXPECT_EQ(s.Ships[0].Status, 0) << "with two colonies there its ships stay";
  EXPECT_EQ(s.Players[1].CombatSlot, 255);
  EXPECT_EQ(g.cf, nullptr);
  // Run again from the same state: the same world and draws.
  const Bytes once = encodeSave(s, 1, 0, g.settings);
  // Just the State is put back. Anything the first run left elsewhere in g must not influence the
  // second.
  s = twin;
  searchForBattles(g);
  EXPECT_EQ(encodeSave(s, 1, 0, g.settings), once);
}

TEST_F(BattlePhase, AHumanWithoutAScreenDeclinesOnceAndABattleThereClearsTheMark) {
  human(0);
  colonyAt(0, 1, 1, 0);
  colonyAt(1, 0, 0, 0);
  warship(0, 0, 1);
  // Starts at 2 so that the 0 expected below can come only from the phase.
  s.PlayerNum = 2;
  searchForBattles(g);
  EXPECT_EQ(count("Defense_Colony_Selection_Popup_ (star 1, player 0) without a screen (step "
                  "harness): no attack"),
            1);
  EXPECT_EQ(s.Stars[1].IgnoreCombat, 1);
  EXPECT_EQ(s.PlayerNum, 0);
  EXPECT_EQ(s.Stars[1].Visited & 1, 1);
  searchForBattles(g);
  EXPECT_EQ(count("Defense_Colony_Selection_Popup_"), 1) << "not asked there again";
  // Empire 1 brings a stronger fleet and attacks the human's.
  warship(1, 1, 1);
  warship(2, 1, 1);
  searchForBattles(g);
  EXPECT_EQ(s.Ships[0].Status, 0)
      << "no side can hurt the other: after 51 turns the defender holds";
  EXPECT_EQ(count("Defense_Colony_Selection_Popup_"), 2)
      << "the battle cleared the mark, so the human is asked again";
  EXPECT_EQ(s.Stars[1].IgnoreCombat, 1);
}

// What the map's icons and the stars' owners hold.
std::vector<int> iconsAndOwners(const Game& g) {
  const shipStacks& k = *g.stacks;
  // The three counts go first, and the loops run to those same counts, so comparing two vectors
  // compares stacks, nodes, icons and owners at once.
  std::vector<int> out{k.count, k.nextFree, k.iconCount};
  for (int i = 0; i < k.count; ++i) out.push_back(k.start[u(i)]);
  // Comparing next as well as the ship checks the order within a stack, not just which ships are
  // in it.
  for (int i = 0; i < k.nextFree; ++i)
    out.insert(out.end(), {k.node[u(i)].ship, k.node[u(i)].next});
  for (int i = 0; i < k.iconCount; ++i) {
    const shipIcon& c = k.icon[u(i)];
    out.insert(out.end(), {c.node, c.location, c.slot, c.x, c.y});
  }
  for (const Star& st : g.state->Stars) out.push_back(st.Owner);
  return out;
}

TEST_F(BattlePhase, WithoutAScreenThePhaseEndsWithIconsAndOwnersAsAPlainRebuildLeavesThem) {
  s.PlayerNum = 0;
  colonyAt(0, 0, 2, 0);
  colonyAt(1, 2, 1, 0).PopCount = 1;
  colonyAt(2, 2, 1, 1).PopCount = 1;
  // Colonies away from the battles: no empire that fights is eliminated.
  colonyAt(3, 1, 4, 0);
  colonyAt(4, 2, 5, 0);
  warship(0, 1, 1);
  warship(1, 1, 1);
  shipOfType(2, 2, 1, 1);
  warship(3, 2, 3);
  warship(4, 1, 3);
  warship(5, 1, 3);
  atWar(1, 2);
  const State before = s;
  searchForBattles(g);
  ASSERT_NE(encodeSave(s, 1, 0, g.settings), encodeSave(before, 1, 0, g.settings))
      << "the battles changed the ships";
  // Taken before the rebuild, which works from the final State. If the phase ended with a refresh
  // left out, the two vectors would differ.
  const std::vector<int> left = iconsAndOwners(g);
  s.updateStarOwners();
  buildShipIcons(g);
  setShipIconXYs(g);
  EXPECT_EQ(left, iconsAndOwners(g));
}

// A ship of a design type without a sort key of its own takes the key the
// last rebuild left: two rebuilds order its stack otherwise than one, so
// the phase's refreshes are all made.
TEST_F(BattlePhase, AShipWithoutASortKeyKeepsEveryRefresh) {
  s.PlayerNum = 0;
  shipOfType(0, 0, 0, 3);
  warship(1, 0, 0);                  // key 50
  warship(2, 0, 1).Design.Size = 9;  // key 450, left for the next sort
  // With the keys cleared, ship 0 sorts with 0 in the first rebuild, behind ship 1's 50. That
  // rebuild leaves ship 2's 450, so in the second one ship 0 moves to the front.
  g.stacks->typeKeys.fill(0);
  searchForBattles(g);
  EXPECT_EQ(g.stacks->node[0].ship, 0) << "the phase's first refresh and the retreats' one";
}

// The dragon's only target is the human's colony at star 1, where the
// human also has a colony ship; the human answers the bribe popup.
class DragonBribe : public CombatTest {
 protected:
  // bribe is the popup's answer: the star the dragon is sent to, or -1 to refuse.
  void phaseAnswering(int bribe) {
    human(0);
    s.Players[0].BC = 100;
    colonyAt(0, 0, 1, 0).PopCount = 4;
    shipOfType(0, 0, 1, 1);
    at(1, 12, 1).Design.FTLSpeed = 2;
    s.Ships[1].Design.Builder = 12;
    auto ui = std::make_shared<FakeCombatUI>();
    ui->bribe = bribe;
    g.combatUI = ui;
    searchForBattles(g);
    g.combatUI.reset();
    EXPECT_EQ(s.Players[0].CombatSlot, 255);
  }
};

TEST_F(DragonBribe, APaidBribeSendsTheDragonAwayWithoutABattle) {
  phaseAnswering(4);
  // The price of 500 is taken in full from a treasury of 100, which ends at -400.
  EXPECT_EQ(s.Players[0].BC, 100 - 500);
  EXPECT_EQ(s.Ships[1].Location % 500, 4) << "the dragon leaves for the chosen star";
  EXPECT_EQ(count("Tactical_Combat_"), 0) << "no battle";
  EXPECT_EQ(s.Ships[0].Status, 0) << "the human's ship stays";
}

TEST_F(DragonBribe, ADeclinedBribeLeadsToTheBattle) {
  phaseAnswering(-1);
  EXPECT_EQ(s.Players[0].BC, 100);
  ASSERT_NE(g.tc, nullptr) << "a human defends on the grid";
  EXPECT_EQ(g.tc->att, 12);
  EXPECT_EQ(s.Ships[1].Location, 1) << "the undefended colony is the dragon's unfought; it stays";
  EXPECT_NE(s.Ships[0].Status, 0) << "the defender lost: the human's ship leaves the star";
}

TEST_F(BattlePhase, DiscoveriesGoToTheOneFleetLeftAndLastOneTurn) {
  struct Case {
    int special;
    bool monster;
    int wantSpecial, bc;
  };
  // The new value ends in the finder's number: empire 2 turns 2, 3 and 8 into 52, 62 and 82, and
  // empire 1 gets 71 and 91 in the tests below. A monster at the star blocks the find. Values of
  // 50 and more are finds of an earlier turn and go to 0.
  const Case cases[] = {{2, false, 52, 50}, {3, false, 62, 100}, {8, false, 82, 0},
                        {2, true, 2, 0},    {5, false, 5, 0},    {52, false, 0, 0},
                        {85, false, 0, 0},  {95, false, 0, 0}};
  for (const Case& c : cases) {
    s.Stars[2].Special = static_cast<std::uint8_t>(c.special);
    s.Planets[10].Special = 7;
    s.Stars[2].Planets[0] = 10;
    // Takes the previous row's fleet and monster out of play, so that one fleet is left at the
    // star.
    for (auto& sh : s.Ships) sh.Status = 5;
    warship(0, 2, 2);
    if (c.monster) at(1, 11, 2);
    s.Players[2].BC = 10;
    newBattleSearch(g);
    // Set after the search, whose shuffle draws too, so that the comparison covers the discovery
    // alone.
    s.Random.Set(5);
    doSystemDiscoveriesAtStar(g, 2);
    EXPECT_EQ(s.Stars[2].Special, c.wantSpecial) << c.special;
    EXPECT_EQ(s.Players[2].BC, 10 + c.bc) << c.special;
    // Clearing a find from 50 to 89 also clears the planet's special 7; 95 lies outside that range
    // and leaves it.
    EXPECT_EQ(s.Planets[10].Special, c.special >= 50 && c.special < 90 ? 0 : 7) << c.special;
    random::Source want{5};
    // Choosing the finder among one fleet costs a draw even for special 5, which gives nothing.
    if (c.special < 50 && !c.monster) want.Random(1);
    EXPECT_EQ(s.Random.Get(), want.Get()) << c.special;
  }
}

TEST_F(BattlePhase, ADiscoveredColonyIsFoundedForTheFinder) {
  s.Stars[2].Special = 7;
  s.Stars[2].Planets = {9, 10, -1, -1, -1};
  s.Planets[9].Star = 2;
  s.Planets[10].Star = 2;
  s.Planets[10].Special = 7;
  s.Planets[10].Colony = -1;
  s.Planets[10].Size = 3;
  s.Planets[10].Climate = 9;
  s.PlanetCount = 11;
  colonyAt(0, 1, 0, 0);
  // Planet -1 marks a free record. The new colony takes this one instead of growing the list.
  s.Colonies[1].Planet = -1;  // a free record below NumColonies
  s.NumColonies = 3;
  colonyAt(2, 1, 0, 1);
  warship(0, 1, 2);
  newBattleSearch(g);
  s.Random.Set(2024);
  doSystemDiscoveriesAtStar(g, 2);
  EXPECT_EQ(s.Stars[2].Special, 71);
  EXPECT_EQ(s.Planets[10].Colony, 1);
  const Colony& c = s.Colonies[1];
  EXPECT_EQ(c.Owner, 1);
  EXPECT_EQ(c.Planet, 10);
  EXPECT_EQ(c.Unknown004, -1);
  EXPECT_EQ(c.Occupation, 4);
  EXPECT_EQ(c.LastBuilt, -39);
  EXPECT_EQ(c.Queue, (std::array<std::int16_t, 7>{-1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(s.Stars[2].Visited & 2, 2);
  // The running search's presence cell is updated too, not just the State.
  EXPECT_EQ(cf().has[2][1][kCellColonies], 1);
  ASSERT_GT(c.PopCount, 0);
  EXPECT_LE(c.PopCount, 3);
  // Without food the colonists' jobs are drawn: farmer 1 or 2 each.
  random::Source want{2024};
  // The first draw picks the finder among one fleet; after it the colonists draw from the last to
  // the first.
  want.Random(1);
  for (int m = c.PopCount - 1; m >= 0; --m) {
    const std::uint32_t job = want.Random(2);
    // Job 1 gives the word 1 + 16 + 128 + 512 = 657, job 2 gives 785.
    EXPECT_EQ(c.Colonists[static_cast<std::size_t>(m)].Word, 1u | 1u << 4 | job << 7 | 1u << 9);
  }
  EXPECT_EQ(s.Random.Get(), want.Get());
  EXPECT_NE(s.Stars[2].ColonyOwners & 2, 0);
}

TEST_F(BattlePhase, WithEveryColonyRecordTakenADiscoveryFoundsNothing) {
  s.Stars[2].Special = 7;
  s.Stars[2].Planets[0] = 10;
  s.Planets[10].Special = 7;
  s.NumColonies = kMaxColonies;
  // Any planet but -1 makes a record count as taken. The find is still used up, as the 71 shows.
  for (auto& c : s.Colonies) c.Planet = 0;
  warship(0, 1, 2);
  newBattleSearch(g);
  doSystemDiscoveriesAtStar(g, 2);
  EXPECT_EQ(s.Stars[2].Special, 71);
  EXPECT_EQ(s.Planets[10].Colony, -1);
  EXPECT_EQ(s.NumColonies, kMaxColonies);
  EXPECT_EQ(count("all colony records are in use"), 1);
}

TEST_F(BattlePhase, ArtifactsGiveApplicationsAndAMessageOnce) {
  s.Stars[2].Special = 10;
  for (int f = 0; f < 83; ++f) s.Players[1].FieldStatus[static_cast<std::size_t>(f)] = 2;
  s.FirstMsg[1] = 0;
  s.MaxMsgs[1] = 50;
  warship(0, 1, 2);
  newBattleSearch(g);
  doSystemDiscoveriesAtStar(g, 2);
  EXPECT_EQ(s.Stars[2].Special, 91);
  EXPECT_EQ(s.Stars[2].ArtifactsHome, 1);
  ASSERT_EQ(s.NMsgs[1], 1);
  const auto& m = s.Msgs[0];
  EXPECT_EQ(m[0], 20);
  EXPECT_EQ(m[2], 2);
  ASSERT_NE(m[3], 0);
  EXPECT_EQ(s.Players[1].AppStatus[m[3]], 3);
  // One application is certain; a 0 here means that no second one was given.
  if (m[4] != 0) EXPECT_EQ(s.Players[1].AppStatus[m[4]], 3);
  EXPECT_EQ(g.stale, (std::vector<staleSpan>{{"msgs", 1, 1}, {"msgs", 5, 13}}));
  // A second find at a star whose artifacts were taken gives nothing.
  s.Stars[2].Special = 10;
  doSystemDiscoveriesAtStar(g, 2);
  EXPECT_EQ(s.Stars[2].Special, 10);
  EXPECT_EQ(s.NMsgs[1], 1);
}

TEST_F(BattlePhase, EmpiresWithOutpostsOnlyAreEliminated) {
  colonyAt(0, 0, 0, 0);
  colonyAt(1, 1, 1, 0).IsOutpost = 1;
  colonyAt(2, 2, 2, 0);
  s.Players[3].Eliminated = 1;
  s.Players[3].CombatSlot = 4;
  // CombatSlot names the opponent: empire 2 is credited with eliminating empire 1 because of this
  // 2. The slots of the empires still in play are then reset to 255.
  s.Players[1].CombatSlot = 2;
  checkForEliminatedPlayers(g);
  EXPECT_EQ(s.Players[1].Eliminated, 1);
  EXPECT_EQ(s.Colonies[1].Owner, -1) << "its outposts are gone";
  EXPECT_EQ(s.Players[2].Eliminations[1], static_cast<std::int16_t>(s.Stardate));
  EXPECT_EQ(s.EventData[29][0], 1);
  EXPECT_EQ(s.EventData[29][1], 1);
  EXPECT_EQ(s.Players[0].Eliminated, 0);
  for (int p : {0, 1, 2}) EXPECT_EQ(s.Players[static_cast<std::size_t>(p)].CombatSlot, 255);
  EXPECT_EQ(s.Players[3].CombatSlot, 4) << "an empire out earlier is left alone";
}

}  // namespace
}  // namespace starmantle::game
