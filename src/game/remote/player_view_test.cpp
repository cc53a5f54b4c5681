/*
 * Checks what one empire is shown of a game and what the view and orders entry point answers. The
 * helpers turn playerView's result into ordered JSON and then into text, so two whole views can be
 * compared with fixed text, key order included. The other tests write straight into the loaded
 * State and look at the part of the view that should react: a planet's known fields, the lists,
 * the queue codes, the detected ships. They may leave their changes behind, because the fixture
 * copies both loaded states back before the next test.
 */
#include "game/remote/player_view.h"

#include "game/galaxy/ships.h"
#include "game/remote/player_view_fixture_test.h"

namespace starmantle::game {
namespace {

using json = nlohmann::ordered_json;

// The view with every list entry on a line of its own.
std::string lines(const json& view) {
  // A failed comparison of two long texts is readable when it can be shown line by line, so arrays
  // are broken up here and the rest stays compact. The result ends with a newline, which is why
  // the expected texts end with one before their closing delimiter.
  std::string out;
  for (const auto& [key, value] : view.items()) {
    // Objects such as setup and me, and a null too, take this branch and go on one line with their
    // key. A list that came out as null would therefore read "ships: null" and differ from an
    // empty list.
    if (!value.is_array()) {
      out += key + ": " + value.dump() + "\n";
      continue;
    }
    // An empty array gives its key line and nothing under it; the entries are indented by two
    // spaces, as in the expected texts.
    out += key + ":\n";
    for (const json& item : value) out += "  " + item.dump() + "\n";
  }
  return out;
}

// Takes the direct way from the game to the document, without agentViewAct, so these tests do not
// depend on which player is current: p names the viewer.
json view(Game& g, int p) { return playview::toJson(playerView(g, p)); }

// The human of SAVE1.GAM at home with its fleet of twelve, one computer
// empire met; the home queues armour barracks (building 2) and may also be
// given trade goods, housing, android scientists, spies and a small
// warship. Research groups 1..8 stand open.
constexpr std::string_view kFirstView =
    R"golden(setup: {"difficulty":2,"galaxy_size":0,"galaxy_age":0,"players":2,"tech_level":0}
me: {"player":0,"stardate":35017,"race":0,"bc":100,"tax":2,"research_points":30,"research_field":0,"research_app":0,"food":0,"income":0,"industry":0,"research":0,"population":0,"command_total":0,"command_used":0,"freighters_total":0,"freighters_free":0,"ftl_speed":3,"fuel_range":10,"home_planet":0,"field_status":[0,2,2,2,2,2,2,2,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"research_options":[1,2,6,8,74,75,76,78,79,80,81,147,148,149,150,153,154],"research_due":false}
designs:
  {"size":0,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":2,"combat_speed":0,"cost":10}
  {"size":0,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":0}
  {"size":0,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":0}
  {"size":0,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":0}
  {"size":0,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":40}
  {"size":0,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":0}
players:
  {"eliminated":false,"contact":0,"race":0,"relations":0,"treaty":0}
  {"eliminated":false,"contact":1,"race":1,"relations":0,"treaty":0}
stars:
  {"x":40,"y":40,"size":2,"class":0,"special":0,"wormhole":-1,"nebula":0,"visited":true,"mine":true,"others":false,"blockaded":false,"own_ships":12,"own_weapons":1,"other_ships":0,"other_weapons":0,"monsters":0}
  {"x":110,"y":40,"size":2,"class":1,"special":0,"wormhole":-1,"nebula":0,"visited":false,"mine":false,"others":false,"blockaded":false,"own_ships":0,"own_weapons":0,"other_ships":2,"other_weapons":0,"monsters":0}
  {"x":180,"y":40,"size":2,"class":2,"special":0,"wormhole":-1,"nebula":0,"visited":false,"mine":false,"others":false,"blockaded":false,"own_ships":0,"own_weapons":0,"other_ships":0,"other_weapons":0,"monsters":0}
  {"x":250,"y":40,"size":2,"class":3,"special":0,"wormhole":-1,"nebula":0,"visited":false,"mine":false,"others":false,"blockaded":false,"own_ships":0,"own_weapons":0,"other_ships":0,"other_weapons":0,"monsters":0}
  {"x":320,"y":40,"size":2,"class":4,"special":0,"wormhole":-1,"nebula":0,"visited":false,"mine":false,"others":false,"blockaded":false,"own_ships":0,"own_weapons":0,"other_ships":0,"other_weapons":0,"monsters":0}
  {"x":390,"y":40,"size":2,"class":5,"special":0,"wormhole":-1,"nebula":0,"visited":false,"mine":false,"others":false,"blockaded":false,"own_ships":0,"own_weapons":0,"other_ships":0,"other_weapons":0,"monsters":0}
planets:
  {"star":0,"orbit":0,"type":3,"size":2,"gravity":0,"minerals":2,"special":0,"known":true,"owner":0,"pop":8,"outpost":false,"climate":0,"max_farms":0}
  {"star":0,"orbit":1,"type":2,"size":2,"gravity":0,"minerals":2,"special":0,"known":true,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":1,"orbit":0,"type":3,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":1,"orbit":1,"type":1,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":2,"orbit":0,"type":2,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":2,"orbit":1,"type":3,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":3,"orbit":0,"type":1,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":3,"orbit":1,"type":2,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":4,"orbit":0,"type":3,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":4,"orbit":1,"type":1,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":5,"orbit":0,"type":2,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":5,"orbit":1,"type":3,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":0,"orbit":2,"type":1,"size":0,"gravity":0,"minerals":3,"special":0,"known":true,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
colonies:
  {"id":0,"planet":0,"pop":8,"farmers":3,"workers":3,"scientists":2,"output":[0,0,0,0],"morale":0,"pollution":0,"outpost":false,"production":0,"marines":8,"armor":0,"queue":[2,-1,-1,-1,-1,-1,-1],"buildings":[4,9,10,14,40],"can_build":[2,-2,-3,-6,-7,-1000]}
ships:
  {"id":0,"status":0,"x":40,"y":40,"at":0,"dest":-1,"can_order":true,"experience":0,"design":{"size":0,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":10},"eta":0}
  {"id":1,"status":0,"x":40,"y":40,"at":0,"dest":-1,"can_order":true,"experience":0,"design":{"size":1,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":30},"eta":0}
  {"id":4,"status":0,"x":40,"y":40,"at":0,"dest":-1,"can_order":true,"experience":0,"design":{"size":1,"type":1,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":20},"eta":0}
  {"id":5,"status":0,"x":40,"y":40,"at":0,"dest":-1,"can_order":true,"experience":0,"design":{"size":1,"type":2,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":30},"eta":0}
  {"id":6,"status":0,"x":40,"y":40,"at":0,"dest":-1,"can_order":true,"experience":0,"design":{"size":0,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":40},"eta":0}
  {"id":7,"status":0,"x":40,"y":40,"at":0,"dest":-1,"can_order":true,"experience":0,"design":{"size":1,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":50},"eta":0}
  {"id":8,"status":0,"x":40,"y":40,"at":0,"dest":-1,"can_order":true,"experience":0,"design":{"size":2,"type":0,"shield":1,"drive":1,"computer":0,"armor":0,"weapons":0,"combat_speed":3,"cost":60},"eta":0}
  {"id":9,"status":0,"x":40,"y":40,"at":0,"dest":-1,"can_order":true,"experience":0,"design":{"size":3,"type":0,"shield":0,"drive":1,"computer":1,"armor":0,"weapons":1,"combat_speed":0,"cost":70},"eta":0}
  {"id":10,"status":0,"x":40,"y":40,"at":0,"dest":-1,"can_order":true,"experience":0,"design":{"size":4,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":80},"eta":0}
  {"id":11,"status":0,"x":40,"y":40,"at":0,"dest":-1,"can_order":true,"experience":0,"design":{"size":0,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":90},"eta":0}
  {"id":12,"status":0,"x":40,"y":40,"at":0,"dest":-1,"can_order":true,"experience":0,"design":{"size":1,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":100},"eta":0}
  {"id":13,"status":0,"x":40,"y":40,"at":0,"dest":-1,"can_order":true,"experience":0,"design":{"size":2,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":110},"eta":0}
)golden";

// The human of SAVE2.GAM: nothing to research, an empty queue, one ship in
// flight to star 2 (not to be ordered) and one leaving for star 6; empire
// 1's four ships at its unvisited home star 1 (its fifth is marked for
// removal), the planets there unknown.
constexpr std::string_view kSecondView =
    R"golden(setup: {"difficulty":2,"galaxy_size":0,"galaxy_age":0,"players":4,"tech_level":0}
me: {"player":0,"stardate":35100,"race":0,"bc":150,"tax":2,"research_points":30,"research_field":0,"research_app":0,"food":0,"income":0,"industry":0,"research":0,"population":0,"command_total":0,"command_used":0,"freighters_total":0,"freighters_free":0,"ftl_speed":1,"fuel_range":6,"home_planet":0,"field_status":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"research_options":[],"research_due":false}
designs:
  {"size":0,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":10}
  {"size":0,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":0}
  {"size":0,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":0}
  {"size":0,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":0}
  {"size":0,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":0}
  {"size":0,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":0}
players:
  {"eliminated":false,"contact":0,"race":0,"relations":0,"treaty":0}
  {"eliminated":false,"contact":1,"race":1,"relations":0,"treaty":0}
  {"eliminated":false,"contact":1,"race":2,"relations":0,"treaty":3}
  {"eliminated":false,"contact":1,"race":3,"relations":0,"treaty":0}
stars:
  {"x":40,"y":40,"size":2,"class":0,"special":0,"wormhole":-1,"nebula":0,"visited":true,"mine":true,"others":false,"blockaded":false,"own_ships":0,"own_weapons":0,"other_ships":0,"other_weapons":0,"monsters":0}
  {"x":110,"y":40,"size":2,"class":1,"special":0,"wormhole":-1,"nebula":0,"visited":false,"mine":false,"others":false,"blockaded":false,"own_ships":0,"own_weapons":0,"other_ships":4,"other_weapons":4,"monsters":0}
  {"x":180,"y":40,"size":2,"class":2,"special":0,"wormhole":-1,"nebula":0,"visited":false,"mine":false,"others":false,"blockaded":false,"own_ships":1,"own_weapons":0,"other_ships":0,"other_weapons":0,"monsters":0}
  {"x":250,"y":40,"size":2,"class":3,"special":0,"wormhole":-1,"nebula":0,"visited":false,"mine":false,"others":false,"blockaded":false,"own_ships":0,"own_weapons":0,"other_ships":0,"other_weapons":0,"monsters":0}
  {"x":320,"y":40,"size":2,"class":4,"special":0,"wormhole":-1,"nebula":0,"visited":false,"mine":false,"others":false,"blockaded":false,"own_ships":0,"own_weapons":0,"other_ships":0,"other_weapons":0,"monsters":0}
  {"x":390,"y":40,"size":2,"class":5,"special":0,"wormhole":-1,"nebula":0,"visited":false,"mine":false,"others":false,"blockaded":false,"own_ships":0,"own_weapons":0,"other_ships":0,"other_weapons":0,"monsters":0}
  {"x":40,"y":100,"size":2,"class":0,"special":81,"wormhole":-1,"nebula":0,"visited":false,"mine":false,"others":false,"blockaded":false,"own_ships":1,"own_weapons":0,"other_ships":0,"other_weapons":0,"monsters":0}
  {"x":110,"y":100,"size":2,"class":1,"special":0,"wormhole":-1,"nebula":0,"visited":false,"mine":false,"others":false,"blockaded":false,"own_ships":0,"own_weapons":0,"other_ships":0,"other_weapons":0,"monsters":0}
planets:
  {"star":0,"orbit":0,"type":5,"size":2,"gravity":0,"minerals":2,"special":0,"known":true,"owner":0,"pop":8,"outpost":false,"climate":9,"max_farms":0}
  {"star":0,"orbit":1,"type":5,"size":2,"gravity":0,"minerals":2,"special":0,"known":true,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":1,"orbit":0,"type":5,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":1,"orbit":1,"type":3,"size":3,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":2,"orbit":0,"type":5,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":2,"orbit":1,"type":5,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":3,"orbit":0,"type":5,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":3,"orbit":1,"type":5,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":4,"orbit":0,"type":5,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":4,"orbit":1,"type":5,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":5,"orbit":0,"type":5,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":5,"orbit":1,"type":5,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":6,"orbit":0,"type":5,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":6,"orbit":1,"type":5,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":7,"orbit":0,"type":5,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
  {"star":7,"orbit":1,"type":5,"size":2,"gravity":0,"minerals":2,"special":0,"known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0}
colonies:
  {"id":0,"planet":0,"pop":8,"farmers":3,"workers":3,"scientists":2,"output":[0,0,0,0],"morale":0,"pollution":0,"outpost":false,"production":0,"marines":8,"armor":0,"queue":[-1,-1,-1,-1,-1,-1,-1],"buildings":[],"can_build":[-2,-3,-7,-1000]}
ships:
  {"id":0,"status":1,"x":60,"y":40,"at":-1,"dest":2,"can_order":false,"experience":0,"design":{"size":0,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":10},"eta":2}
  {"id":1,"status":2,"x":40,"y":40,"at":-1,"dest":6,"can_order":true,"experience":0,"design":{"size":1,"type":0,"shield":0,"drive":0,"computer":0,"armor":0,"weapons":0,"combat_speed":0,"cost":30},"eta":2}
)golden";

// Compares complete views, so a field added, renamed or moved in toJson changes both expected
// texts. The json alias is nlohmann's ordered_json, which keeps the keys in the order of
// insertion; with the plain json type they would come out sorted by name.
TEST_F(PlayerViewTest, TheViewsOfTheTwoLoadedGames) {
  EXPECT_EQ(lines(view(g1, 0)), kFirstView);
  // The second game covers what the first cannot: ships under way with a destination and an eta,
  // an empty build queue, four players and an empty list of research options.
  EXPECT_EQ(lines(view(g2, 0)), kSecondView);
}

// Looks at the same planet twice, before and after the star is visited, with nothing else changed
// in between. What differs between the two texts is thus exactly what the visit reveals.
TEST_F(PlayerViewTest, AnUnvisitedPlanetShowsOnlyItsBody) {
  State& s = *g1.state;
  // Planet 2 at star 1 (unvisited) colonised by empire 1, with farmland.
  s.Planets[2].Climate = 5;
  // The values written here are not 0, so a 0 for climate and max_farms in the first text must
  // come from the hiding and not from an empty planet.
  s.Planets[2].MaxFarms = 3;
  // The special belongs to the body of the planet: the expected text has 4 for it even while known
  // is false.
  s.Planets[2].Special = 4;
  // The planet names its colony and the colony names its owner, so both links have to be set
  // before the view can report empire 1 as the owner.
  s.Planets[2].Colony = 1;
  s.Colonies[1].Owner = 1;
  // Entry 2 of the view's list is Planets[2], since the list follows the state's planet order. The
  // owner must read -1 here although the colony exists, or the view would give away an empire's
  // settlement at an unvisited star.
  EXPECT_EQ(view(g1, 0)["planets"][2].dump(),
            R"({"star":1,"orbit":0,"type":3,"size":2,"gravity":0,"minerals":2,"special":4,)"
            R"("known":false,"owner":-1,"pop":0,"outpost":false,"climate":0,"max_farms":0})");
  // Viewer 0 has now been to star 1. This one write turns known to true and lets owner 1, climate
  // 5 and max_farms 3 through.
  s.Stars[1].Visited = 1;
  EXPECT_EQ(view(g1, 0)["planets"][2].dump(),
            R"({"star":1,"orbit":0,"type":3,"size":2,"gravity":0,"minerals":2,"special":4,)"
            R"("known":true,"owner":1,"pop":0,"outpost":false,"climate":5,"max_farms":3})");
}

// Pins down a difference in the JSON that a reading program has to cope with: colonies and ships
// become null when the empire has none, while research_options stays an array. The second game is
// used because its human has nothing to research to begin with.
TEST_F(PlayerViewTest, AnEmpireWithNothingHasNullListsButEmptyResearchOptions) {
  State& s = *g2.state;
  // Colony 0 is the human's sole entry in the expected view of this game, so handing it to empire
  // 1 empties the list.
  s.Colonies[0].Owner = 1;
  // Both of the human's ships go to empire 3, whichever indexes they have. The empire itself is
  // not eliminated, so agentViewAct still answers with a view and not with "no empire".
  for (int i = 0; i < s.NumShips; ++i)
    if (s.Ships[static_cast<std::size_t>(i)].Owner == 0)
      s.Ships[static_cast<std::size_t>(i)].Owner = 3;
  // Goes through the text that agentViewAct returns, as a caller would get it; true asks for the
  // view, and no orders are given. Parsing it back also proves that the answer is valid JSON.
  const json v = json::parse(agentViewAct(g2, true, nullptr));
  // The document is const, and reading a missing key from a const nlohmann document is not
  // allowed, so these lines also rely on the keys being present with a null value.
  EXPECT_EQ(v["colonies"], nullptr);
  EXPECT_EQ(v["ships"], nullptr);
  // An empty array and null are different values in nlohmann's comparison, so a null here would
  // fail the test.
  EXPECT_EQ(v["me"]["research_options"], json::array());
}

// Follows a ship through the build queue. The queue does not hold the ship code itself but an
// entry that points at a ship record, and the view has to turn that entry back into a code.
TEST_F(PlayerViewTest, AQueuedShipShowsAsItsShipCode) {
  State& s = *g1.state;
  s.Players[0].AppStatus[41] = 3;  // colony ships
  auto& q = s.Colonies[0].Queue;
  // queueEntry translates the code asked for into the number that is stored. Slot 0 keeps the
  // armour barracks from the loaded game, which shows that buildings and ships can stand in one
  // queue.
  q[1] = static_cast<std::int16_t>(queueEntry(g1, 0, -1000));
  q[2] = static_cast<std::int16_t>(queueEntry(g1, 0, -1008));
  // Entries for ships lie at -100 and below: entry -100 is ship 0, entry -114 would be ship 14.
  // The assertions stop the test on any other value, which would make the ship index computed
  // further down negative.
  ASSERT_LE(q[1], -100);
  ASSERT_LE(q[2], -100);
  // The building shows as its own number 2, the two entries as the codes they were made from, and
  // the four unused slots as -1.
  EXPECT_EQ(view(g1, 0)["colonies"][0]["queue"].dump(), "[2,-1000,-1008,-1,-1,-1,-1]");
  // A ship of slot 4 (the small Lancer), hull size 1 now.
  s.Ships[static_cast<std::size_t>(-100 - q[1])].Design.Size = 1;
  // The entry in the queue has not changed, but the hull size in the ship's design has gone to 1,
  // and the code follows from -1000 to -1001. It is therefore worked out from the ship at the time
  // of the view.
  EXPECT_EQ(viewQueueCode(g1, q[1]), -1001);
  // One above the range of ship entries, so the number passes through unchanged.
  EXPECT_EQ(viewQueueCode(g1, -99), -99);
  // By the same arithmetic this would be ship 500; here too the number must come back as it is and
  // not be turned into a ship code.
  EXPECT_EQ(viewQueueCode(g1, -600), -600);
}

// Detection for one empire must leave no trace in the game, because a view may be asked for while
// another empire is current and the stacks are in use.
TEST_F(PlayerViewTest, DetectionPutsTheStacksAndThePlayerBack) {
  State& s = *g2.state;
  // The fixture puts back the state and colonyHandle but not the stacks, so they are built here to
  // have a known content to compare with.
  findShipStacks(g2);
  // A copy by value; a reference or pointer would follow the change that the test wants to catch.
  const shipStacks before = *g2.stacks;
  // The current player now differs both from the viewer, 0, and from the one the stacks were built
  // under. If detectedShips left the viewer as current player, the check below would find 0 and
  // not 2.
  s.PlayerNum = 2;
  const std::vector<bool> seen = detectedShips(g2, 0);
  EXPECT_EQ(s.PlayerNum, 2);
  EXPECT_EQ(g2.stacks->count, before.count);
  EXPECT_TRUE(g2.stacks->start == before.start);
  // The result is indexed by ship number, one flag for each ship of the state. The size is
  // asserted first because the two reads that follow would otherwise run past a short vector.
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(s.NumShips));
  EXPECT_TRUE(seen[2]) << "empire 1's ship at its home";
  EXPECT_FALSE(seen[3]) << "marked for removal, in no stack";
}

// Covers the refusals that come before any view is built or order carried out. The answer is plain
// text and not JSON; services.h gives it the status 409.
TEST_F(PlayerViewTest, NoEmpireWithoutALivingCurrentPlayer) {
  State& s = *g1.state;
  // The first game has two empires, numbers 0 and 1: -1 lies below them, 2 is the first number
  // past the end and 7 lies well beyond.
  for (int p : {-1, 2, 7}) {
    s.PlayerNum = static_cast<std::int16_t>(p);
    EXPECT_EQ(agentViewAct(g1, true, nullptr), "no empire") << p;
  }
  s.PlayerNum = 0;
  // Player 0 exists but is out of the game, which has to be refused as well, this time on the side
  // that takes orders.
  s.Players[0].Eliminated = 1;
  const playview::Orders orders;
  EXPECT_EQ(agentViewAct(g1, false, &orders), "no empire");
  s.Players[0].Eliminated = 0;
  // With the flag cleared and nothing else touched, the same empty set of orders goes through, so
  // the elimination alone caused the refusal. No order was given and none is listed as refused.
  EXPECT_EQ(agentViewAct(g1, false, &orders), R"({"ok":true,"refused":[]})");
}

}  // namespace
}  // namespace starmantle::game
