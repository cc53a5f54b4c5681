/*
 * Checks the JSON that agentState builds from a game, and calls agentScreenName, agentOptions and
 * agentCanBuild directly for the parts they supply. The tests edit the fixture's game g and its
 * state s in place, then compare either dumped text or single members. Comparing a whole dump also
 * pins the key order, because ordered_json keeps members in the order they were added. Edits pile
 * up within a test, so later expectations often depend on values set further up; tables that must
 * not inherit from the row before call SetUp() again.
 */
#include <string>
#include <vector>

#include "base/log.h"
#include "game/colony/buildq_state.h"
#include "game/colony/colony_screen.h"
#include "game/colony/colsum_state.h"
#include "game/galaxy/system_display.h"
#include "game/remote/remote.h"
#include "game/remote/remote_fixture_test.h"
#include "game/remote/services.h"

namespace starmantle::game {
namespace {

using json = nlohmann::ordered_json;

// Names come back in the order they were added, so comparing two of these lists tests the order as
// well as the set of keys.
std::vector<std::string> keys(const json& j) {
  std::vector<std::string> out;
  for (const auto& [k, v] : j.items()) out.push_back(k);
  return out;
}

using Keys = std::vector<std::string>;

TEST_F(RemoteTest, OutsideAGameTheStateHoldsTheScreenTheBoxAndAnEmptyStardate) {
  struct Case {
    const char* name;
    int screen;
    int players;
    bool box;
    const char* want;
  };
  const Case cases[] = {
      {"main menu", kScreenMainMenu, 2, false, R"j({"screen":"main menu","stardate":""})j"},
      {"multiplayer", kScreenMultiplayer, 2, false, R"j({"screen":"multiplayer","stardate":""})j"},
      {"no game loaded", kScreenMain, 0, true,
       R"j({"screen":"over main","box":"Hi","box_kind":"message","stardate":""})j"},
  };
  for (const Case& c : cases) {
    // Running the fixture's setup again keeps one row's screen, player count and box from reaching
    // the next.
    SetUp();
    g.currentScreen = c.screen;
    s.NumPlayers = static_cast<std::int16_t>(c.players);
    g.ub->textBoxing = c.box;
    // The text is set for every row, yet only the row with textBoxing on expects "box": the flag
    // decides, not leftover text.
    g.ub->agentText = "Hi";
    EXPECT_EQ(agentState(g).dump(), c.want) << c.name;
  }
}

TEST_F(RemoteTest, TheLoadedGameInItsKeyOrder) {
  mainFields();
  const json j = agentState(g);
  // A key that is added, dropped or moved fails here, before the values are looked at.
  EXPECT_EQ(keys(j),
            (Keys{"screen", "stardate", "player", "colonies", "fleets", "stars", "options"}));
  EXPECT_EQ(j["screen"], "main");
  EXPECT_EQ(j["stardate"], "3501.7");
  // "research" names the field being researched.
  EXPECT_EQ(
      j["player"].dump(),
      R"j({"race":"Velari","bc":100,"research":"Founding Lore","research_rp":0,"food":0,"designs":["Scout","Lancer"],)j"
      R"j("others":[{"race":"Ormish","human":false,"relations":0,"treaty":"none"}]})j");
  const json& home = j["colonies"][0];
  EXPECT_EQ(keys(home), (Keys{"name", "star", "pop", "farmers", "workers", "scientists", "output",
                              "queue", "can_build"}));
  EXPECT_EQ(home["name"], "Aldera Prime");
  EXPECT_EQ(home["star"], "Aldera");
  // The queue has seven slots, and the unused ones, which hold -1, are not listed.
  EXPECT_EQ(home["queue"].size(), 1u);
  EXPECT_FALSE(home["can_build"].empty());
  // Thirteen ships at one star make a single group, while the two couriers, bound for different
  // stars, make one each.
  EXPECT_EQ(j["fleets"].dump(),
            R"j([{"at":"Aldera","ships":["Scout (scout)","Frigate (warship)",)j"
            R"j("Colony Ship (colony)","Transport (transport)","Warship 1 (warship)",)j"
            R"j("Warship 2 (warship)","Warship 3 (warship)","Warship 4 (warship)",)j"
            R"j("Warship 5 (warship)","Warship 6 (warship)","Warship 7 (warship)",)j"
            R"j("Warship 8 (warship)","Outpost Ship (outpost)"]},)j"
            R"j({"to":"Cantor","eta":1,"ships":["Courier 1 (warship)"]},)j"
            R"j({"to":"Dovak","eta":2,"ships":["Courier 2 (warship)"]}])j");
  ASSERT_EQ(j["stars"].size(), 6u);
  EXPECT_EQ(j["stars"][0]["planets"][0].dump(),
            R"j({"name":"Aldera Prime","kind":"planet","size":2,"climate":0,"minerals":2,)j"
            R"j("owner":"Velari"})j");
  EXPECT_EQ(j["stars"][1].dump(), R"j({"name":"Brellis","x":110,"y":40,"owner":"Ormish"})j")
      << "not visited: no planets";
  // A star with neither an owner nor a visit has no such keys at all, rather than keys holding
  // null.
  EXPECT_EQ(j["stars"][2].dump(), R"j({"name":"Cantor","x":180,"y":40})j");
}

TEST_F(RemoteTest, EmptyListsAreLeftOutOrWrittenAsNull) {
  // A design counts by its name: with every name blank the list is written as null, while an empty
  // list of rivals drops its key.
  for (auto& d : s.Players[0].Designs) d.Name.fill(0);
  s.Players[0].Contact.fill(0);
  s.Colonies[0].Queue.fill(-1);
  s.Colonies[0].IsOutpost = 1;
  s.Players[0].AppStatus.fill(0);
  s.Stars[0].Visited = 0;
  s.Stars[0].Owner = 9;  // no such player: no owner
  const json j = agentState(g);
  EXPECT_EQ(j["player"]["designs"], nullptr);
  EXPECT_FALSE(j["player"].contains("others"));
  EXPECT_EQ(j["colonies"][0]["outpost"], true);
  EXPECT_EQ(j["colonies"][0]["queue"], nullptr);
  EXPECT_EQ(j["stars"][0].dump(), R"j({"name":"Aldera","x":40,"y":40})j");
  EXPECT_FALSE(j.contains("options")) << "no engine, no fields";

  // Without colonies and ships the keys go.
  s.NumColonies = 0;
  // Only the counts go to zero and the records stay in their arrays, so the lists must be bounded
  // by the counts.
  s.NumShips = 0;
  const json bare = agentState(g);
  EXPECT_FALSE(bare.contains("colonies"));
  EXPECT_FALSE(bare.contains("fleets"));
}

TEST_F(RemoteTest, RivalsTreatiesAndAgreements) {
  // The values 4, 5 and 6 share one word, and 7, which has no word, must give "?" rather than
  // fail.
  const std::pair<int, const char*> treaties[] = {{0, "none"},     {1, "non-aggression pact"},
                                                  {2, "alliance"}, {3, "peace"},
                                                  {4, "war"},      {5, "war"},
                                                  {6, "war"},      {7, "?"}};
  for (const auto& [t, word] : treaties) {
    s.Players[0].TreatyStatus[1] = static_cast<std::uint8_t>(t);
    EXPECT_EQ(agentState(g)["player"]["others"][0]["treaty"], word) << t;
  }
  s.Players[0].TradeTreaty[1] = 1;
  // A 2 here and a 1 in the trade treaty both come out as plain true.
  s.Players[0].ResearchTreaty[1] = 2;
  s.Players[0].Relations[1] = -40;
  s.Players[1].Objective = 100;
  // The "?" is left over from the loop, whose last row set the treaty to 7. An Objective of 100 is
  // what turns "human" to true.
  EXPECT_EQ(agentState(g)["player"]["others"][0].dump(),
            R"j({"race":"Ormish","human":true,"relations":-40,"treaty":"?",)j"
            R"j("trade_treaty":true,"research_treaty":true})j");
  // The eliminated empire was the only rival, so the whole key goes, not just its entry.
  s.Players[1].Eliminated = 1;
  EXPECT_FALSE(agentState(g)["player"].contains("others"));
}

TEST_F(RemoteTest, FleetsGroupByStatusLocationAndEta) {
  // Ships 0..3 of the human only, in index order.
  s.NumShips = 0;
  // Clears the slot first, so the design type stays 0 and prints as a warship. The count becomes i
  // + 1, so ships must be added in rising index order; going back to a lower index would cut off
  // the later ones.
  auto ship = [&](int i, int status, int location, int eta) {
    Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    sh = Ship{};
    sh.Design.Name = {'S', static_cast<std::uint8_t>('0' + i)};
    sh.Owner = 0;
    sh.Status = static_cast<std::uint8_t>(status);
    sh.Location = static_cast<std::int16_t>(location);
    sh.ETA = static_cast<std::uint8_t>(eta);
    s.NumShips = static_cast<std::int16_t>(i + 1);
  };
  // A location from 1000 up means travelling to star location - 1000, so 1003 is star 3, Dovak.
  // From 500 up the offset is 500, so 502 is star 2, Cantor.
  ship(0, 2, 1003, 2);  // to Dovak in 2
  ship(1, 0, 0, 0);     // at Aldera
  ship(2, 2, 1003, 3);  // to Dovak in 3: a group of its own
  ship(3, 2, 1003, 2);  // joins ship 0
  ship(4, 1, 502, 1);   // from deep space to Cantor
  ship(5, 0, 0, 0);     // joins ship 1
  ship(6, 6, 0, 0);     // set aside in a queue: left out
  ship(7, 0, 99, 0);    // at no star
  ship(8, 2, 1080, 1);  // bound for no star
  ship(9, 0, 0, 0);
  s.Ships[9].Owner = 1;  // not the player's
  // Groups stand in the order of their first ship: S0, S1, S2, S4, S7, S8. The last two have no
  // valid star, so they carry neither "at" nor "to", and S8 loses its eta as well; they still stay
  // two separate groups.
  EXPECT_EQ(agentState(g)["fleets"].dump(),
            R"j([{"to":"Dovak","eta":2,"ships":["S0 (warship)","S3 (warship)"]},)j"
            R"j({"at":"Aldera","ships":["S1 (warship)","S5 (warship)"]},)j"
            R"j({"to":"Dovak","eta":3,"ships":["S2 (warship)"]},)j"
            R"j({"to":"Cantor","eta":1,"ships":["S4 (warship)"]},)j"
            R"j({"ships":["S7 (warship)"]},{"ships":["S8 (warship)"]}])j");
}

TEST_F(RemoteTest, ShipKindsComeFromTheDesign) {
  struct Case {
    int type;
    const char* name;
    const char* want;
  };
  // The name matters for type 0 alone, where "scout" in any letter case and at any place makes a
  // scout. Type 9 named Scout remains "other".
  const Case cases[] = {
      {0, "Frigate", "Frigate (warship)"},
      {0, "Scout", "Scout (scout)"},
      {0, "Big sCoUt II", "Big sCoUt II (scout)"},
      {1, "Ark", "Ark (colony)"},
      {2, "Hauler", "Hauler (transport)"},
      {3, "Odd", "Odd (other)"},
      {4, "Post", "Post (outpost)"},
      {9, "Scout", "Scout (other)"},
  };
  s.NumShips = 1;
  for (const Case& c : cases) {
    Ship& sh = s.Ships[0];
    sh.Design.Type = static_cast<std::uint8_t>(c.type);
    // copy_n writes no terminator, so without clearing, "Ark" after "Big sCoUt II" would keep the
    // tail of the longer name.
    sh.Design.Name.fill(0);
    std::copy_n(c.name, std::string_view(c.name).size(), sh.Design.Name.begin());
    EXPECT_EQ(agentState(g)["fleets"][0]["ships"][0], c.want);
  }
}

TEST_F(RemoteTest, ScreenNames) {
  struct Case {
    const char* name;
    int screen;
    bool mainUp;
    bool picker;
    const char* want;
  };
  // The picker flag changes the name on screen 0 only; with it set, screen 25 is still the build
  // queue. A screen without a name falls back to its number.
  const Case cases[] = {
      {"main with its fields", 0, true, false, "main"},
      {"main under a popup's fields", 0, false, false, "over main"},
      {"the planet picker", 0, true, true, "choose planet"},
      {"design, without a name", 3, false, false, "screen 3"},
      {"the build queue, picker or not", 25, false, true, "build queue"},
      {"colony", 1, false, false, "colony"},
      {"colonies", 20, false, false, "colonies"},
      {"tech change", 36, false, false, "tech change"},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.mainUp) mainFields();
    g.currentScreen = c.screen;
    g.mp->agentSelecting = c.picker;
    EXPECT_EQ(agentScreenName(g), c.want) << c.name;
  }
  // The turn button's field must stand in the corner, where only it does.
  SetUp();
  mainFields();
  g.e->f.fields[7].X1 = 500;
  EXPECT_EQ(agentScreenName(g), "over main");
  // The corner position is restored first, so that the count alone can cause the next result. With
  // a count of 7 the last valid index is 6, and field 7 no longer counts even though its data is
  // still there.
  g.e->f.fields[7].X1 = 540;
  g.e->f.count = 7;
  EXPECT_EQ(agentScreenName(g), "over main") << "the field is past the table's end";
}

TEST_F(RemoteTest, MainScreenOptionsAreItsButtonsAtTheirCentres) {
  mainFields();
  // The field keeps its number but lies beyond the right edge, so FLEETS is missing below while
  // its neighbours keep their places.
  field(3, 700, 440, 720, 460);  // FLEETS off the screen
  EXPECT_EQ(agentOptions(g).dump(),
            R"j([{"label":"COLONIES","x":14,"y":450},{"label":"PLANETS","x":24,"y":450},)j"
            R"j({"label":"LEADERS","x":44,"y":450},{"label":"RACES","x":54,"y":450},)j"
            R"j({"label":"INFO","x":64,"y":450},{"label":"TURN","x":570,"y":445}])j");
  g.ub->confirming = true;
  const json j = agentState(g);
  EXPECT_FALSE(j.contains("options")) << "none while a box is open";
  EXPECT_EQ(j["box_kind"], "confirm");
  g.ub->confirming = false;
  // The box is closed again before the screen changes, so the empty list comes from the screen and
  // not from the box.
  g.currentScreen = 4;
  EXPECT_EQ(agentOptions(g), json::array()) << "the fleets screen offers none";
}

TEST_F(RemoteTest, OptionsOfTheColonyScreensAndThePicker) {
  engineWithFields();
  // Field n gets its centre at x = 2n and y = 110, since (2n + 2n + 1) / 2 rounds down. Each x
  // expected below therefore names its field: x 8 is field 4.
  for (int n = 1; n <= 30; ++n) field(n, 2 * n, 100, 2 * n + 1, 120);

  g.currentScreen = 1;
  // Fields at -1000 are absent, so only the three set next can be offered. They come out as
  // CHANGE, BUY, RETURN, not in the order of their field numbers.
  g.cscr->fields.fill(-1000);
  g.cscr->fields[kCfProduction] = 4, g.cscr->fields[kCfBuy] = 3, g.cscr->fields[kCfReturn] = 1;
  EXPECT_EQ(agentOptions(g).dump(),
            R"j([{"label":"CHANGE","x":8,"y":110},{"label":"BUY","x":6,"y":110},)j"
            R"j({"label":"RETURN","x":2,"y":110}])j");

  g.currentScreen = 20;
  colonySummaryState& cs = colsumState(g);
  cs.listCol.fill(-1);
  // Row 1 shows colony 0, and the rows left at -1 offer nothing. The job fields run three to a
  // row, so row 1 owns indexes 3 to 5: farmers, workers, scientists.
  cs.listCol[1] = 0;
  cs.listF[1] = 5;
  cs.jobF[3] = 6, cs.jobF[4] = 7, cs.jobF[5] = 8;
  cs.ret = 9;
  EXPECT_EQ(agentOptions(g).dump(), R"j([{"label":"Aldera Prime","x":10,"y":110},)j"
                                    R"j({"label":"Aldera Prime farmers","x":12,"y":110},)j"
                                    R"j({"label":"Aldera Prime workers","x":14,"y":110},)j"
                                    R"j({"label":"Aldera Prime scientists","x":16,"y":110},)j"
                                    R"j({"label":"RETURN","x":18,"y":110}])j");

  g.currentScreen = 25;
  buildQueueState& q = *g.bq;
  q.bldg = {-9, 2};  // a separator's field is offered by nobody
  q.bldgF = {10, 11};
  q.mil = {-9};
  q.milF = {};  // the field list is shorter: nothing
  // Only the first slot is filled. Labels count from 1, so slot 0 with field 12 becomes "queue 1"
  // at x 24.
  q.cur = {2, -1, -1, -1, -1, -1, -1};
  q.qF = {12, 0, 0, 0, 0, 0, 0};
  q.fOK = 13, q.fCancel = 14;
  EXPECT_EQ(agentOptions(g).dump(),
            R"j([{"label":"Tamber Hall","x":22,"y":110},)j"
            R"j({"label":"queue 1: Tamber Hall","x":24,"y":110},)j"
            R"j({"label":"OK","x":26,"y":110},{"label":"CANCEL","x":28,"y":110}])j");

  g.currentScreen = 0;
  g.mp->agentSelecting = true;
  g.sd->disp = {};
  g.sd->disp[0].planet = 1;
  g.sd->disp[1].planet = 0;
  g.sd->disp[2].planet = 360;  // no such planet
  // Button 17 belongs to the planet that does not exist, so x 34 never appears. The last two slots
  // have no button and are skipped whatever planet they hold.
  g.sd->planetButtons = {15, 16, 17, -1000, -1000};
  g.mp->closeField = 18;
  EXPECT_EQ(agentOptions(g).dump(), R"j([{"label":"Aldera II","x":30,"y":110},)j"
                                    R"j({"label":"Aldera Prime (taken)","x":32,"y":110},)j"
                                    R"j({"label":"CLOSE","x":36,"y":110}])j");
  g.mp->agentSelecting = false;

  // The defence popup names a colony's owner; a planet without a colony is
  // named alone, with no look into the colony table.
  std::vector<std::string> lines;
  // Collects what is logged during the call, so that a lookup that complains in the log fails the
  // test even when the text comes out right.
  base::setLogWriter([&](std::string_view l) { lines.emplace_back(l); });
  g.mp->showing = "defense";
  g.sd->ships = {};
  EXPECT_EQ(agentOptions(g).dump(), R"j([{"label":"Aldera II","x":30,"y":110},)j"
                                    R"j({"label":"Aldera Prime (Velari)","x":32,"y":110},)j"
                                    R"j({"label":"CLOSE","x":36,"y":110}])j");
  // The writer refers to the local list, so it has to be removed before that list goes out of
  // scope.
  base::setLogWriter(nullptr);
  EXPECT_EQ(lines, std::vector<std::string>{});
  g.mp->showing.clear();
}

TEST_F(RemoteTest, CanBuildPutsThePopupsListsAndTheHandleBack) {
  // Marker values stand in the lists, and the handle names colony 1 while colony 0 is asked about,
  // so anything the call leaves behind shows up as a difference.
  g.bq->bldg = {7, 8};
  g.bq->mil = {9};
  g.colonyHandle = 1;
  const std::vector<std::string> names = agentCanBuild(g, 0);
  EXPECT_FALSE(names.empty());
  for (const std::string& n : names) EXPECT_FALSE(n.empty());
  EXPECT_EQ(g.bq->bldg, (std::vector<std::int16_t>{7, 8}));
  EXPECT_EQ(g.bq->mil, (std::vector<std::int16_t>{9}));
  EXPECT_EQ(g.colonyHandle, 1);
}

}  // namespace
}  // namespace starmantle::game
