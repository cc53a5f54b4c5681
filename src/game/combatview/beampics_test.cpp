/*
 * Checks the colour arithmetic against a second implementation in Python, run as a child process,
 * and the bitmap lighting, the firing-point loader and the brightening tables against answers
 * worked out by hand. The lighting test fills the tables with simple sums, so it does not depend
 * on how real ones are built. The last test goes the other way and builds real tables from a
 * palette it has laid out itself, which has to be in place before the loader runs.
 */
#include "game/combatview/beampics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "base/files.h"
#include "game/combat/battle_fixture_test.h"
#include "game/combatview/view_fixture_test.h"
#include "game/combatview/volley.h"
#include "gfx/picture.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"
#include "testkit/temp_dir.h"

namespace starmantle::game {
namespace {

// The colour arithmetic as plain integer Python, "/" truncating toward zero.
constexpr const char* kHLSModel = R"(
import sys
def div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q
def to_hls(r, g, b):
    R, G, B = div(r * 1000, 63), div(g * 1000, 63), div(b * 1000, 63)
    mx, mn = max(R, G, B), min(R, G, B)
    L = div(mx + mn, 2)
    if mx == mn:
        return -1, L, 0
    d = mx - mn
    S = div(d * 1000, mx + mn) if L <= 500 else div(d * 1000, 2000 - mx - mn)
    if mx == R: h = div((G - B) * 1000, d)
    elif mx == G: h = 2000 + div((B - R) * 1000, d)
    else: h = 4000 + div((R - G) * 1000, d)
    return div(60 * h + (360 if 60 * h < 0 else 0), 1000), L, S
def value(lo, hi, hue):
    if hue > 360: hue -= 360
    elif hue < 0: hue += 360
    if hue < 60: v = lo + div(div(hue * 1000, 60) * (hi - lo), 1000)
    elif hue < 180: v = hi
    elif hue < 240: v = lo + div(div((240 - hue) * 1000, 60) * (hi - lo), 1000)
    else: v = lo
    return div(v * 63, 1000)
def to_rgb(h, l, s):
    up = div(l * (s + 1000), 1000) if l <= 500 else l + s - div(l * s, 1000)
    lo = 2 * l - up
    if s == 0:
        return (div(l * 63, 1000),) * 3 if h == -1 else (0, 0, 0)
    return value(lo, up, h + 120), value(lo, up, h), value(lo, up, h - 120)
for line in sys.stdin:
    r, g, b = map(int, line.split())
    h, l, s = to_hls(r, g, b)
    print(h, l, s, *to_rgb(h, l, s), *to_rgb(h, min(l + div(l * 50 * 10, 1000), 1000), s))
)";

// Each colour goes through both implementations three ways: to hue, lightness and saturation, back
// to channels, and back again after a rise of 50 percent. The model prints these nine numbers on
// one line per colour, in the order in which the loop below reads them.
TEST(ColourArithmetic, MatchesTheIntegerModel) {
  // Greys, white, black, the primaries and hues between red and magenta
  // (whose hue comes out slightly negative).
  const std::vector<rgb6> colours = {{0, 0, 0},    {63, 63, 63}, {32, 32, 32}, {1, 1, 1},
                                     {63, 0, 0},   {0, 63, 0},   {0, 0, 63},   {63, 0, 40},
                                     {50, 10, 30}, {63, 20, 62}, {40, 0, 1},   {10, 40, 63},
                                     {63, 60, 2},  {5, 9, 7},    {62, 63, 61}, {33, 0, 63}};
  const testkit::TempDir tmp("starmantle_hls_model");
  const auto& dir = tmp.path();
  ASSERT_TRUE(base::writeFileAtomic(dir / "model.py",
                                    Bytes(kHLSModel, kHLSModel + std::strlen(kHLSModel))));
  std::string input;
  for (const rgb6& c : colours) input += fmt::format("{} {} {}\n", c.r, c.g, c.b);
  ASSERT_TRUE(base::writeFileAtomic(dir / "in.txt", Bytes(input.begin(), input.end())));
  FILE* p =
      popen(("/usr/bin/python3 " + (dir / "model.py").string() + " < " + (dir / "in.txt").string())
                .c_str(),
            "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  // The output is read to its end before the child is waited for. A model that cannot run or stops
  // with an error fails here, ahead of any comparison of numbers.
  ASSERT_EQ(pclose(p), 0) << out;
  std::istringstream lines(out);
  bool sawNegativeHue = false;
  for (const rgb6& c : colours) {
    hls want;
    rgb6 back, bright;
    ASSERT_TRUE(lines >> want.h >> want.l >> want.s >> back.r >> back.g >> back.b >> bright.r >>
                bright.g >> bright.b);
    const hls got = rgbToHLS(c.r, c.g, c.b);
    EXPECT_EQ(got, want) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(hlsToRGB(got.h, got.l, got.s), back) << c.r << " " << c.g << " " << c.b;
    // The same sum as createBrightenBitmapPalettes makes at level 50, including the cap at 1000.
    const int l = std::min(got.l + got.l * 50 * 10 / 1000, 1000);
    EXPECT_EQ(hlsToRGB(got.h, l, got.s), bright) << c.r << " " << c.g << " " << c.b;
    // Below -1, because -1 is also what greys return. This guards the sample itself: without such
    // a colour the wrap of negative hues would go untested.
    sawNegativeHue = sawNegativeHue || got.h < -1;
  }
  EXPECT_TRUE(sawNegativeHue) << "a hue between red and magenta comes out below 0";
  EXPECT_EQ(rgbToHLS(63, 63, 63), (hls{-1, 1000, 0}));
  EXPECT_EQ(hlsToRGB(-1, 1000, 0), (rgb6{63, 63, 63}));
  EXPECT_EQ(hlsToRGB(120, 500, 0), (rgb6{0, 0, 0})) << "a hue without saturation is black";
}

class BeamPictures : public BattleTest {
 protected:
  // px holds w * h palette indices row by row, with 0 for a pixel that is not there.
  static gfx::Picture bitmap(int w, int h, Bytes px) {
    auto p = gfx::ParseOwned(testkit::bitmapPicture(w, h, {std::move(px)}));
    EXPECT_TRUE(p);
    return std::move(*p);
  }
};

TEST_F(BeamPictures, AGlowLightsTheShipWhereBothHavePixels) {
  beamState& bs = beamOf(g);
  // Level k adds 10 * (k + 1) to a colour, so a changed pixel shows which table was used: 10 more
  // for level 0, 20 more for level 1.
  for (int k = 0; k < 16; ++k)
    for (int c = 0; c < 256; ++c)
      bs.brighten[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)] =
          static_cast<std::uint8_t>(c + 10 * (k + 1));
  // A 3 x 3 ship under a 2 x 2 glow at (-1, -1) and at (2, 2): only the
  // overlapping pixels are reached.
  gfx::Picture ship = bitmap(3, 3, {1, 2, 3, 0, 5, 6, 7, 8, 9});
  const gfx::Picture glow = bitmap(2, 2, {240, 99, 0, 241});
  // Only the glow's lower right pixel, 241, lands on the ship, at its first pixel. That is level
  // 1, so 1 becomes 21.
  EXPECT_TRUE(maskBrightenBitmap(g, -1, -1, ship, glow, 240).empty());
  EXPECT_EQ(Bytes(ship.Pixels().begin(), ship.Pixels().end()), (Bytes{21, 2, 3, 0, 5, 6, 7, 8, 9}));
  // At (1, 1) all four glow pixels land on the ship: 240 turns 5 into 15, 99 falls on position 1 *
  // 3 + 2 = 5 and is reported, 0 leaves 8 alone, and 241 turns 9 into 29.
  const std::vector<int> unlit = maskBrightenBitmap(g, 1, 1, ship, glow, 240);
  EXPECT_EQ(unlit, std::vector<int>{5}) << "glow colour 99 is no level";
  EXPECT_EQ(Bytes(ship.Pixels().begin(), ship.Pixels().end()),
            (Bytes{21, 2, 3, 0, 15, 6, 7, 8, 29}));
  // The glow touches each edge from outside without overlapping, which pins the exact limits of
  // the early return.
  for (auto [x, y] : {std::pair{3, 0}, {-2, 0}, {0, 3}, {0, -2}})
    EXPECT_TRUE(maskBrightenBitmap(g, x, y, ship, glow, 240).empty()) << x << "," << y;
  EXPECT_EQ(Bytes(ship.Pixels().begin(), ship.Pixels().end()),
            (Bytes{21, 2, 3, 0, 15, 6, 7, 8, 29}));
}

TEST_F(BeamPictures, AShortFirePointsTableIsRefused) {
  ASSERT_TRUE(
      base::writeFileAtomic(dir.path() / "FIREPTS.LBX",
                            testkit::lbxArchive({testkit::lbxTable(7, 16, Bytes(7 * 16, 0))})));
  auto r = loadFPData(g);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "FIREPTS.LBX entry 0: 7 records, 8 needed");
  EXPECT_FALSE(beamOf(g).fpLoaded);
}

class BeamTables : public CombatViewTest {};

TEST_F(BeamTables, BrighteningLightensGreysAndKeepsWhiteAndBlack) {
  onScreen(
      nullptr,
      [&] {
        engine::Video& v = e().V;
        // Colour 0 and 1..99 red; every 6-bit grey once from 100 on.
        for (int c = 0; c < 100; ++c) v.Palette[static_cast<std::size_t>(c)] = {0, 63, 0, 0};
        // With the greys in order from 100 on, the index of a grey is 100 plus its channel value,
        // so the expected table entry can be computed directly.
        for (int k = 0; k < 64; ++k)
          v.Palette[static_cast<std::size_t>(100 + k)] = {0, static_cast<std::uint8_t>(k),
                                                          static_cast<std::uint8_t>(k),
                                                          static_cast<std::uint8_t>(k)};
        // Has to follow the palette set-up, since the tables are built from the palette as it
        // stands at this call.
        ASSERT_TRUE(loadCombatBeamStuff(*g));
        const beamState& bs = beamOf(*g);
        for (int j = 0; j < kBrightenLevels; ++j) {
          const int level = 30 + 4 * j;
          for (int k : {0, 1, 20, 32, 50, 63}) {
            const int l = k * 1000 / 63;
            // Grey 20 has lightness 317; level 30 makes it 317 + 95 = 412, which is 25 of 63, so
            // entry 125 is expected. Grey 63 is held at 1000 and maps to itself.
            const int want = std::min(l + l * level * 10 / 1000, 1000) * 63 / 1000;
            EXPECT_EQ(bs.brighten[static_cast<std::size_t>(j)][static_cast<std::size_t>(100 + k)],
                      100 + want)
                << "grey " << k << " at level " << level;
          }
        }
        EXPECT_TRUE(bs.fpLoaded);
        EXPECT_TRUE(bs.mauler);
        // The last burst slot, filled from entry 64, shows that the loading loops ran to their
        // end.
        EXPECT_TRUE(bs.burst[1][1][15]);
        EXPECT_NE(bs.explosion[0][0], bs.explosion[0][1]) << "each direction its own copy";
      },
      false);
}

}  // namespace
}  // namespace starmantle::game
