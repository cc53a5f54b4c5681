/*
 * Checks the system display against a small faked game: orbit geometry, loading order, input
 * decoding, info box sizes and texts, and drawn pixels. Tests place planets and colonies in star 0
 * through the fixture, load the star with initSystemDisplay or doSystemPopup, and then look at
 * g->sd. Input tests open the popup first; those that need field numbers then clear the engine's
 * fields and add the display's, because the numbers exist only after that. The drawing tests draw
 * twice, since the first drawing after a load leaves the planets out. Expected values follow from
 * the fake game's tables, so changing those tables changes the numbers here.
 */
#include "game/galaxy/sysdisplay.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/field_add.h"
#include "engine/text.h"
#include "game/core/text_tables.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/map_draw_fixture_test.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/system_display.h"

namespace starmantle::game {
namespace {

// The fakegame's orbit radii (tenths of a pixel): inside the first orbit,
// orbits 0..4, outside the last.
constexpr int kRadius[7][2] = {{200, 100},  {450, 220},  {650, 320}, {850, 420},
                               {1100, 540}, {1350, 650}, {1500, 750}};

// Gives every test a visited star 0 without relying on planets being there. Call planet() before
// colonise(): it wipes the planet's record, and with it any link to a colony.
class SystemDisplayTest : public MapDrawTest {
 protected:
  void SetUp() override {
    MapDrawTest::SetUp();
    State& s = *g->state;
    // On this date a planet of star 0 on orbit 0 stands at angle 0, the first case of OrbitPlaces.
    s.Stardate = 35068;
    setText(s.Players[0].RaceName, "Velari");
    setText(s.Players[1].RaceName, "Ormish");
    setText(s.Players[0].EmperorName, "Anna");
    setText(s.Players[1].EmperorName, "Boris");
    save::Star& st = star(0, 100, 100);
    setText(st.Name, "Aldera");
    // Visited is a mask of players, so 1 means player 0, the one the tests play.
    st.Visited = 1;
    // Box 0 starts in third place so that a test can see it being brought to the front.
    s.MoveableBoxOrder = {1, 2, 0, 3, 4};
    g->ms->boxOffFlag = {-1, 0, 0, 0, 0};
    s.MoveableBoxes[0].Content = -1;
    s.MoveableBoxes[2].Content = 0;
  }
  template <std::size_t N>
  static void setText(std::array<std::uint8_t, N>& a, std::string_view t) {
    // Clears the old text, then copies at most N - 1 bytes, so a zero always ends the name.
    a.fill(0);
    std::copy_n(t.begin(), std::min(t.size(), N - 1), a.begin());
  }
  // Planet p in slot k of star 0.
  save::Planet& planet(int p, int slot, int type, int orbit, int size = 2) {
    State& s = *g->state;
    save::Planet& pl = s.Planets[static_cast<std::size_t>(p)];
    pl = {};
    // A zeroed record would point at colony 0; -1 marks the planet as free.
    pl.Colony = -1;
    pl.Star = 0;
    pl.Orbit = static_cast<std::uint8_t>(orbit);
    pl.Type = static_cast<std::uint8_t>(type);
    pl.Size = static_cast<std::uint8_t>(size);
    s.Stars[0].Planets[static_cast<std::size_t>(slot)] = static_cast<std::int16_t>(p);
    return pl;
  }
  // Takes the next free colony record and links planet and colony both ways. The star's
  // ColonyOwners mask is not touched, so a test that depends on it sets it itself.
  void colonise(int p, int owner, bool outpost = false) {
    State& s = *g->state;
    const int c = s.NumColonies++;
    save::Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    col = {};
    col.Owner = static_cast<std::int8_t>(owner);
    col.Planet = static_cast<std::int16_t>(p);
    col.IsOutpost = outpost ? 1 : 0;
    col.PopCount = 5;
    s.Planets[static_cast<std::size_t>(p)].Colony = static_cast<std::int16_t>(c);
  }
  // The star's slots in the order of the loaded records, with -1 for an empty record.
  std::array<int, 5> slotOrder() const {
    std::array<int, 5> out{};
    for (std::size_t k = 0; k < 5; ++k)
      out[k] = g->sd->disp[k].planet < 0 ? -1 : g->sd->disp[k].slot;
    return out;
  }
  // Height of an info box line: font 2 plus one pixel. It leaves font 2 set in the printer.
  int lineHeight() {
    g->e->text->P.SetStyle(2, fontColors2(*g, 2, 60, 67));
    return g->e->text->P.Height() + 1;
  }
};

// With radii of 450 and 220 tenths, angle 0 gives x = T(455) = 46 and y = -T(-5) = 1, halves going
// away from zero. At 90 degrees y = -T(215) = -22, at 270 it is -T(-225) = 23, so opposite points
// are not mirror images.
TEST_F(SystemDisplayTest, OrbitPlaces) {
  struct Case {
    std::uint32_t stardate;
    int orbit;
    orbitPoint want;
  };
  // Star 0, orbit 0 moves by stardate; angles 0, 90, 180, 270 land on the
  // radii (x = T(r + 5), y = -T(g - 5)); the class of 354 degrees wraps
  // from 32 to 0.
  const Case cases[] = {
      {35068, 0, {46, 1, 0}},
      {36494, 0, {1, -22, 8}},
      {36039, 0, {-45, 1, 16}},
      {35584, 0, {1, 23, 24}},
  };
  for (const Case& c : cases) {
    g->state->Stardate = c.stardate;
    EXPECT_EQ(orbitDisplayXY(*g, 0, c.orbit), c.want) << c.stardate;
  }
  // These two dates lie on either side of the wrap, so they catch an angle class that runs on to
  // 32.
  g->state->Stardate = 35027;
  EXPECT_EQ(orbitDisplayXY(*g, 0, 0).angleClass, 31) << "349 degrees";
  g->state->Stardate = 35139;
  EXPECT_EQ(orbitDisplayXY(*g, 0, 0).angleClass, 0) << "354 degrees";
  EXPECT_EQ(orbitRadius(*g, 6), (std::pair{1500, 750}));
}

// Arguments are the origin minus the point, so a point to the right has a negative x. Orbit n uses
// record n + 1: -45 is a point 45 pixels to the right, on the 450 tenths of orbit 0, and -85 lies
// on orbit 2. At 69 pixels down, orbit 4 is 4 away and the outer limit 6.
TEST_F(SystemDisplayTest, OrbitFromPoint) {
  struct Case {
    int x, y, want;
    const char* why;
  };
  const Case cases[] = {
      {0, 0, -1, "the origin lies on no orbit"},
      {-kRadius[1][0] / 10, 0, 0, "on the first orbit"},
      {-kRadius[3][0] / 10, 0, 2, "on the third orbit"},
      {-kRadius[5][0] / 10, 0, 4, "on the last orbit"},
      {-200, 0, -1, "far outside"},
      // Vertically record 0 is 10 px and the first orbit 22 px out: 16 is as
      // close to both, and the outer record wins.
      {0, -16, 0, "tie of the inner limit and the first orbit"},
      // Record 5 at 65 px and the outer limit at 75 px: 70 ties, and the
      // outer limit wins.
      {0, -70, -1, "tie of the last orbit and the outer limit"},
      {0, -69, 4, "nearer the last orbit"},
  };
  for (const Case& c : cases) EXPECT_EQ(orbitFromXY(*g, c.x, c.y), c.want) << c.why;
}

TEST_F(SystemDisplayTest, SlotsSortByYWithTheClassicTies) {
  // Three planets on one orbit tie; a lower one in slot 0 sends the short
  // gap-3 pass across them, so the last tied slot comes first.
  int low = -1, high = -1;
  // Searches for two orbits whose planets differ by more than two pixels in height on the
  // fixture's date, so the test does not depend on particular orbits.
  for (int a = 0; a < 5 && low < 0; ++a)
    for (int b = 0; b < 5; ++b)
      if (orbitDisplayXY(*g, 0, a).y > orbitDisplayXY(*g, 0, b).y + 2) {
        low = a;
        high = b;
        break;
      }
  // Without such a pair the planets below would have no valid orbit, so the test stops here.
  ASSERT_GE(low, 0);
  planet(10, 0, kRockyPlanet, low);
  planet(11, 1, kRockyPlanet, high);
  planet(12, 2, kRockyPlanet, high);
  planet(13, 3, kRockyPlanet, high);
  ASSERT_TRUE(initSystemDisplay(*g, 0));
  // The gap-3 step compares positions 0 and 3 and swaps them, since slot 0 lies lower: 0, 1, 2, 3
  // becomes 3, 1, 2, 0. Positions 1 and 4 stay, as the empty record's 999 is already last. The
  // tied slots 3, 1 and 2 are then left as they are.
  EXPECT_EQ(slotOrder(), (std::array{3, 1, 2, 0, -1}));
  EXPECT_EQ(g->sd->disp[4].y, 999) << "the empty slot sorts last";
  EXPECT_TRUE(g->sd->skipPlanets);
  EXPECT_EQ(g->sd->iconScanned, -1);
}

// The angle class of the planet in slot 0 decides the order. The cases sit on both sides of each
// change: the sun comes first for 3 to 11 and from 16 on, and last for 0 to 2 and 12 to 15.
TEST_F(SystemDisplayTest, SunBeforeOrAfterThePlanets) {
  struct Case {
    int angleClass;
    bool sunFirst;
  };
  const Case cases[] = {{0, false},  {2, false},  {3, true},  {11, true},
                        {12, false}, {15, false}, {16, true}, {31, true}};
  planet(10, 0, kRockyPlanet, 0);
  for (const Case& c : cases) {
    // Moves the date on day by day until the planet reaches the wanted class. The limit keeps a
    // class that never comes up from looping for ever, and the assertion below then reports it.
    std::uint32_t date = 35000;
    while (orbitDisplayXY(*g, 0, 0).angleClass != c.angleClass && date < 40000)
      g->state->Stardate = ++date;
    ASSERT_LT(date, 40000u) << c.angleClass;
    // Loads directly, because initSystemDisplay keeps a star whose tag is already loaded and could
    // leave the previous case's result in place.
    ASSERT_TRUE(loadNewSystemDisplay(*g, 0));
    EXPECT_EQ(g->sd->sunBeforePlanet, c.sunFirst) << c.angleClass;
  }
  g->state->Stars[0].Planets = {-1, 10, -1, -1, -1};
  ASSERT_TRUE(loadNewSystemDisplay(*g, 0));
  EXPECT_TRUE(g->sd->sunBeforePlanet) << "an empty slot 0";
}

// The box keeps 22 pixels from the left and top and ends at 527 and 421, so its far corner is
// (181, 157). An x of 253 or a y of 200 counts as neither side, and such stars get the upper left
// corner. One pixel further down, y = 201 already sends the box to the upper right.
TEST_F(SystemDisplayTest, CornerAwayFromTheStar) {
  constexpr int w = 346, h = 264;
  struct Case {
    int sx, sy;
    std::pair<int, int> want;
  };
  const Case cases[] = {
      {100, 100, {527 - w, 421 - h}}, {100, 201, {527 - w, 22}}, {300, 100, {22, 421 - h}},
      {253, 100, {22, 22}},           {100, 200, {22, 22}},      {300, 200, {22, 22}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(systemPopupCorner(c.sx, c.sy, w, h), c.want) << c.sx << "," << c.sy;
}

TEST_F(SystemDisplayTest, OpeningPlacesTheBoxAndItsCloseButton) {
  State& s = *g->state;
  planet(10, 0, kRockyPlanet, 0);
  colonise(10, 0);
  g->currentScreen = 0;
  ASSERT_TRUE(doSystemPopup(*g, 0));
  const MoveableBox& box = s.MoveableBoxes[0];
  EXPECT_EQ(box.Content, 0);
  EXPECT_EQ(box.Width, 346);
  EXPECT_EQ(box.Height, 264);
  // The star stands at screen point (121, 121): the box goes lower right.
  EXPECT_EQ(box.X, 527 - 346);
  EXPECT_EQ(box.Y, 421 - 264);
  // Box 0 moves from third place to the front and the others keep their order.
  EXPECT_EQ(s.MoveableBoxOrder, (std::array<std::int16_t, 5>{0, 1, 2, 3, 4}));

  // Fields from earlier would otherwise remain in the list beside those added now.
  engine::ClearFields(*g->e);
  ASSERT_TRUE(addMoveableBoxFields(*g));
  ASSERT_GE(box.Field2, 0);
  // Field2 holds an index into the engine's field list, not a position.
  const engine::Field& close = g->e->f.fields[static_cast<std::size_t>(box.Field2)];
  EXPECT_EQ(close.X1, box.X + 263);
  EXPECT_EQ(close.Y1, box.Y + 236);
  EXPECT_GE(g->sd->planetButtons[0], 0);
  EXPECT_GE(g->sd->gridField, 0);

  // Reopening the loaded star keeps its load: what the mouse points at stays.
  g->sd->iconScanned = 0;
  ASSERT_TRUE(doSystemPopup(*g, 0));
  EXPECT_EQ(g->sd->iconScanned, 0);

  g->settings.Data[4] = 1;
  // Emptying the log first makes the count of 2 come from these two openings.
  lines.clear();
  ASSERT_TRUE(doSystemPopup(*g, 0));
  ASSERT_TRUE(doSystemPopup(*g, 0));
  EXPECT_EQ(count("Draw_Exploding_Plasma_Box_ is not ported"), 2) << "logged on every opening";
}

TEST_F(SystemDisplayTest, LoadingAVisitedMonsterStarEmptiesThePopupsSpecialCache) {
  State& s = *g->state;
  save::Star& other = star(3, 300, 300);
  setText(other.Name, "Bresk");
  struct Case {
    std::uint8_t special, visited;
    bool emptied;
  };
  // Both conditions are needed. Visited 2 is player 1's bit, so for player 0 that monster star
  // counts as unvisited, and special 3 is not the monster.
  const Case cases[] = {{9, 1, true}, {9, 2, false}, {3, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "special " << int{c.special} << " visited " << int{c.visited});
    s.Stars[0].Special = c.special;
    s.Stars[0].Visited = c.visited;
    // Without this the second and third case would find the star's tag loaded, and
    // initSystemDisplay would return without doing the work under test.
    g->sd->loaded.clear();
    // A discovery popup at star 3 left its special's picture and text.
    ASSERT_TRUE(systemSpecialDesc(*g, 3));
    ASSERT_TRUE(systemSpecialAnim(*g, 3, 3));
    ASSERT_TRUE(initSystemDisplay(*g, 0));
    EXPECT_EQ(!g->mp->specialAnim, c.emptied);
    EXPECT_EQ(!g->mp->specialFrame, c.emptied);
    EXPECT_EQ(g->mp->specialDesc.empty(), c.emptied);
    // Two of the cases leave the cache filled, so it is emptied by hand before the next one.
    g->mp->specialAnim.reset();
    g->mp->specialFrame.reset();
    g->mp->specialDesc.clear();
  }
}

// Runs scanSystemDisplayFields with field numbers as the engine would report them, where -1000
// stands for no field and a negated number for a right click.
TEST_F(SystemDisplayTest, InputDecoding) {
  planet(10, 0, kGasGiant, 0);
  planet(11, 1, kRockyPlanet, 1);
  colonise(11, 1);
  planet(12, 2, kAsteroidBelt, 3);
  g->currentScreen = 0;
  ASSERT_TRUE(doSystemPopup(*g, 0));
  engine::ClearFields(*g->e);
  ASSERT_TRUE(addMoveableBoxFields(*g));
  const systemDisplay& sd = *g->sd;
  // planetButtons runs parallel to the sorted sd.disp, so a star's slot has to be looked up there
  // first. The result for a slot without a record is -1000, which matches no field.
  const auto button = [&sd](int slot) {
    for (std::size_t k = 0; k < 5; ++k)
      if (sd.disp[k].planet >= 0 && sd.disp[k].slot == slot) return sd.planetButtons[k];
    return std::int64_t{-1000};
  };
  ASSERT_GE(button(0), 0);
  ASSERT_GE(button(1), 0);
  EXPECT_EQ(button(2), -1000) << "asteroid belts have no button";

  // Point at the middle of the box's map away from every field.
  sys.WarpMouse(sd.baseX + 171, sd.baseY + 134);
  struct Case {
    std::int64_t scan, chosen;
    systemDisplayScan want;
    const char* why;
  };
  // The wanted values are kind, scanned slot, chosen slot, scanned node, chosen node and icon; the
  // owner stays at its default of -1. Pointing fills the scanned slot and the icon, choosing fills
  // the chosen slot alone.
  const Case cases[] = {
      {button(1), -1000, {4, 1, -1, -1, -1, 1}, "pointing at the colonised planet"},
      {-1000, button(1), {0, -1, 1, -1, -1, -1}, "choosing it"},
      {-1000, -button(0), {}, "a right click on the gas giant does nothing"},
      {-1000, -1000, {}, "nothing"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scanSystemDisplayFields(*g, c.scan, c.chosen), c.want) << c.why;
  EXPECT_FALSE(g->fullDrawScreen);

  // The belt is chosen through its orbit on the grid.
  sys.WarpMouse(sd.baseX + 171 + orbitRadius(*g, 4).first / 10, sd.baseY + 134);
  EXPECT_EQ(scanSystemDisplayFields(*g, sd.gridField, sd.gridField),
            (systemDisplayScan{0, -1, 2, -1, -1, -1}));
  EXPECT_EQ(scanSystemDisplayFields(*g, sd.gridField, -1000),
            (systemDisplayScan{4, 2, -1, -1, -1, 2}));
}

// Each case presets the code of the info box shown, then sends input that hits no field. The mouse
// position alone therefore decides whether the box stays.
TEST_F(SystemDisplayTest, TheInfoBoxStaysWhileInsideTheBox) {
  planet(10, 0, kRockyPlanet, 0);
  g->currentScreen = 0;
  ASSERT_TRUE(doSystemPopup(*g, 0));
  const MoveableBox& box = g->state->MoveableBoxes[0];
  struct Case {
    int before, x, y, after;
    const char* why;
  };
  const Case cases[] = {
      {0, box.X + 5, box.Y + 5, 0, "a planet's box stays over empty sky"},
      {1003, box.X + 5, box.Y + 5, 1003, "a ship's box stays"},
      {2000, box.X + 5, box.Y + 5, 2000, "the portal's box stays"},
      {2003, box.X + 5, box.Y + 5, -1, "the other gates' boxes go"},
      {0, box.X + box.Width + 1, box.Y + 5, -1, "leaving the box clears it"},
  };
  for (const Case& c : cases) {
    // Codes below 5 are planet slots, 1003 is the ship at stack node 3, and 2000 and 2003 are gate
    // kinds 0 and 3.
    g->sd->iconScanned = static_cast<std::int16_t>(c.before);
    sys.WarpMouse(c.x, c.y);
    bool leave = false;
    ASSERT_TRUE(systemDisplayInput(*g, -1000, -1000, leave));
    EXPECT_EQ(g->sd->iconScanned, c.after) << c.why;
  }
}

// Heights are built up from line heights, so the test holds for other fonts. A gas giant has a
// fixed height of 14, with or without a colony.
TEST_F(SystemDisplayTest, PlanetInfoBoxSizes) {
  State& s = *g->state;
  planet(10, 0, kGasGiant, 0);
  save::Planet& rock = planet(11, 1, kRockyPlanet, 1);
  ASSERT_TRUE(initSystemDisplay(*g, 0));
  const int lh = lineHeight();
  auto giant = doPrintPlanetInfo(*g, 0, 0, 10, false);
  ASSERT_TRUE(giant);
  EXPECT_EQ(giant->second, 14);
  colonise(10, 0);
  EXPECT_EQ(doPrintPlanetInfo(*g, 0, 0, 10, false)->second, 14) << "whatever the colony";

  struct Case {
    int special;
    int height;
  };
  // Special 11 adds nothing, like no special at all. Special 3 adds a gap of 4 and one more line.
  const Case cases[] = {
      {0, 12 + 3 * lh + 2},
      {11, 12 + 3 * lh + 2},
      {3, 12 + 3 * lh + 4 + lh + 2},
  };
  for (const Case& c : cases) {
    rock.Special = static_cast<std::uint8_t>(c.special);
    auto box = doPrintPlanetInfo(*g, 0, 0, 11, false);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->second, c.height) << "special " << c.special;
    EXPECT_GT(box->first, 0);
  }

  // A special building of the player's colony takes the gap's place.
  rock.Special = 3;
  colonise(11, 0);
  // colonise() leaves this mask alone, so the player's colony is entered by hand.
  s.Stars[0].ColonyOwners = 1;
  s.Colonies[static_cast<std::size_t>(rock.Colony)].Buildings[30] = 1;
  auto built = doPrintPlanetInfo(*g, 0, 0, 11, false);
  ASSERT_TRUE(built);
  // The gap of 4 gives way to one of the font style plus 3, and the building adds a line next to
  // the special's own.
  EXPECT_EQ(built->second, 12 + 3 * lh + (g->e->text->P.Style + 3) + lh + lh + 2);
}

TEST_F(SystemDisplayTest, ShipInfoBoxLines) {
  State& s = *g->state;
  s.NumShips = 3;
  for (int i = 0; i < 3; ++i) {
    save::Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    sh = {};
    sh.Owner = 0;
    sh.X = sh.Y = 100;
    sh.Location = 0;
    sh.Officer = -1;
  }
  shipStacks& k = *g->stacks;
  // Node 0 stands for ship 0 and node 1 for ship 2, which becomes a monster below through owner 9.
  k.node[0] = {0, -1, 0};
  k.node[1] = {2, -1, 0};
  s.Ships[2].Owner = 9;
  setText(s.Ships[2].Design.Name, "Dragon");
  const int lh = lineHeight();
  // Design type 1 is a colony ship; the counts come from the map point.
  s.Ships[0].Design.Type = 1;
  // Moves ship 1 off the star's point at 100, so that ship 0 is counted alone.
  s.Ships[1].X = 300;
  auto one = doPrintSystemShipData(*g, 0, 0, 0, false);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->second, 2 * lh) << "heading and one line";
  // The copy brings ship 1 back to the same point with the same design type, so the count becomes
  // 2. The line grows wider but no line is added.
  s.Ships[1] = s.Ships[0];
  auto two = doPrintSystemShipData(*g, 0, 0, 0, false);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->second, 2 * lh);
  EXPECT_GT(two->first, one->first) << "\"2 colony ships\" is wider than \"1 colony ship\"";

  auto monster = doPrintSystemShipData(*g, 0, 0, 1, false);
  ASSERT_TRUE(monster);
  EXPECT_EQ(monster->second, g->e->text->P.Height()) << "one line: the design's name";
  EXPECT_EQ(monster->first, g->e->text->P.Width("Dragon"));
}

// The gates are masks of players: 3 is players 0 and 1, 2 is player 1. The portal lists emperors,
// the net lists races, kind 1 has a plain heading and an unknown kind gives an empty text.
TEST_F(SystemDisplayTest, GateInfoNamesTheOwners) {
  State& s = *g->state;
  s.Stars[0].DimensionalPortal = 3;
  s.Stars[0].ArtemisNet = 2;
  struct Case {
    int kind;
    std::string want;
  };
  const Case cases[] = {
      {0, "Dimensional portal (Anna, Boris)"},
      {3, "Artemis net (Ormish)"},
      {1, "Gate"},
      {7, ""},
  };
  for (const Case& c : cases) {
    auto t = gateInfoText(*g, 0, c.kind);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->first, c.want) << c.kind;
  }
  s.Stars[0].DimensionalPortal = 0;
  EXPECT_EQ(gateInfoText(*g, 0, 0)->first, "Dimensional portal)")
      << "no owner: the heading's last two characters go";
}

TEST_F(SystemDisplayTest, PotentialColonyPopupText) {
  planet(10, 0, kRockyPlanet, 0);
  auto t = potentialColonyInfoText(*g, 10);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->first, "Aldera I potential");
  // A planet without food per farmer: no food; the fake climate table's
  // +50 % and the low gravity's -25 %.
  EXPECT_NE(t->second.find("Food\x1a"
                           "10\r"),
            std::string::npos)
      << t->second;
  // The literals are split after \x1a because a hex escape takes in every hex digit that follows.
  // The digit right after it is not part of the amount: 150% here is the climate's 50 %.
  EXPECT_NE(t->second.find("Climate\x1a"
                           "0+\x1a"
                           "150%\r"),
            std::string::npos)
      << t->second;
  EXPECT_NE(t->second.find("Gravity\x1a"
                           "0-\x1a"
                           "125%\r"),
            std::string::npos)
      << t->second;
}

TEST_F(SystemDisplayTest, DrawingAfterTheFirstFrameShowsThePlanets) {
  State& s = *g->state;
  planet(10, 0, kRockyPlanet, 2);
  colonise(10, 1, true);
  g->currentScreen = 0;
  ASSERT_TRUE(doSystemPopup(*g, 0));
  const MoveableBox& box = s.MoveableBoxes[0];
  const orbitPoint pt = orbitDisplayXY(*g, 0, 2);
  // Adds the border's offset (13, 47) and the map's origin (159, 88) to the orbit point, as the
  // drawing does.
  const int cx = box.X + 13 + 159 + pt.x, cy = box.Y + 47 + 88 + pt.y;
  ASSERT_TRUE(drawSystemDisplayBox(*g));
  EXPECT_EQ(at(box.X, box.Y + 100), 60) << "the frame";
  EXPECT_EQ(at(cx, cy), 0) << "the first drawing leaves the planets out";
  ASSERT_TRUE(drawSystemDisplayBox(*g));
  EXPECT_NE(at(cx, cy), 0) << "the planet";
}

// The star is visited and has a planet, so class 6 alone must keep it hidden. Drawing twice rules
// out that the planet is missing merely because the first drawing skips planets.
TEST_F(SystemDisplayTest, ABlackHoleShowsNoPlanets) {
  State& s = *g->state;
  s.Stars[0].SpectralClass = 6;
  planet(10, 0, kRockyPlanet, 2);
  g->currentScreen = 0;
  ASSERT_TRUE(doSystemPopup(*g, 0));
  EXPECT_EQ(g->sd->description, "A black hole: nothing escapes it.");
  ASSERT_TRUE(drawSystemDisplayBox(*g));
  ASSERT_TRUE(drawSystemDisplayBox(*g));
  const MoveableBox& box = s.MoveableBoxes[0];
  const orbitPoint pt = orbitDisplayXY(*g, 0, 2);
  EXPECT_EQ(at(box.X + 13 + 159 + pt.x, box.Y + 47 + 88 + pt.y), 0);
  // The drawing returns before it would record the star, so the value is still -1.
  EXPECT_EQ(g->sd->autoSelectStar, -1) << "not drawn in full";
}

}  // namespace
}  // namespace starmantle::game
