#include "game/galaxy/homestarname.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/text.h"
#include "game/galaxy/map_draw_fixture_test.h"

namespace starmantle::game {
namespace {

std::array<std::uint8_t, 15> named(const std::string& s, std::uint8_t flags) {
  std::array<std::uint8_t, 15> n{};
  std::copy(s.begin(), s.end(), n.begin());
  n[14] = flags;
  return n;
}

TEST(StarName, Stored) {
  const struct {
    std::string before, entered, after;
  } cases[] = {
      {"Sol", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLM"},  // 15 entered, 13 kept
      {"Sol", "Vega", "Vega"},
      {"Sol", "", "Sol"},  // an empty entry keeps the old name
      {"ABCDEFGHIJKLM", "ABCDEFGHIJKLM", "ABCDEFGHIJKLM"},
  };
  for (const auto& c : cases) {
    auto name = named(c.before, 0x28);
    storeStarName(name, c.entered);
    EXPECT_EQ(save::CString(name), c.after) << c.entered;
    EXPECT_EQ(name[14], 0x28) << "the game option flags stay";
    EXPECT_EQ(name[13], 0);
  }
}

class NameRoom : public MapDrawTest {
 protected:
  void SetUp() override {
    MapDrawTest::SetUp();
    g->state->MaxMapScale = g->state->CurMapScale = 10;
  }
  void named(int i, int x, int y, const char* name) {
    save::Star& st = star(i, x, y);
    st.Name = {};
    std::copy_n(name, std::strlen(name), st.Name.begin());
    st.Visited = 1;  // PlayerNum 0 sees its name
  }
};

TEST_F(NameRoom, AloneOnItsLineTheNearerEdgeDecides) {
  named(0, 100, 100, "Alpha");
  named(1, 300, 300, "Beta");  // another line
  const starNamePlace me = starNameInfo(*g, 0);
  EXPECT_EQ(me.x, 100 + 22 - me.w / 2);
  // The first star examined (star 1) shares no line; the left edge is
  // nearer than the right.
  const int room = std::min(me.x - 21, std::max(527 - me.x, me.w) - me.w);
  EXPECT_EQ(maxPixelWidthStarNameCanBe(*g, 0), me.w + 2 * room);
}

TEST_F(NameRoom, AnOverlappingNeighbourLeavesTheNameWidthAndFive) {
  named(0, 195, 100, "Alphavillexx");  // its name runs into star 1's from the left
  named(1, 205, 100, "Bet");
  const starNamePlace a = starNameInfo(*g, 0), b = starNameInfo(*g, 1);
  ASSERT_LT(a.x, b.x);
  ASSERT_GT(a.w, b.x - a.x);
  EXPECT_EQ(maxPixelWidthStarNameCanBe(*g, 1), b.w + 5);
}

}  // namespace
}  // namespace starmantle::game
