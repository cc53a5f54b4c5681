// The beam pictures, firing points and brightening tables of a battle.
#include "game/combatview/beampics.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/glass.h"
#include "game/combatview/volley.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "lbx/archive.h"

namespace starmantle::game {

// Throws where the loaders below return a Result, so loadCombatBeamStuff can store what it gets
// without a check. The picture comes from the cache and may be shared, so it must not be edited in
// place.
picturePtr beamPic(Game& g, int n) {
  auto name = cmbtLBX(g, kBeamsLBX);
  if (!name) throw Fatal("beams: " + name.error().message());
  auto pic = cached(g, *name, n);
  if (!pic) throw Fatal(fmt::format("beams: {} entry {}: {}", *name, n, pic.error().message()));
  return *pic;
}

Result<void> loadFPData(Game& g) {
  auto name = cmbtLBX(g, kFirePtsLBX);
  if (!name) return fail(name.error());
  auto a = archive(g, *name);
  if (!a) return fail(a.error());
  auto t = (*a)->Table(0);
  if (!t) return failWrap(*name + " entry 0", t.error());
  // The firing points of every banner colour are read without a check of
  // the count, so a short table is refused here.
  if (t->Count < 8) return failf("{} entry 0: {} records, 8 needed", *name, t->Count);
  beamState& bs = beamOf(g);
  for (int c = 0; c < 8; ++c) {
    const auto rec =
        t->Data.subspan(static_cast<std::size_t>(c * t->Size), static_cast<std::size_t>(t->Size));
    bs.fp[static_cast<std::size_t>(c)].assign(rec.begin(), rec.end());
  }
  // Set only once all eight records are copied; a failure before this leaves it as it was.
  bs.fpLoaded = true;
  return {};
}

Result<void> loadCombatBeamStuff(Game& g) {
  beamState& bs = beamOf(g);
  bs.oldColor = {-1, -1};
  if (auto r = loadFPData(g); !r) return r;
  // The burst entries run without a gap from 1 (kind 0, slot 0, direction 0) to 1 + 32 + 16 + 15 =
  // 64, just before the explosions at 65 and 66.
  for (int kind = 0; kind < 2; ++kind)
    for (int slot = 0; slot < 2; ++slot)
      for (int dir = 0; dir < 16; ++dir)
        bs.burst[static_cast<std::size_t>(kind)][static_cast<std::size_t>(slot)]
                [static_cast<std::size_t>(dir)] = beamPic(g, 1 + 32 * kind + 16 * slot + dir);
  auto name = cmbtLBX(g, kBeamsLBX);
  if (!name) return fail(name.error());
  // Each direction gets its own copy: the hit explosions are turned in place.
  for (int slot = 0; slot < 2; ++slot)
    for (int dir = 0; dir < 16; ++dir) {
      auto p = picture(g, *name, 65 + slot);
      if (!p) return fail(p.error());
      bs.explosion[static_cast<std::size_t>(slot)][static_cast<std::size_t>(dir)] = *p;
    }
  // The results are dropped: the calls fill the cache and make a missing picture fail at set-up,
  // not at its first use.
  for (int n = 67; n <= 86; ++n) beamPic(g, n);
  std::array<int, kBrightenLevels> levels{};
  for (int j = 0; j < kBrightenLevels; ++j) levels[static_cast<std::size_t>(j)] = 30 + 4 * j;
  createBrightenBitmapPalettes(g, levels);
  bs.mauler = beamPic(g, 88);
  return {};
}

// The tables are a snapshot: after a palette change they keep the old nearest colours until this
// runs again. Without an engine they stay untouched.
void createBrightenBitmapPalettes(Game& g, const std::array<int, kBrightenLevels>& levels) {
  if (!g.e) return;
  engine::Engine& e = *g.e;
  engine::SortPaletteList(e);
  beamState& bs = beamOf(g);
  for (int i = 0; i < 256; ++i) {
    const engine::Color& c = e.V.Palette[static_cast<std::size_t>(i)];
    const hls h = rgbToHLS(c.R, c.G, c.B);
    for (int j = 0; j < kBrightenLevels; ++j) {
      // A level is a percentage of the colour's own lightness: 400 at level 30 becomes 400 + 120 =
      // 520. Black therefore stays black, and the cap keeps light colours at 1000.
      const int l = std::min(h.l + h.l * levels[static_cast<std::size_t>(j)] * 10 / 1000, 1000);
      const rgb6 o = hlsToRGB(h.h, l, h.s);
      bs.brighten[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] =
          engine::FindClosestColor(e, o.r, o.g, o.b);
    }
  }
}

hls rgbToHLS(int r, int g, int b) {
  const int R = r * 1000 / 63, G = g * 1000 / 63, B = b * 1000 / 63;
  const int mx = std::max({R, G, B}), mn = std::min({R, G, B});
  const int L = (mx + mn) / 2;
  // Greys leave here, before the divisions by d, which would be 0.
  if (mx == mn) return {-1, L, 0};
  const int d = mx - mn;
  const int S = L <= 500 ? d * 1000 / (mx + mn) : d * 1000 / (2000 - mx - mn);
  int h = 0;
  if (mx == R)
    h = (G - B) * 1000 / d;
  else if (mx == G)
    h = 2000 + (B - R) * 1000 / d;
  else
    h = 4000 + (R - G) * 1000 / d;
  // h counts thousandths of a 60-degree sector. Hues from red toward magenta stay negative: (63,
  // 0, 40) has h = -634 and gives -37, which hlsValue wraps.
  return {(60 * h + (60 * h < 0 ? 360 : 0)) / 1000, L, S};
}

// One channel around the hue circle: it climbs from low to high over 0..60, holds to 180, falls
// back by 240 and stays low. Low 0, high 1000 and hue 30 give 500, so 31 of 63. A single wrap is
// made, so hue must lie within one turn of 0..360.
int hlsValue(int low, int high, int hue) {
  if (hue > 360)
    hue -= 360;
  else if (hue < 0)
    hue += 360;
  int v = low;
  if (hue < 60)
    v = low + (hue * 1000 / 60) * (high - low) / 1000;
  else if (hue < 180)
    v = high;
  else if (hue < 240)
    v = low + ((240 - hue) * 1000 / 60) * (high - low) / 1000;
  return v * 63 / 1000;
}

rgb6 hlsToRGB(int h, int l, int s) {
  const int upper = l <= 500 ? l * (s + 1000) / 1000 : l + s - l * s / 1000;
  const int lower = 2 * l - upper;
  // Saturation is tested before the hue because -1 alone does not prove a grey: (63, 0, 2) also
  // gets hue -1, with saturation 1000.
  if (s == 0) {
    if (h != -1) return {};
    const int grey = l * 63 / 1000;
    return {grey, grey, grey};
  }
  return {hlsValue(lower, upper, h + 120), hlsValue(lower, upper, h),
          hlsValue(lower, upper, h - 120)};
}

std::vector<int> maskBrightenBitmap(Game& g, int x, int y, gfx::Picture& ship,
                                    const gfx::Picture& glow, int base) {
  std::vector<int> unlit;
  const auto m = glow.Pixels();
  auto o = ship.MutablePixels();
  if (m.empty() || o.empty()) return unlit;
  const int gw = glow.Width, gh = glow.Height, sw = ship.Width, sh = ship.Height;
  if (x <= -gw || y <= -gh || x >= sw || y >= sh) return unlit;
  const beamState& bs = beamOf(g);
  for (int row = std::max(0, -y); row < gh && y + row < sh; ++row)
    for (int col = std::max(0, -x); col < gw && x + col < sw; ++col) {
      const std::uint8_t mp = m[static_cast<std::size_t>(row * gw + col)];
      const int at = (y + row) * sw + x + col;
      std::uint8_t& op = o[static_cast<std::size_t>(at)];
      if (mp == 0 || op == 0) continue;
      // The mask wraps glow colours below base to large values: 99 with base 240 gives 115, no
      // level, so the pixel counts as unlit.
      const int k = (mp - base) & 0xFF;
      if (k < kBrightenLevels)
        op = bs.brighten[static_cast<std::size_t>(k)][op];
      else
        unlit.push_back(at);
    }
  return unlit;
}

}  // namespace starmantle::game
