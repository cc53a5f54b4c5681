#include "game/combatview/endmsg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "game/combat/record.h"
#include "game/combat/services.h"
#include "game/core/box_fixture_test.h"
#include "game/core/fixture_test.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/report/services.h"
#include "testkit/human_battles.h"

namespace starmantle::game {
namespace {

template <std::size_t N>
void name(std::array<std::uint8_t, N>& field, const char* text) {
  field.fill(0);
  std::memcpy(field.data(), text, std::strlen(text));
}

// The message with each column move of the text printer ("\x07X n.")
// shown as "|" and its control codes as "#".
std::string columns(const std::string& text) {
  std::string out = std::regex_replace(text, std::regex("\x07X[-+0-9]*\\."), "|");
  return std::regex_replace(out, std::regex("\x1a."), "#");
}

// Empires 0 "Velari" and 1 "Ormish"; star 2 "Brellis" with empire 1's
// colony 5 on planet 10.
class EndMessage : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    start();
    State& s = *g->state;
    s.NumPlayers = 2;
    s.NumStars = 3;
    name(s.Players[0].RaceName, "Velari");
    name(s.Players[1].RaceName, "Ormish");
    name(s.Stars[2].Name, "Brellis");
    s.Stars[2].Planets = {10, -1, -1, -1, -1};
    s.PlanetCount = 11;
    s.Planets[10].Star = 2;
    s.Planets[10].Colony = 5;
    s.NumColonies = 6;
    s.Colonies[5].Planet = 10;
    s.Colonies[5].Owner = 1;
  }
  // A battle of att against def over the colony (-1 none); records from 1.
  qcombat& battle(int att, int def, int colony) {
    qcombat& q = qcombatOf(*g);
    q = qcombat{};
    q.att = static_cast<std::int16_t>(att);
    q.def = static_cast<std::int16_t>(def);
    q.colony = static_cast<std::int16_t>(colony);
    q.n = 1;
    return q;
  }
  void record(qcombat& q, int owner, int size, bool dead) {
    qship& r = q.rec[static_cast<std::size_t>(q.n++)];
    r.owner = static_cast<std::uint8_t>(owner);
    r.size = static_cast<std::uint8_t>(size);
    r.dead = dead ? 1 : 0;
  }
  std::string hull(int size, bool plural) {
    auto h = hullName(*g, size, plural);
    EXPECT_TRUE(h);
    return h ? *h : "";
  }
  std::string building(int b) {
    auto t = techName(*g, 295 + b);
    EXPECT_TRUE(t);
    return t ? *t : "";
  }
  const std::string head = "|Velari|Ormish\nShips|Lost|Ships|Lost\n";
};

// Only the hull sizes either side brought have a line; a battle without a
// colony names the star and has no base or weapon lines.
TEST_F(EndMessage, ShipLinesByHullSizeOnlyForSizesBrought) {
  qcombat& q = battle(0, 1, -1);
  record(q, 0, 1, true);
  record(q, 0, 1, false);
  record(q, 1, 3, true);
  record(q, 0, 5, false);
  const endOfCombatMessage m = buildEndOfCombatMessage(*g, 2, 0, 1);
  EXPECT_FALSE(m.error);
  EXPECT_EQ(m.title, "Battle at Brellis");
  EXPECT_EQ(columns(m.text), head + "|2|1|" + hull(1, true) + "|-|-\n" +  //
                                 "|-|-|" + hull(3, true) + "|1|1\n" +     //
                                 "|1|-|" + hull(5, true) + "|-|-\n" +     //
                                 "\n\n#The attacker won.");
  // A battle without a colony looks no colony up.
  for (const std::string& l : logged()) EXPECT_EQ(l.find("colony -1"), std::string::npos) << l;
}

// Over a colony: the title names the planet, the base has a line of its
// own, then the planetary weapons it had, in the order 26, 27, 47, 42,
// lost shown as 1.
TEST_F(EndMessage, TheBaseAndThePlanetaryWeaponsFollowTheShips) {
  qcombat& q = battle(0, 1, 5);
  record(q, 0, 2, false);
  record(q, 1, 6, false);
  q.flags = 2 | 8;  // 27 and 47 left after the battle
  const endOfCombatMessage m = buildEndOfCombatMessage(*g, 2, 1 | 2 | 4 | 8, -1);
  EXPECT_FALSE(m.error);
  EXPECT_EQ(m.title, "Battle at " + planetName(*g, 10));
  EXPECT_EQ(columns(m.text), head + "|1|-|" + hull(2, true) + "|-|-\n" +  //
                                 "|" + hull(6, false) + "|1|-\n" +        //
                                 "|" + building(26) + "|1|1\n" +          //
                                 "|" + building(27) + "|1|-\n" +          //
                                 "|" + building(47) + "|1|-\n" +          //
                                 "|" + building(42) + "|1|1\n" +          //
                                 "\n\n#The defender won.");
  // Without base and weapons only the ships and the outcome.
  qcombat& bare = battle(0, 1, 5);
  record(bare, 0, 2, true);
  EXPECT_EQ(columns(buildEndOfCombatMessage(*g, 2, 0, 0).text),
            head + "|1|1|" + hull(2, true) + "|-|-\n\n\n#Neither side won.");
}

// At the Veydran home (the star index past the last star) the title names
// it and the home planet (hull size 8) is the base line.
TEST_F(EndMessage, AtTheVeydranHomeTheHomePlanetIsTheBase) {
  qcombat& q = battle(0, 8, -1);
  record(q, 0, 4, false);
  record(q, 8, 1, true);
  record(q, 8, 8, true);
  const endOfCombatMessage m = buildEndOfCombatMessage(*g, g->state->NumStars, 0, 1);
  EXPECT_EQ(m.title, "Battle at Veydres");
  EXPECT_EQ(columns(m.text), "|Velari|Veydran\nShips|Lost|Ships|Lost\n|-|-|" + hull(1, true) +
                                 "|1|1\n|1|-|" + hull(4, true) + "|-|-\n|" + hull(8, false) +
                                 "|1|1\n\n\n#The attacker won.");
}

TEST_F(EndMessage, SideNamesAndTheNamelessSideLoggedOnce) {
  const std::pair<int, const char*> sides[] = {{0, "Velari"},  {8, "Veydran"},  {9, "Guardian"},
                                               {10, "Amoeba"}, {11, "Crystal"}, {12, "Kraken"},
                                               {13, "Eel"},    {14, "Hydra"},   {15, ""}};
  for (const auto& [side, want] : sides) EXPECT_EQ(combatSideName(*g, side), want) << side;
  EXPECT_EQ(nonPlayerName(*g, 15), "");
  int said = 0;
  for (const std::string& l : logged())
    said += l.find("Build_End_Of_Combat_Message_: side 15 has no name") != std::string::npos;
  EXPECT_EQ(said, 1);
}

}  // namespace
}  // namespace starmantle::game

namespace starmantle::game {
namespace {

// SAVE3.GAM with strategic combat on: empire 1's fleet attacks the human's
// ships at its home; the human is warned, and the end message follows in
// a text box.
class StrategicEndMessage : public testing::BoxTest {};

TEST_F(StrategicEndMessage, AStrategicBattleOfTheHumanEndsWithTheMessageBox) {
  testing::Script script{.frames = 1500};
  for (int f = 100; f < 1500; f += 60) script.clicks.push_back(testing::clickAt(320, 240, f));
  std::vector<nlohmann::ordered_json> boxes;
  auto r = play(script, [&](Game& g) -> Result<void> {
    auto loaded = loadGame(g, 2);
    if (!loaded) return fail(loaded.error());
    if (!*loaded) return fail("SAVE3.GAM did not load");
    g.settings.Data[216] = 1;
    watchBox(g, boxes);
    combatResult result;
    do1Combat(g, testkit::kComputerBattleStar, 1, 0, -1, &result, false);
    EXPECT_NE(result.title.find("Battle at "), std::string::npos) << result.title;
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
  bool shown = false;
  for (const auto& b : boxes)
    shown = shown || b.value("box", "").find("Ships") != std::string::npos;
  EXPECT_TRUE(shown) << boxes.size();
}

}  // namespace
}  // namespace starmantle::game
