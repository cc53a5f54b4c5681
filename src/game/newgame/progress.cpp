// The message shown while the galaxy and the home worlds are made: drawn
// once into a bitmap, then recoloured from the left as the steps go by.
#include <algorithm>
#include <cctype>

#include "engine/engine.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/newgame/gen_state.h"
#include "game/newgame/generation.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kProgressBackgroundArchive = 0x1798DE;  // "raceopt.lbx"
constexpr int kStyle = 4;

}  // namespace

genProgress& genProgressRecord(Game& g) {
  if (!g.genProg) g.genProg = newRecord<genProgress>();
  return *g.genProg;
}

// The first set is the one the message is printed in, the second the one finished columns are
// changed to.
std::pair<engine::ColorSet, engine::ColorSet> genColors(Game& g) {
  return {fontColors2(g, 4, 119, 121), fontColors2(g, 4, 119, 124)};
}

// Gives the columns that step s of n colours in a text w wide; an empty range means that this step
// changes nothing.
bitmapRange advancingBitmapStringRange(int s, int n, bool last, int w, int h) {
  // Nothing to divide by: nothing is coloured.
  if (n <= 0 || w <= 0) return {0, 0, h};
  if (w < n) {
    // With fewer columns than steps, only every e-th step colours one. For w = 30 and n = 100, e
    // is (33 + 9) / 10 = 4, and step 4 gives column 120 / 10 / 10 = 1. The last step ends at w
    // whatever the rounding left over.
    const int e = ((n * 10 / w) + 9) / 10;
    if (s % e != 0 && !last) return {0, 0, h};
    const int gcol = (w * s * 10 / n) / 10;
    const int first = std::min(gcol, w);
    const int end = last ? w : std::min(first + 1, w);
    return {first, end, h};
  }
  // Each step takes d columns, rounded up: w = 100 and n = 40 give (25 + 9) / 10 = 3. Step 33 then
  // covers 99 to 100, and later steps are clamped to empty ranges at w.
  const int d = ((w * 10 / n) + 9) / 10;
  const int first = std::min(d * (last ? n - 1 : s), w);
  return {first, std::min(first + d, w), h};
}

void replaceBitmapColors(gfx::Picture& p, int x0, int y0, int x1, int y1,
                         const engine::ColorSet& from, const engine::ColorSet& to) {
  if (p.Kind() != gfx::Kind::Bitmap) return;
  std::span<std::uint8_t> px = p.MutablePixels();
  if (px.empty()) return;
  const std::size_t count = static_cast<std::size_t>(p.Width) * static_cast<std::size_t>(p.Height);
  for (int y = std::max(y0, 0); y < y1; ++y) {
    for (int x = std::max(x0, 0); x < x1; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(p.Width) +
                             static_cast<std::size_t>(x);
      if (at >= count || at >= px.size()) continue;
      for (std::size_t j = 0; j < from.size(); ++j)
        if (px[at] == from[j]) px[at] = to[j];
    }
  }
}

Result<void> genProgressSetup(Game& g, int n) {
  if (!g.e || !g.e->text) return {};
  engine::Engine& e = *g.e;
  genProgress& gp = genProgressRecord(g);
  e.V.SetPageBack();
  auto background = picture(g, archiveName(g, kProgressBackgroundArchive), 0);
  if (!background) return fail(background.error());
  if (auto r = engine::Draw(e, 0, 0, **background); !r) return r;
  e.V.CopyBackToOff();
  // A number outside 0 to 396, or past the loaded strings, falls back to string 0. With no strings
  // the text is empty, and genProgressStep draws nothing.
  const bool known = n >= 0 && n <= 396 && static_cast<std::size_t>(n) < g.hStrings.size();
  gp.text = known ? g.hStrings[static_cast<std::size_t>(n)]
                  : (g.hStrings.empty() ? std::string() : g.hStrings[0]);
  // A fresh bitmap and a zero counter start the colouring over for each message.
  gp.bm = std::make_shared<gfx::Picture>(gfx::NewBlankBitmap(325, 30));
  gp.counter = 0;
  const auto [a, b] = genColors(g);
  font::Printer& p = e.text->P;
  p.SetStyleShadow(kStyle, a, 5);
  p.SetOutlineColor(2, 1);
  font::Target t{gp.bm->MutablePixels(), gp.bm->Width, gp.bm->Height};
  return p.DisplayToBitmap(t, 0, 0, gp.text);
}

Result<void> universeProgressSetup(Game& g) {
  if (!g.e || !g.e->text) return {};
  if (engine::FadePercent(*g.e) > 0) {
    if (auto r = engine::FastFadeIn(*g.e); !r) return r;
  }
  return genProgressSetup(g, 242);
}

Result<void> setUpHomeGenMsg(Game& g) {
  if (!g.e || !g.e->text) return {};
  const int stars = g.state->NumStars;
  // 36 stars give 45 and 54 give 67, the fraction being dropped; from 55 on it is 372.
  genProgressRecord(g).homeMax = stars <= 54 ? stars * 25 / 20 : 372;
  return genProgressSetup(g, 161);
}

Result<void> genProgressStep(Game& g, int total, bool last) {
  if (!g.e || !g.e->text) return {};
  genProgress& gp = genProgressRecord(g);
  // Before any setup there is no message to colour.
  if (!gp.bm || gp.text.empty()) return {};
  engine::Engine& e = *g.e;
  const auto [a, b] = genColors(g);
  font::Printer& p = e.text->P;
  // The printer is shared, so the style is set again before the text is measured.
  p.SetStyleShadow(kStyle, a, 0);
  const int w = p.Width(gp.text);
  const bitmapRange r = advancingBitmapStringRange(gp.counter, total, last, w, p.Height());
  // Colouring starts at column 0, not at r.first, so columns passed over by earlier steps are
  // caught up.
  replaceBitmapColors(*gp.bm, 0, 0, r.end, r.height, a, b);
  if (auto d = engine::Draw(e, (640 - w) / 2, 215, *gp.bm); !d) return d;
  // The counter moves on only after a successful draw, and it is the step number for the next
  // call.
  ++gp.counter;
  return engine::TogglePages(e);
}

}  // namespace starmantle::game
