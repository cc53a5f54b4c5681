/*
 * Checks star visibility, colony ownership queries, and the drawing of stars, black holes and
 * names. Each test places stars through the fixture's star() helper, adjusts the game state, calls
 * one function and then looks at its result, its counters or the pixels on the page. Positions are
 * set in map coordinates and read back in screen coordinates, so a star at 100,100 is looked for
 * at 121,121. The last test compares replayed names with freshly printed ones.
 */
#include "game/galaxy/stars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

#include "engine/engine.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/map_draw_fixture_test.h"
#include "game/galaxy/map_fixture_test.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

class StarRules : public MapTest {};

TEST_F(StarRules, OnScreenUpToTheWindowsLastColumnAndRow) {
  struct Case {
    int x, y;
    bool on;
  };
  // The cases sit on both sides of an edge: x 505 and 506, x 1 and 0, y 399 and 400. Star 0 is
  // reused, so each pass overwrites the position of the one before.
  const Case cases[] = {
      {505, 100, true}, {506, 100, false}, {1, 399, true}, {0, 100, false}, {100, 400, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    star(0, c.x, c.y);
    EXPECT_EQ(starOnScreen(g, 0), c.on);
  }
}

// Two outposts belong to player 0 and one to player 1, so three colonies count as two owners.
// Turning one outpost into a full colony is enough to end the outpost star. Player 0's own two
// colonies don't satisfy the contact query; it turns true once contact with player 1 is set.
TEST_F(StarRules, ColonyQueries) {
  save::Star& st = star(0, 100, 100);
  s.PlanetCount = 3;
  s.NumColonies = 3;
  for (int i = 0; i < 3; ++i) {
    st.Planets[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
    s.Planets[static_cast<std::size_t>(i)].Colony = static_cast<std::int16_t>(i);
    s.Colonies[static_cast<std::size_t>(i)].Owner = static_cast<std::int8_t>(i == 2 ? 1 : 0);
    s.Colonies[static_cast<std::size_t>(i)].IsOutpost = 1;
  }
  EXPECT_EQ(nColonyOwners(s, 0), 2);
  EXPECT_TRUE(starIsOutpostStar(s, 0));
  s.Colonies[2].IsOutpost = 0;
  EXPECT_FALSE(starIsOutpostStar(s, 0));
  EXPECT_FALSE(contactWithOneColony(s, 0));
  s.Players[0].Contact[1] = 1;
  EXPECT_TRUE(contactWithOneColony(s, 0));
}

class StarDraw : public MapDrawTest {};

TEST_F(StarDraw, ATwinkleShowsItsLastFrameAndStops) {
  // Frame 3 with an end of 4 leaves one step, so a single draw finishes the twinkle and resets the
  // frame to -1. The counter starts at 0 to show that finishing doesn't push it negative.
  star(0, 100, 100).TwinkleFrame = 3;
  g->state->Stars[0].TwinkleEnd = 4;
  g->ms->nTwinklingStars = 0;
  ASSERT_TRUE(drawStars(*g));
  EXPECT_EQ(g->state->Stars[0].TwinkleFrame, -1);
  EXPECT_EQ(g->ms->nTwinklingStars, 0) << "never below 0";
  EXPECT_EQ(at(121, 121), 200) << "class 0's colour at the star's point";
}

TEST_F(StarDraw, TheEleventhAndLaterBlackHolesShareACounter) {
  // Twelve stars of class 6 stand 40 apart, from x 20 to 460. After one draw, counter 9 has been
  // stepped by star 9 alone, while counter 10 has been stepped by stars 10 and 11.
  for (int i = 0; i < 12; ++i) star(i, 20 + 40 * i, 100).SpectralClass = 6;
  g->ms->blackHoleAnim = {};
  ASSERT_TRUE(drawBlackHoles(*g));
  EXPECT_EQ(g->ms->blackHoleAnim[9], 1);
  EXPECT_EQ(g->ms->blackHoleAnim[10], 2);
}

TEST_F(StarDraw, NamesAsThePlayerSeesThem) {
  State& s = *g->state;
  save::Star& st = star(0, 100, 100);
  const auto setName = [&](const char* n) {
    // The field is zeroed first so that a shorter name leaves no tail of the previous one.
    st.Name.fill(0);
    std::copy_n(n, std::strlen(n), st.Name.begin());
  };
  setName("Vessa");
  EXPECT_FALSE(starName(*g, 0, false).shown) << "unvisited and unowned";
  // A visited outpost star of an empire without contact: lower case, dimmed.
  st.Visited = 1;
  st.Owner = 1;
  st.Planets[0] = 0;
  s.PlanetCount = 1;
  s.Planets[0].Colony = 0;
  s.NumColonies = 1;
  s.Colonies[0].Owner = 1;
  s.Colonies[0].IsOutpost = 1;
  starNameResult n = starName(*g, 0, false);
  EXPECT_TRUE(n.shown);
  EXPECT_EQ(n.text, "vessa");
  // Seeing everything, an unvisited foreign star is in parentheses.
  st.Visited = 0;
  // With a full colony the star is no longer an outpost star, so the name returns to its own case
  // and the parentheses are the one change left to see.
  s.Colonies[0].IsOutpost = 0;
  s.Players[0].Picks[27] = 1;
  EXPECT_EQ(starName(*g, 0, false).text, "(Vessa)");
  EXPECT_FALSE(starName(*g, 0, false).bitmap);
}

TEST_F(StarDraw, ASurrenderedStarsSecondUnderlineFollowsTheEmpiresColour) {
  // Underline colours of empire colours 0, 3 and 5: 3 and 5 end their ramps.
  struct Case {
    std::uint8_t color, first, second;
  };
  // Colour 0 steps up by one, from 128 to 129. Colours 3 and 5 step back by three instead, from 44
  // to 41 and from 159 to 156.
  const Case cases[] = {{0, 128, 129}, {3, 44, 41}, {5, 159, 156}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.color});
    // A blank page keeps the search below from finding an underline left by the previous colour.
    g->e->V.Fill(0, 0, 639, 479, 0);
    save::Star& st = star(0, 100, 100);
    st.SurrenderTo[0] = 1;
    g->state->Players[1].Color = c.color;
    ASSERT_TRUE(printAStarName(*g, 0, nullptr, "Vessa"));
    // The lines start at the name's left end; find the first by its colour.
    const int left = 121 - g->e->text->P.Width("Vessa") / 2;
    // The search walks down a single column. Stopping at 479 keeps the reads on the page, and the
    // assertion then reports a line that was never found.
    int y = 0;
    while (y < 479 && at(left, y) != c.first) ++y;
    ASSERT_LT(y, 479);
    EXPECT_EQ(at(left, y + 1), c.second);
  }
}

TEST_F(StarDraw, ASharedStarsNameIsSplitByColonies) {
  State& s = *g->state;
  save::Star& st = star(0, 100, 100);
  std::copy_n("Vessa", 5, st.Name.begin());
  st.Owner = 1;
  s.NumPlayers = 4;
  s.Players[3].Color = 3;
  // Player 0 has contact with both owners, 1 and 3, so both may show in the name.
  s.Players[0].Contact = {0, 1, 0, 1};
  s.PlanetCount = s.NumColonies = 3;
  for (int i = 0; i < 3; ++i) {
    st.Planets[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
    s.Planets[static_cast<std::size_t>(i)].Colony = static_cast<std::int16_t>(i);
    s.Colonies[static_cast<std::size_t>(i)].Owner = static_cast<std::int8_t>(i < 2 ? 1 : 3);
  }
  const starNameResult n = starName(*g, 0, false);
  ASSERT_TRUE(n.bitmap);
  // The left two thirds in empire 1's colours, the rest in empire 3's.
  const int width = g->e->text->P.Width(n.text);
  const auto [share, height] = bitmapStringRange(*g, 2, 3, n.text);
  // The third is worked out in tenths and rounded before doubling. A width of 20 gives 200 / 3 =
  // 66, (66 + 9) / 10 = 7 and a share of 14. A width of 1 would give 2, which is why the result is
  // capped at the full width.
  EXPECT_EQ(share, std::min(width, 2 * ((width * 10 / 3 + 9) / 10)));
  const auto one = playerFontColors(*g, 1, g->e->text->P.Style, false);
  const auto three = playerFontColors(*g, 3, g->e->text->P.Style, false);
  const ByteSpan px = n.bitmap->Pixels();
  bool left = false, right = false;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < 200; ++x) {
      const std::uint8_t v = px[static_cast<std::size_t>(y * 200 + x)];
      if (v == 0) continue;
      // One matching pixel on each side is enough. Rows are 200 bytes apart, and zero pixels are
      // skipped as background.
      if (x < share) left |= std::find(one.begin() + 1, one.end(), v) != one.end();
      if (x >= share) right |= std::find(three.begin() + 1, three.end(), v) != three.end();
    }
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(right);
}

// The names' kept pixels replay exactly what a fresh print leaves, and a
// changed name, place, style or refresh mode prints afresh.
TEST_F(StarDraw, KeptNamesPrintAsFreshOnesDo) {
  State& s = *g->state;
  s.MaxMapScale = 20;  // below the largest scale names are centred and may cross the edges
  const std::array<std::pair<int, int>, 4> places{{{100, 100}, {-2, 200}, {500, 3}, {505, 390}}};
  for (std::size_t i = 0; i < places.size(); ++i) {
    save::Star& st = star(static_cast<int>(i), places[i].first, places[i].second);
    std::copy_n("Vessa Major", 11, st.Name.begin());
    st.Visited = 1;
  }
  engine::Video& v = g->e->V;
  const auto printed = [&](bool fresh) {
    // Dropping the kept pixels forces a fresh print. The page, scan list and stencil are then
    // reset in both modes, so any difference comes from the names themselves.
    if (fresh) g->nameHL->kept.reset();
    v.Fill(0, 0, 639, 479, 0);
    v.clearScan();
    v.clearStencil();
    EXPECT_TRUE(printStarNames(*g));
    std::vector<std::pair<int, int>> dirty;
    for (const engine::Span& sp : v.scan) dirty.emplace_back(sp.start, sp.end);
    return std::make_tuple(v.Off.bytes(), dirty, g->e->text->P.Current);
  };
  const auto first = printed(true);
  // Guards against two blank pages comparing equal.
  ASSERT_GT(std::ranges::count_if(std::get<0>(first), [](std::uint8_t p) { return p != 0; }), 100);
  EXPECT_EQ(printed(false), first) << "replayed";
  // The changes add up: the scrolled pass still has the renamed star, and so on down the list.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"renamed", [&] { s.Stars[0].Name[1] = 'a'; }},
      {"scrolled", [&] { s.CurMapX = 4; }},
      {"zoomed to another style", [&] { s.CurMapScale = 15; }},
      {"marking", [&] { v.SetRefreshDifferential(); }},
      {"see-all", [&] { s.Stars[1].Visited = 0, s.Players[0].Picks[27] = 1; }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    change();
    // The unforced run must come first, while pixels from before the change are still kept; a
    // stale replay would then differ from the fresh print. The third run checks that the new
    // pixels replay too.
    const auto kept = printed(false);
    EXPECT_EQ(kept, printed(true));
    EXPECT_EQ(printed(false), kept);
  }
}

}  // namespace
}  // namespace starmantle::game
