// The combat screen's status panels, option lights, button pictures, radar
// map and shield arcs. They draw onto the engine's current page and change
// no battle state.
#include "game/combatview/panels.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/line.h"
#include "engine/text.h"
#include "game/combat/geometry.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/combatview/draw.h"
#include "game/combatview/screen.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/design/services.h"
#include "game/galaxy/shipstats.h"
#include "gfx/picture.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

using Colors = std::array<std::uint8_t, 8>;

// Entry 0 differs from the seven after it in these sets, so keep the order. weaponStatusLine's
// states 0 to 3 map to kReady, kTarget, kGrey and kDim.
constexpr Colors kDim{72, 74, 74, 74, 74, 74, 74, 74};
constexpr Colors kReady{80, 83, 83, 83, 83, 83, 83, 83};
constexpr Colors kTarget{83, 86, 86, 86, 86, 86, 86, 86};
constexpr Colors kGrey{223, 220, 220, 220, 220, 220, 220, 220};
constexpr Colors kSpecialOff{223, 220, 220, 220, 220, 220, 220, 0};

constexpr std::uint32_t kPanelsCombatGreen = 0x17D879;
constexpr std::uint32_t kHulls = 0x180024;    // 36-byte rows by hull size, base armour first
constexpr std::uint32_t kArmours = 0x17F642;  // 15-byte rows, the percentage first
// The start of four consecutive 16-bit values, which drawRadarCurrentShip steps through.
constexpr std::uint32_t kRadarPulse = 0x2C54D;
constexpr std::uint32_t kTwoSpaces = 0x178C4F, kPanelsSpace = 0x178C52, kTimes = 0x178C54,
                        kOpen = 0x178C57, kAllRound = 0x178C5A, kClose = 0x178C5E,
                        kSalvoSpace = 0x178D8B;
// Four strings lie two bytes apart from each address, so string i is read at address + 2 * i.
constexpr std::uint32_t kArcLetters4 = 0x178CA1, kArcLetters = 0x178CA9;

// The constants in these two lines are picture numbers for drawCached. The classes below them are
// compared with byte 12 of a weapon's record.
constexpr int kStatusBack = 45;
constexpr int kBarTop = 43, kBarBottom = 44, kGreyBar = 87, kBar = 88, kMonsterBar = 89;
constexpr int kMissileClass = 1, kTorpedoClass = 2, kBombClass = 3, kPanelsFighterClass = 4;

// Dereferences scr without a check, so a combat screen must exist before this is called.
// drawShipStatus tests combatScreenOf first for that reason.
combatScreen& screen(Game& g) { return *tacticalOf(g).scr; }
engine::Text& text(Game& g) { return *g.e->text; }

Colors label(Game& g) {
  Colors c{};
  const auto b = g.exe->bytes(kPanelsCombatGreen, 8);
  std::copy(b.begin(), b.end(), c.begin());
  return c;
}

// Font style, colours, shadow (0 or 1), outline colour 0 and letter
// spacing as the panels set them.
void font(Game& g, int style, const Colors& colours, bool shadow, int spacing = -1) {
  font::Printer& p = text(g).P;
  p.SetStyleShadow(style, colours, shadow ? 1 : 0);
  p.OutlineColor = 0;
  // A negative spacing, the default, leaves whatever spacing the printer already has.
  if (spacing >= 0) p.SetSpacing(spacing);
}

// A rule text, cut to 80; a failure is logged and gives the empty text
// where the panels may go on without it.
std::string messageOrEmpty(Game& g, int n) {
  auto t = rulTextMax(g, n, 80);
  if (!t) {
    Logf(g, "{}", t.error().text());
    return {};
  }
  return *t;
}

// Combat picture n drawn with the clip window (x1..x2 columns, whole rows),
// then the window reset.
Result<void> drawClippedColumns(Game& g, std::int64_t x, std::int64_t y, int n, std::int64_t x1,
                                std::int64_t x2) {
  engine::Video& v = g.e->V;
  v.SetWindow(x1, 0, x2, 479);
  v.ClipOn();
  // The result is held until the clip and window are reset, so a failed draw can't leave later
  // drawing confined to these columns.
  auto r = drawCached(g, x, y, n);
  v.ClipOff();
  v.ResetWindow();
  return r;
}

// A grey stripe of half-width w on the bar at row r: grey grows from both
// ends.
Result<void> greyStripe(Game& g, int x, int r, int w) {
  // Both draws put the same bar picture at the same place and differ only in the window. With x =
  // 401 and w = 10 the first shows columns up to 412 and the second columns from 479 on.
  if (auto e = drawClippedColumns(g, x + 1, r, kGreyBar, 0, std::min(639, x + w + 1)); !e)
    return e;
  return drawClippedColumns(g, x + 1, r, kGreyBar, std::max(0, x + 88 - w), 639);
}

// The bars' divisions: unsigned 32-bit operands, the quotient cut to 16
// bits. A zero divisor has no scale: the stripe is left out.
std::optional<int> scaled(std::int64_t a, std::int64_t b) {
  // Callers multiply by the bar width before dividing, which keeps the fraction: 25 damage of 100
  // arrives as 2200 / 100 and gives 22. The operands are 64-bit here so that the product can't
  // overflow before the cut to 32 bits.
  const auto d = static_cast<std::uint32_t>(b);
  if (d == 0) return std::nullopt;
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(a) / d);
}

std::int16_t hullArmour(Game& g, int hull) {
  return g.exe->i16(kHulls + 36u * static_cast<std::uint32_t>(hull));
}
std::int16_t armourPercent(Game& g, int armour) {
  return g.exe->i16(kArmours + 15u * static_cast<std::uint32_t>(armour));
}

// The hull of a record without a saved ship: the defended colony's station.
int typeOfSpaceStation(Game& g) {
  // The order decides the result when several tests hold: a def of 8 wins without looking at the
  // colony, then building 40, then 8, then 41. Having no colony, or none of these buildings, falls
  // through to the logged default of 8.
  const tactical& tc = tacticalOf(g);
  if (tc.def == 8) return 8;
  if (tc.colony >= 0) {
    const auto& b = g.state->colony(tc.colony).Buildings;
    if (b[40] != 0) return 6;
    if (b[8] != 0) return 7;
    if (b[41] != 0) return 8;
  }
  logOnce(g, "Type_Of_Space_Station_: no station at the combat colony; hull 8");
  return 8;
}

// The glow rings by shield level: ring colours inner to outer, the top
// value, and (threshold, colour) pairs.
struct glowLevel {
  // A shield strength at or above top keeps all of its rings. Below that, a ring colour goes out
  // when its threshold is greater than the strength.
  std::vector<std::uint8_t> rings;
  int top = 0;
  std::vector<std::pair<int, std::uint8_t>> thresholds;
};
// Two shield levels share a row: 1 and 2 give row 1, 9 and 10 give row 5. Level 0 gives the empty
// row 0, and the clamp keeps other values inside the table.
const glowLevel& glowFor(int level) {
  static const std::array<glowLevel, 6> kLevels{{
      {},
      {{1, 2, 81, 82}, 11, {{11, 82}, {1, 81}}},
      {{1, 2, 80, 82, 84, 86}, 31, {{31, 86}, {22, 84}, {12, 82}, {1, 80}}},
      {{1, 2, 80, 81, 83, 84, 85, 86},
       51,
       {{51, 86}, {42, 85}, {32, 84}, {22, 83}, {12, 81}, {1, 80}}},
      {{80, 81, 82, 83, 84, 85, 86, 87},
       71,
       {{71, 87}, {62, 86}, {52, 85}, {42, 84}, {32, 83}, {22, 82}, {12, 81}, {1, 80}}},
      {{80, 81, 82, 83, 83, 84, 84, 85, 86, 87},
       91,
       {{91, 87}, {82, 86}, {72, 85}, {62, 84}, {42, 83}, {22, 82}, {12, 81}, {1, 80}}},
  }};
  return kLevels[u(std::clamp((level + 1) / 2, 0, 5))];
}

std::string exeText(Game& g, std::uint32_t a) { return g.exe->cstring(a); }

// The bearing's place in a mount's arc bits.
bool inArc(int arc, int b) {
  // The bits overlap and their limits are inclusive. A bearing of 90 fits bits 2 and 4 but not 1
  // or 8, while exactly 60 fits 1, 2 and 4. One matching bit is enough.
  return ((arc & 1) != 0 && (b <= 60 || b >= 300)) || ((arc & 2) != 0 && (b <= 120 || b >= 240)) ||
         ((arc & 4) != 0 && b >= 60 && b <= 300) || ((arc & 8) != 0 && b >= 120 && b <= 240);
}

}  // namespace

int combatScreenScanned(Game& g) {
  const combatScreen* cs = combatScreenOf(g);
  return cs == nullptr ? -1 : cs->scanned;
}

Result<std::string> weaponName(Game& g, int weapon, bool plural) {
  // Singular and plural names are two runs of the same table, 99 apart: weapon 5 is name 402 or
  // 501.
  return techName(g, weapon + (plural ? 496 : 397));
}

Result<void> drawShipStatus(Game& g, std::int64_t x, std::int64_t y, int n) {
  // With no combat screen or no engine there is nothing to draw on, and that counts as success.
  if (combatScreenOf(g) == nullptr || !g.e) return {};
  engine::Video& v = g.e->V;
  // The x position tells which side panel is meant, and its background is restored before the new
  // contents go on. For x from 20 to 380 nothing is cleared, so the picture lands on what is
  // already there.
  if (x < 20) {
    v.Fill(15, 379, 102, 453, 0);
    if (auto r = drawCached(g, 15, 379, kStatusBack); !r) return r;
  } else if (x > 380) {
    v.Fill(401, 379, 488, 467, 0);
    if (auto r = drawCached(g, 401, 379, kStatusBack); !r) return r;
  }
  if (n == 0) return drawPlanetStatus(g, static_cast<int>(x), static_cast<int>(y));
  combatScreen& cs = screen(g);
  const tship t = tsp(g, n);
  if (auto r = drawShipToBitmap(g, n, 0, 0); !r) return r;
  const int facing = t.u8(tsFacing);
  // The division rounds towards zero, so facing 0 gives q = 0, as facings 1 to 4 do. Facings 5 to
  // 12 give 1 or 2 and place the ship two columns further left.
  const int q = (facing - 1) / 4;
  const int ox = q == 1 || q == 2 ? 14 : 16;
  cs.combatBitmap = gfx::NewBlankBitmap(kWorkBitmap, kWorkBitmap);
  if (auto r = cs.combatBitmap.AddPicture(ox, 11, cs.drawShipBitmap); !r) return fail(r.error());

  // The glow needs both a fitted shield and remaining hits on the shield system. Otherwise the
  // bare ship goes straight to the colour clean-up below.
  if (t.u8(tsShieldType) != 0 && t.i16(systemHits(sysShield)) > 0) {
    // Rounds up after adding one step: a maximum of 30 gives 49 / 10 = 4, which glowFor turns into
    // row 2 with a top of 31.
    const int level = std::min(10, (t.i16(tsShieldMax) + 19) / 10);
    const glowLevel& gl = glowFor(level);
    // Colours 1 and 2 are placeholders that become 0 before the final draw. Outlining with them
    // first leaves a gap between the hull and the glow.
    cs.combatBitmap.Outline(cs.combatBitmap, 1, false);
    cs.combatBitmap.Outline(cs.combatBitmap, 2, false);
    if (level > 0) {
      for (std::uint8_t c : gl.rings) cs.combatBitmap.Outline(cs.combatBitmap, c, false);
      // The rings are drawn at full strength first, then each weakened quarter is laid over them
      // with its lost rings recoloured. A quarter at full strength needs no overlay.
      for (int i = 0; i < 4; ++i) {
        const int s = t.i16(tsShields + 2 * i);
        if (s >= gl.top) continue;
        // drawShipBitmap doubles as scratch space here, which overwrites the ship picture in it.
        // That is why the ship is rendered again after the loop.
        cs.drawShipBitmap.CopyBitmapToBitmap(cs.combatBitmap);
        // Turns shield number i into a mask index relative to the facing, and adding 4 keeps it
        // from going negative. For facing 6 and i = 0: 0 - 1 = -1, which becomes 3, so mask [2][3]
        // is used.
        const int quadrant = ((i - facing / 4) % 4 + 4) % 4;
        if (const picturePtr& mask = cs.shieldMask[u(facing % 4)][u(quadrant)])
          cs.drawShipBitmap.MaskOut(0, 0, *mask, true);
        // With row 2 and a strength of 25, threshold 31 is above it and colour 86 becomes 1, while
        // 84, 82 and 80 stay lit. Colour 1 and not 0 is used so that the overlay still covers the
        // ring beneath.
        for (const auto& [threshold, colour] : gl.thresholds)
          if (threshold > s)
            if (auto r = cs.drawShipBitmap.ReplaceColor(colour, 1); !r) return fail(r.error());
        if (auto r = cs.combatBitmap.AddPicture(0, 0, cs.drawShipBitmap); !r) return fail(r.error());
      }
    }
    if (const picturePtr& div = cs.shieldDiv[u(facing % 4)]) cs.combatBitmap.MaskOut(0, 0, *div, false);
    // Puts a fresh ship on top, since the scratch copy is spoiled and the divider mask was applied
    // to the whole composed bitmap.
    if (auto r = drawShipToBitmap(g, n, 0, 0); !r) return r;
    if (auto r = cs.combatBitmap.AddPicture(ox, 11, cs.drawShipBitmap); !r) return fail(r.error());
  }
  // This has to follow all the composing: until now colours 1 and 2 had to count as real pixels
  // for the outlines and overlays.
  if (auto r = cs.combatBitmap.ReplaceColor(1, 0); !r) return fail(r.error());
  if (auto r = cs.combatBitmap.ReplaceColor(2, 0); !r) return fail(r.error());
  if (auto r = engine::Draw(*g.e, x, y, cs.combatBitmap); !r) return r;
  if (t.i16(tsSpeed) <= 0) {
    auto m = rulTextMax(g, 71, 80);
    if (!m) return fail(m.error());
    font(g, 1, kDim, true);
    if (auto r = text(g).PrintCentered(x + 45, y + 70, *m); !r) return r;
  }
  return {};
}

Result<void> drawPlanetStatus(Game& g, int x, int y) {
  combatScreen& cs = screen(g);
  const tactical& tc = tacticalOf(g);
  if (cs.planet2) {
    if (auto r = engine::Draw(*g.e, x + 16, y + 15, *cs.planet2); !r) return r;
  }
  // With owner 8 on record 0 the panel stops at the planet picture, without any colony figures.
  if (tsp(g, 0).u8(tsOwner) == 8) return {};
  font(g, 0, label(g), false);
  std::string line = messageOrEmpty(g, 0);
  const save::Colony* c = tc.colony >= 0 ? &g.state->colony(tc.colony) : nullptr;
  // Without a colony the population is printed as 35. Armour and marines are added only when there
  // is a colony and the figure is above zero.
  line += std::to_string(c != nullptr ? c->PopCount : 35) + exeText(g, kTwoSpaces);
  if (c != nullptr && c->Armor > 0)
    line += messageOrEmpty(g, 1) + std::to_string(c->Armor) + exeText(g, kTwoSpaces);
  if (c != nullptr && c->Marines > 0) line += messageOrEmpty(g, 2) + std::to_string(c->Marines);
  if (auto r = text(g).Print(x + 2, y + 72, line); !r) return r;
  if (c == nullptr) return {};
  int row = y + 4;
  // The list fixes the order of the lines, and a missing building takes no row. If just 26 and 47
  // are present, their names stand at y + 4 and y + 11.
  for (int b : {26, 27, 47, 42}) {
    if (c->Buildings[u(b)] == 0) continue;
    auto name = techName(g, 295 + b);
    if (!name) return fail(name.error());
    if (auto r = text(g).Print(x + 2, row, *name); !r) return r;
    row += 7;
  }
  return {};
}

Result<void> drawGreyDamageBars(Game& g, int x, int y, int n) {
  if (auto r = drawCached(g, x - 1, y - 1, kBarTop); !r) return r;
  if (auto r = drawCached(g, x, y + 78, kBarBottom); !r) return r;
  const tactical& tc = tacticalOf(g);
  const tship t = tsp(g, n);
  const int damage = t.i16(tsStructureDamage);
  // A missing width means a zero maximum: it is logged and treated as success so that the rest of
  // the panel still appears. The width is halved because greyStripe greys both ends.
  const auto stripe = [&](int row, std::optional<int> w) -> Result<void> {
    if (!w) {
      logOnce(g, "Draw_Grey_Damage_Bars_: a zero maximum; no stripe");
      return {};
    }
    return greyStripe(g, x, row, *w / 2);
  };
  if (n == 0) {
    // For the planet the upper bar is plain grey. The lower one is grey too unless a colony has
    // defences, and then damage is greyed over the coloured bar.
    if (auto r = drawCached(g, x + 1, y + 79, kGreyBar); !r) return r;
    if (tc.colony < 0 || doesCombatPlanetHaveDefenses(g) == 0)
      return drawCached(g, x + 1, y + 85, kGreyBar);
    if (auto r = drawCached(g, x + 1, y + 85, kBar); !r) return r;
    // The planet's maximum is 100 plus the percentage of its owner's best armour. At 100 percent
    // and 50 damage: 50 * 88 / 200 = 22, so 11 goes to greyStripe for each end.
    const int gmax = 100 + armourPercent(g, bestArmor(g, t.u8(tsOwner)));
    return stripe(y + 85, scaled(std::int64_t{damage} * 88, gmax));
  }
  const std::int16_t left = totalInternalSpace(g, n), max = maxTotalInternalSpace(g, n);
  // Builders from 10 up have their own layout: the upper bar shows lost internal space and the
  // lower one structure damage, with no armour figure.
  if (t.u8(tsBuilder) >= 10) {
    if (auto r = drawCached(g, x + 1, y + 79, kMonsterBar); !r) return r;
    if (auto r = drawCached(g, x + 1, y + 85, kBar); !r) return r;
    if (damage > 0)
      if (auto r = stripe(y + 85, scaled(std::int64_t{damage} * 88, t.i16(tsStructure))); !r)
        return r;
    if (left != max)
      if (auto r = stripe(y + 79, scaled(std::int64_t{max - left} * 88, max)); !r) return r;
    return {};
  }
  // A satellite's hull row comes from the defended colony's station, not from its own size field.
  const int hull = t.satellite() ? typeOfSpaceStation(g) : t.u8(tsSize);
  const int base = hullArmour(g, hull);
  // The product is taken before the division so that small hulls don't lose their bonus to
  // rounding. A base of 60 at 150 percent gives 60 + 90 = 150, and special 14 triples that to 450.
  int armourMax = base + base * armourPercent(g, t.u8(tsArmor)) / 100;
  if (combatShipHasSpecial(g, n, 14)) armourMax *= 3;
  const int hits = t.i16(tsArmorHits);
  if (armourMax != hits)
    if (auto r = stripe(y + 79, scaled(std::int64_t{armourMax - hits} * 88, armourMax)); !r)
      return r;
  // For ordinary ships one lower bar serves two figures, so each has half the width, 44 columns.
  // Structure damage grows from the left: 30 of 120 gives 11 and the window ends at x + 12. The
  // minimum of 2 keeps slight damage visible.
  if (damage > 0) {
    const auto w = scaled(std::int64_t{damage} * 44, t.i16(tsStructure));
    if (!w) {
      logOnce(g, "Draw_Grey_Damage_Bars_: a zero maximum; no stripe");
    } else if (auto r = drawClippedColumns(g, x + 1, y + 85, kGreyBar, std::max(0, x + 1),
                                           std::min(639, x + 1 + std::max(2, *w)));
               !r) {
      return r;
    }
  }
  // Lost internal space grows from the right end of the same bar: 10 of 40 gives 11, so the window
  // starts at x + 77.
  if (left != max) {
    const auto w = scaled(std::int64_t{max - left} * 44, max);
    if (!w) {
      logOnce(g, "Draw_Grey_Damage_Bars_: a zero maximum; no stripe");
    } else if (auto r = drawClippedColumns(g, x + 1, y + 85, kGreyBar,
                                           std::max(0, x + 88 - std::max(2, *w)),
                                           std::min(639, x + 88));
               !r) {
      return r;
    }
  }
  return {};
}

Result<void> drawCrewLevelStars(Game& g, int n, int x, int y) {
  if (n == 0) return {};
  combatScreen& cs = screen(g);
  const tship t = tsp(g, n);
  if (cs.levelSymbol) {
    for (int k = 0; k < t.u8(tsCrewLevel); ++k)
      if (auto r = engine::Draw(*g.e, x + 11 * k, y, *cs.levelSymbol); !r) return r;
  }
  // An officer number below zero means that none is aboard. Otherwise a short text is set against
  // the panel's right edge, on the line of the stars.
  if (t.i16(tsOfficer) >= 0) {
    auto m = rulTextMax(g, 86, 80);
    if (!m) return fail(m.error());
    font(g, 2, label(g), false);
    if (auto r = text(g).PrintRight(x + 87, y + 2, *m); !r) return r;
  }
  return {};
}

Result<void> drawInternalsDisplay(Game& g, int x, int y) {
  const tactical& tc = tacticalOf(g);
  if (tc.cur == 0) return {};
  const tship t = tsp(g, tc.cur);
  font(g, 2, label(g), true);
  // The heading has a fixed place on the page, while the rows below it follow x and y.
  if (auto r = text(g).PrintCentered(445, 362, messageOrEmpty(g, 36)); !r) return r;
  font(g, 1, label(g), true);
  const bool drive = t.u8(tsDrive) != 0, shield = t.u8(tsShieldType) != 0;
  // An empty figure prints the text alone. It is used when the ship has no drive or no shield,
  // where the message number changes too, so that no meaningless hit count appears.
  struct row {
    int dy, message;
    std::optional<int> figure;
  };
  const row rows[] = {
      {4, drive ? 14 : 37, drive ? std::optional<int>(t.i16(systemHits(sysDrive))) : std::nullopt},
      {14, shield ? 39 : 38,
       shield ? std::optional<int>(t.i16(systemHits(sysShield))) : std::nullopt},
      {24, 21, t.i16(systemHits(sysComputer))},
      {34, 16, t.i16(tsStructure) - t.i16(tsStructureDamage)},
      {44, 18, t.i16(tsArmorHits)},
      {64, 40, t.i16(tsSpeed)},
      {75, 90, t.i16(tsMovesLeft)},
  };
  for (const row& r : rows) {
    if (auto e = text(g).Print(x + 4, y + r.dy, messageOrEmpty(g, r.message)); !e) return e;
    if (r.figure)
      if (auto e = text(g).PrintRight(x + 85, y + r.dy, std::to_string(*r.figure)); !e) return e;
  }
  return {};
}

Result<weaponLine> weaponStatusLine(Game& g, int k, std::int16_t target, std::int16_t missile) {
  const int cur = tacticalOf(g).cur;
  const tship t = tsp(g, cur);
  const int m = tw(k);
  const int weapon = t.i16(m + mountWeapon);
  weaponLine line;
  const int on = t.i8(m + mountOn);
  const int mods = t.i16(m + mountMods);
  // A computer-controlled ship skips the whole choice and keeps weaponLine's initial state, as
  // does a switched-on mount when neither target nor missile is given.
  if (!shipControlledByComputer(g, cur)) {
    if (on == 1) {
      if (target >= 0 || missile >= 0) {
        // Negative numbers mean that nothing is aimed at. If both are given, the ship target wins
        // and the missile is ignored.
        const bool isMissile = target < 0;
        const int aim = isMissile ? missile : target;
        const int b = isMissile ? relativeBearingXY(g, cur, msl(g, aim).i16(tmX),
                                                    msl(g, aim).i16(tmY))
                                : relativeBearing(g, cur, aim);
        // The mount is shown as able to fire only if arc, range and target type all agree. The
        // tests stop at the first that fails.
        line.state = inArc(t.u8(m + mountArc), b) &&
                             weaponInRange(g, k, cur, aim, isMissile, 0) &&
                             targetIsLegalForWeapon(g, weapon, mods, aim, isMissile)
                         ? 1
                         : 0;
      }
    } else {
      // A mount that isn't on is state 2 when the value is 0 and state 3 for other values.
      // drawWeaponStatusDisplay uses these numbers as table indices, so they must stay within 0 to
      // 3.
      line.state = on != 0 ? 3 : 2;
    }
  }
  const int cls = wpnU8(g, weapon, 12);
  const int ammo = t.i16(m + mountAmmo);
  const int shots = t.u8(m + mountShots);
  const int mode = t.u8(m + mountMode);
  // Ammo reads the opposite way for torpedoes: above zero makes them unusable, whereas the other
  // three classes are unusable at zero. No shots left also counts, except in mode 1.
  line.unusable =
      ((cls == kMissileClass || cls == kBombClass || cls == kPanelsFighterClass) && ammo == 0) ||
      (cls == kTorpedoClass && ammo > 0) || (shots == 0 && mode != 1);
  // In mode 1 with no shots left, the mount's full count is printed in place of a zero.
  line.count = std::to_string(shots == 0 && mode == 1 ? t.u8(m + mountCount) : shots);
  // If both bits are set, bit 2 decides the prefix. A failed prefix is only logged and the line
  // goes on without it, but a failed weapon name below ends the call.
  if ((mods & 2) != 0 || (mods & 4) != 0) {
    auto prefix = techName(g, (mods & 2) != 0 ? 482 : 483);
    if (!prefix)
      Logf(g, "{}", prefix.error().text());
    else
      line.name = *prefix + exeText(g, kPanelsSpace);
  }
  // The name is singular for exactly one shot, so zero shots take the plural as well.
  auto wn = weaponName(g, weapon, shots != 1);
  if (!wn) return fail(wn.error());
  line.name += *wn;
  // Weapon 33 shows its ammo like the three ammo classes, whatever its own class.
  if (cls == kMissileClass || cls == kBombClass || cls == kPanelsFighterClass || weapon == 33) {
    line.name += exeText(g, kTimes) + std::to_string(ammo);
  } else if (cls == kTorpedoClass && ammo > 0) {
    line.name += exeText(g, kPanelsSpace) + std::to_string(ammo) + messageOrEmpty(g, 85);
  } else if (cls == 0) {
    std::string arc;
    // Arc bits are named one at a time, with 15 as the all-round case. Other combinations leave
    // the text between the brackets empty. Only weapons of class 0 get this far.
    switch (t.u8(m + mountArc)) {
      case 1:
        arc = messageOrEmpty(g, 3);
        break;
      case 2:
        arc = messageOrEmpty(g, 4);
        break;
      case 4:
        arc = messageOrEmpty(g, 6);
        break;
      case 8:
        arc = messageOrEmpty(g, 5);
        break;
      case 15:
        arc = exeText(g, kAllRound);
        break;
      default:
        break;
    }
    line.name += exeText(g, kOpen) + arc + exeText(g, kClose);
  }
  return line;
}

Result<void> drawWeaponStatusDisplay(Game& g, std::int16_t target, std::int16_t missile) {
  interlacedFill(g, 114, 378, 263, 466, 0, 199);
  const tship t = tsp(g, tacticalOf(g).cur);
  static constexpr std::array<Colors, 4> kByState{kReady, kTarget, kGrey, kDim};
  for (int k = 0; k < 8; ++k) {
    if (t.i16(tw(k) + mountWeapon) == 0) continue;
    auto line = weaponStatusLine(g, k, target, missile);
    if (!line) return fail(line.error());
    // Rows follow the mount number, so an empty mount leaves a gap and the others keep their
    // places: mount 3 is at row 413 whether or not mount 2 is filled.
    const int y = 380 + 11 * k;
    // An unusable mount greys its count, while the name returns to the colour of its state, so
    // both facts can be read from one line.
    font(g, 1, line->unusable ? kGrey : kByState[u(line->state)], true, 1);
    if (auto r = text(g).PrintRight(127, y, line->count); !r) return r;
    // A switched-off mount's name keeps the count's colours.
    if (line->state < 3) font(g, 1, kByState[u(line->state)], true, 1);
    if (auto r = text(g).Print(131, y, line->name); !r) return r;
  }
  return {};
}

Result<void> drawSpecialStatusDisplay(Game& g) {
  interlacedFill(g, 114, 378, 263, 466, 0, 199);
  const tship t = tsp(g, tacticalOf(g).cur);
  int i = 0;
  for (int j = 0; j < 39; ++j) {
    if (!t.testBit(tsSpecials, j)) continue;
    // Damage takes precedence over being switched on. The on-flags are indexed by i, the place
    // among the fitted specials, and not by the bit number j: with bits 3 and 10 set, bit 10 uses
    // flag 1 and row 391. The test i < 8 keeps the read within eight flags.
    const Colors& c = t.testBit(tsDamagedSpecials, j)            ? kDim
                      : i < 8 && t.u8(tsSpecialOn + i) == 1 ? kReady
                                                                 : kSpecialOff;
    font(g, 1, c, true, 1);
    auto name = techName(g, 344 + j);
    if (!name) return fail(name.error());
    if (auto r = text(g).Print(123, 380 + 11 * i, *name); !r) return r;
    ++i;
  }
  if (i == 0) {
    font(g, 2, label(g), true);
    return text(g).PrintCentered(187, 418, messageOrEmpty(g, 7));
  }
  return {};
}

Result<void> drawMissileStatus(Game& g, int x, int y, int slot) {
  engine::Video& v = g.e->V;
  // The panel is cleared at its fixed place, so x and y must point into that same panel for the
  // contents to match.
  v.Fill(401, 379, 488, 467, 0);
  if (auto r = drawCached(g, 401, 379, kStatusBack); !r) return r;
  if (auto r = drawMissile(g, slot, x + 44, y + 44, true); !r) return r;
  const tmissile m = msl(g, slot);
  font(g, 0, label(g), false);
  auto head = rulTextMax(g, 52, 80);
  if (!head) return fail(head.error());
  std::string target;
  // A missile may be aimed at another missile, and then tmTarget is a missile slot and that slot's
  // weapon name is shown. Otherwise it is a ship number and the name is read from the first 30
  // bytes of the ship's record.
  if (m.u8(tmTargetIsMissile) != 0) {
    auto n = weaponName(g, msl(g, m.i16(tmTarget)).i16(tmWeapon), false);
    if (!n) return fail(n.error());
    target = *n;
  } else {
    target = save::CString(tsp(g, m.i16(tmTarget)).bytes().first(30));
  }
  if (auto r = text(g).PrintCentered(x + 43, y + 2, *head + target); !r) return r;
  const int weapon = m.i16(tmWeapon);
  const int count = m.i16(tmCount);
  const int cls = wpnU8(g, weapon, 12);
  std::string line = std::to_string(count);
  if (cls != kPanelsFighterClass) {
    // The message depends on class and number: one of class 1 takes 53 and several take 107, and
    // for other non-fighter classes it is 54 or 108.
    auto t = rulTextMax(g, cls == kMissileClass ? (count == 1 ? 53 : 107) : (count == 1 ? 54 : 108),
                        80);
    if (!t) return fail(t.error());
    line += *t;
  } else {
    // Weapons 29 to 31 are shown under their own names, and other fighter-class weapons under the
    // name of 28.
    const int fighter = weapon >= 29 && weapon <= 31 ? weapon : 28;
    auto n = weaponName(g, fighter, count != 1);
    if (!n) return fail(n.error());
    line += exeText(g, kSalvoSpace) + *n;
  }
  return text(g).PrintCentered(x + 43, y + 81, line);
}

// The kind is the blip's side in pixels, from 2 to 5, and other values draw nothing. Each pixel is
// base + brighten + pattern: with base 32 and brighten 3 the first pixel of kind 2 is 32 + 3 + 9 =
// 44.
void drawBlip(Game& g, int kind, int x, int y, int base, int brighten) {
  static const std::array<std::vector<std::vector<int>>, 4> kPatterns{{
      {{9, 6}, {6, 4}},
      {{9, 6, 4}, {6, 6, 4}, {4, 4, 1}},
      {{1, 4, 4, 1}, {4, 9, 6, 4}, {4, 6, 6, 4}, {1, 4, 4, 1}},
      {{2, 4, 4, 4, 1}, {4, 9, 9, 6, 4}, {4, 9, 6, 6, 4}, {4, 6, 6, 6, 4}, {1, 4, 4, 4, 1}},
  }};
  if (kind < 2 || kind > 5) return;
  const auto& p = kPatterns[u(kind - 2)];
  for (std::size_t r = 0; r < p.size(); ++r)
    for (std::size_t c = 0; c < p[r].size(); ++c)
      engine::Dot(g.e->V, x + static_cast<int>(c), y + static_cast<int>(r),
                  static_cast<std::uint8_t>(base + brighten + p[r][c]));
}

namespace {

int blipFor(int size) {
  if (size == 0) return 2;
  if (size <= 2) return 3;
  if (size == 3) return 4;
  if (size <= 5) return 5;
  // Sizes above 5 get kind 0, which drawBlip ignores.
  return 0;
}

// One grid cell is one and a half pixels, rounded down, from an origin at (500, 364): grid column
// 5 becomes 500 + 7 = 507.
std::pair<int, int> radarPoint(int gx, int gy) { return {500 + gx * 3 / 2, 364 + gy * 3 / 2}; }

// The defended colony's planet size, or none without a colony.
std::optional<int> colonyPlanetSize(Game& g) {
  const tactical& tc = tacticalOf(g);
  if (tc.colony < 0) return std::nullopt;
  return g.state->planet(g.state->colony(tc.colony).Planet).Size;
}

}  // namespace

void drawReducedCombatMap(Game& g) {
  const tactical& tc = tacticalOf(g);
  combatScreen& cs = screen(g);
  // The planet goes down first, then the ships, then the missiles, so later marks cover earlier
  // ones where they meet.
  if (const auto size = colonyPlanetSize(g)) {
    const tship p = tsp(g, 0);
    const auto [px, py] = radarPoint(p.u8(tsGridX), p.u8(tsGridY));
    // Size 0 has no picture and uses a blip. For sizes 1 to 4 the shared picture shifts with the
    // size, from 6 pixels up and left to 3.
    if (*size == 0) {
      drawBlip(g, 4, px, py, 96, 0);
    } else if (*size <= 4 && cs.mapPlanet) {
      if (auto r = engine::Draw(*g.e, px + *size - 7, py + *size - 7, *cs.mapPlanet); !r)
        Logf(g, "{}", r.error().text());
    }
  }
  // Starts at 1 because record 0 is the planet, handled above. Ships with a nonzero state are left
  // off the map.
  for (int i = 1; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    if (t.u8(tsState) != 0) continue;
    const auto [bx, by] = radarPoint(t.u8(tsGridX), t.u8(tsGridY));
    drawBlip(g, blipFor(t.u8(tsSize)), bx, by, t.u8(tsOwner) == tc.att ? 32 : 96, 0);
  }
  for (int s = 0; s < kTmissiles; ++s) {
    const tmissile m = msl(g, s);
    if (m.i16(tmWeapon) <= 0) continue;
    // Missile positions are 20 units to a grid cell, so they are cut to cells before the radar
    // scale: 130 becomes cell 6, then 9, and lands in column 509.
    engine::Dot(g.e->V, 500 + (m.i16(tmX) / 20) * 3 / 2, 364 + (m.i16(tmY) / 20) * 3 / 2, 28);
  }
}

Result<void> drawRadarCurrentShip(Game& g) {
  const tactical& tc = tacticalOf(g);
  combatScreen& cs = screen(g);
  // Halving the frame counter holds each pulse value for two frames, and the remainder repeats the
  // four values every eight frames.
  const int pulse = g.exe->i16(kRadarPulse + 2u * static_cast<std::uint32_t>((cs.shipFrame / 2) % 4));
  const tship t = tsp(g, tc.cur);
  const auto [bx, by] = radarPoint(t.u8(tsGridX), t.u8(tsGridY));
  if (tc.cur != 0) {
    drawBlip(g, blipFor(t.u8(tsSize)), bx, by, t.u8(tsOwner) == tc.att ? 32 : 96, pulse);
    return {};
  }
  const auto size = colonyPlanetSize(g);
  if (!size) {
    logOnce(g, "Draw_Radar_Current_Ship_: the planet is current without a colony; nothing drawn");
    return {};
  }
  if (*size == 0) {
    drawBlip(g, 4, bx, by, 96, pulse);
    return {};
  }
  if (*size > 4 || !cs.mapPlanet) return {};
  // The recolouring works on a copy, because mapPlanet is also drawn unpulsed by
  // drawReducedCombatMap.
  gfx::Picture lit;
  lit.CopyBitmapToBitmap(*cs.mapPlanet);
  std::array<std::uint8_t, 16> table{};
  // Shifts colours 96 to 111 down by the pulse without passing below 96: with a pulse of 3, colour
  // 100 becomes 97 and 98 becomes 96. The ship blips add the pulse instead.
  for (int i = 0; i < 16; ++i) table[u(i)] = static_cast<std::uint8_t>(std::max(96, 96 + i - pulse));
  lit.ReplaceColorRange(table, 96, 16);
  return engine::Draw(*g.e, bx + *size - 7, by + *size - 7, lit);
}

void drawReducedMapBox(Game& g) {
  const tactical& tc = tacticalOf(g);
  // Uses the radar's scale but starts one pixel outside its origin, so that the frame surrounds
  // the visible cells. A curX of 10 gives a left edge of 15 + 499 = 514.
  const int bx = tc.curX * 3 / 2, by = tc.curY * 3 / 2;
  const int l = bx + 499, r = bx + 549, t = by + 363, b = by + 392;
  engine::Video& v = g.e->V;
  const auto line = [&v](int x1, int y1, int x2, int y2) {
    engine::Line(v, static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                 static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2), 138);
  };
  // Draws just the four corners, two strokes of 7 pixels each, which leaves the blips along the
  // sides uncovered.
  line(l, t, l + 7, t);
  line(l, t, l, t + 7);
  line(l, b, l + 7, b);
  line(l, b, l, b - 7);
  line(r, t, r - 7, t);
  line(r, t, r, t + 7);
  line(r, b, r - 7, b);
  line(r, b, r, b - 7);
}

Result<void> drawShieldArcs(Game& g) {
  const tactical& tc = tacticalOf(g);
  if (tc.cur == 0) return {};
  const tship t = tsp(g, tc.cur);
  static constexpr int kU[] = {15, 22, 25, 30, 33, 33};
  // The letters' distance from the ship's centre grows with its size, and sizes above 5 share the
  // last value.
  const int uu = kU[std::min<int>(t.u8(tsSize), 5)];
  const auto [ox, oy] = shipCenterOffsets(g, tc.cur);
  // Converts grid cells of 20 pixels to a place in the view: a ship in column 12 with curX at 10
  // lies 40 pixels in, plus its centre offset.
  const int sx = ox + t.u8(tsGridX) * 20 - tc.curX * 20;
  const int sy = oy + t.u8(tsGridY) * 20 - tc.curY * 20;
  const int facing = t.u8(tsFacing);
  // A facing above 15 leaves these at zero, so the lines shrink to points and the letters fall
  // together at the ship's centre.
  std::array<int, 4> lx{}, ly{}, dx{}, dy{};
  if (facing <= 15) {
    const int q = facing / 4, r = facing % 4;
    // Facings are sixteenths of a turn. For odd ones a and c approximate cosine and sine of 22.5
    // degrees times the distance: 25 gives 23 and 9.
    const int a = 23 * uu / 25, c = 19 * uu / 50;
    static constexpr std::array<std::array<std::array<int, 2>, 4>, 4> kL{{
        {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}},
        {{{2, -3}, {3, 2}, {-2, 3}, {-3, -2}}},
        {{{1, -1}, {1, 1}, {-1, 1}, {-1, -1}}},
        {{{3, -2}, {2, 3}, {-3, 2}, {-2, -3}}},
    }};
    // 1: u; 2: a; 3: c (with sign).
    const auto val = [&](int code) {
      const int m = std::abs(code), s = code < 0 ? -1 : 1;
      if (r == 1 || r == 3) return s * (m == 2 ? a : m == 3 ? c : 0);
      return s * (m == 1 ? uu : 0);
    };
    // Rotating by whole quarters ties letter 0 to the facing: it lies to the right at facing 0,
    // above at 4 and to the left at 8.
    for (int k = 0; k < 4; ++k) {
      const int i = (q + k) % 4;
      lx[u(i)] = val(kL[u(r)][u(k)][0]);
      ly[u(i)] = val(kL[u(r)][u(k)][1]);
    }
    // The four dividing lines look the same after a quarter turn, so the remainder r alone picks
    // the row. The ends lie thousands of pixels out so that the lines reach past the view's edges.
    static constexpr std::array<std::array<std::array<int, 2>, 4>, 4> kD{{
        {{{2000, 2000}, {-2000, 2000}, {-2000, -2000}, {2000, -2000}}},
        {{{-3827, 9239}, {-9239, -3827}, {3827, -9239}, {9239, 3827}}},
        {{{0, 2000}, {-2000, 0}, {0, -2000}, {2000, 0}}},
        {{{3827, 9239}, {-9239, 3827}, {-3827, -9239}, {9239, -3827}}},
    }};
    for (int i = 0; i < 4; ++i) {
      dx[u(i)] = kD[u(r)][u(i)][0];
      dy[u(i)] = kD[u(r)][u(i)][1];
    }
  }
  for (int i = 0; i < 4; ++i)
    engine::Line(g.e->V, static_cast<std::int16_t>(sx), static_cast<std::int16_t>(sy),
                 static_cast<std::int16_t>(sx + dx[u(i)]), static_cast<std::int16_t>(sy + dy[u(i)]),
                 84);
  const std::uint32_t letters = g.settings.Data[210] == 4 ? kArcLetters4 : kArcLetters;
  font(g, 0, label(g), false);
  for (int i = 0; i < 4; ++i) {
    if (auto r = text(g).Print(sx + lx[u(i)] - 2, sy + ly[u(i)] - 3,
                               exeText(g, letters + 2u * static_cast<std::uint32_t>(i)));
        !r)
      return r;
  }
  return {};
}

Result<void> drawPictureFrame(Game& g, const picturePtr& pic, std::int64_t x, std::int64_t y,
                              int frame) {
  if (!pic) return {};
  // The frame is set on the shared picture itself and stays set after the draw. The clamp turns a
  // value beyond the last frame into the last one, and a picture without frames into frame 0.
  pic->CurrentFrame = std::clamp(frame, 0, std::max(0, pic->Frames - 1));
  return engine::Draw(*g.e, x, y, *pic);
}

Result<void> drawOptionPanelLights(Game& g) {
  const tactical& tc = tacticalOf(g);
  combatScreen& cs = screen(g);
  // The order here is the order of the lights from top to bottom, 16 rows apart, and each value
  // serves as the frame number: the grid flag is at row 450.
  const int values[] = {tc.mslImpact, tc.speedx2, cs.legalBoxes, tc.shieldsFlag, cs.gridFlag};
  for (int k = 0; k < 5; ++k)
    if (auto r = drawPictureFrame(g, cs.option, 267, 386 + 16 * k, values[k]); !r) return r;
  return {};
}

Result<void> drawFakeCombatButtons(Game& g) {
  const tactical& tc = tacticalOf(g);
  combatScreen& cs = screen(g);
  // The two tabs show opposite frames: a statusDisplay of 0 puts the weapons button in frame 1 and
  // the specials button in frame 0, and 1 swaps them.
  if (auto r = drawPictureFrame(g, cs.weaponsBtn, 114, 361, 1 - cs.statusDisplay); !r) return r;
  if (auto r = drawPictureFrame(g, cs.specialsBtn, 187, 361, cs.statusDisplay); !r) return r;
  if (tc.orderInfo == 1) {
    // The tuples hold references to the screen's pictures, so nothing is copied and the list must
    // not outlive the screen. Auto and scan show their current setting as the frame, the rest stay
    // at frame 0.
    const std::tuple<const picturePtr&, int, int, int> buttons[] = {
        {cs.autoBtn, 273, 364, tc.autoCombat}, {cs.scanBtn, 337, 364, tc.skan},
        {cs.boardBtn, 273, 392, 0},            {cs.fleeBtn, 337, 392, 0},
        {cs.waitBtn, 273, 420, 0},             {cs.doneBtn, 337, 420, 0},
        {cs.infoBtn, 298, 448, 0},
    };
    for (const auto& [pic, x, y, frame] : buttons)
      if (auto r = drawPictureFrame(g, pic, x, y, frame); !r) return r;
    return {};
  }
  // When orderInfo isn't 1 the option lights take the place of the order buttons, and the info
  // button moves from row 448 to 301.
  if (auto r = drawOptionPanelLights(g); !r) return r;
  if (auto r = drawPictureFrame(g, cs.infoBtn, 298, 301, 0); !r) return r;
  return drawPictureFrame(g, cs.selfDestruct, 284, 348, 0);
}

}  // namespace starmantle::game
