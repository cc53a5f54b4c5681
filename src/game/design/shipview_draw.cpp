// The ship view's drawing: the frame, the ship with its shield's glow, the
// captain or race icon, the bonuses, the internal systems, the weapon
// mounts and the special systems. Over the main, fleet and leaders screens
// its colours go through the picture remap table of the popup's palette
// picture; over the combat screens they are the palette's own.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/palette.h"
#include "engine/remap.h"
#include "engine/text.h"
#include "game/combat/tactical.h"
#include "game/combatview/services.h"
#include "game/core/box_draw.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/design/equipment.h"
#include "game/design/services.h"
#include "game/design/shipview.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/shipstats.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr const char* kShipviewDrawCombatArchive = "COMBAT.LBX";
constexpr int kFrame = 5;
constexpr int kScreenFleets = 4, kScreenLeaders = 29;
constexpr int kGlowSize = 98;

// The first error of the texts and their printing; the drawing goes on.
struct firstError {
  std::optional<Error> err;
  void operator()(const Result<void>& r) {
    if (!r && !err) err = r.error();
  }
  // Gives the text, or an empty string after noting the error, so that a caller can print the
  // result without a check of its own.
  std::string text(Result<std::string> r) {
    if (!r) {
      if (!err) err = r.error();
      return {};
    }
    return std::move(*r);
  }
};

// Special s is bit s % 8 of byte s / 8. Five bytes hold 0..39, and s must stay in that range.
bool bit(const std::array<std::uint8_t, 5>& set, int s) {
  return (set[static_cast<std::size_t>(s / 8)] >> (s % 8) & 1) != 0;
}

std::string signedBonus(int v) { return v > 0 ? fmt::format("+{}", v) : fmt::format("{}", v); }

// The hull record whose base armour a ship without a drive takes: the
// monster's own, else the battle colony's station.
int stationType(Game& g, const viewShip& r) {
  // A record with a drive answers with its own size. Without one, owner 8 takes hull 8, and
  // otherwise the first building found in the order 40, 8, 41 decides. Two results name no hull:
  // -1 when there is no combat colony, and 255 when the colony has none of the three.
  if (r.drive != 0) return r.size;
  if (r.owner == 8) return 8;
  const int colony = g.tc ? g.tc->colony : -1;
  if (colony < 0) {
    logOnce(g, "Type_Of_Space_Station_ reads the combat colony; there is none outside combat");
    return -1;
  }
  const save::Colony& c = g.state->colony(colony);
  if (c.Buildings[40] != 0) return 6;
  if (c.Buildings[8] != 0) return 7;
  if (c.Buildings[41] != 0) return 8;
  return 255;
}

int armourMaximum(Game& g, const viewShip& r) {
  const int t = stationType(g, r);
  int v = 0;
  if (t == -1 || t == 255) {
    logOnce(g,
            fmt::format("Combat_Draw_View_Ship_: station type {} has no hull; base armour 0", t));
  } else {
    v = equipI16(g, kHullsTable, t, 6);
  }
  const int p = equipI16(g, kArmoursTable, r.armor, 6);
  // The armour's percentage is added to the hull's base: a base of 50 with 150 percent gives 50 *
  // 150 / 100 + 50 = 125. Special 14 triples the sum, not the base alone. With no hull the base is
  // 0, and so is the result.
  int m = v * p / 100 + v;
  if (bit(r.specials, 14)) m *= 3;
  return m;
}

}  // namespace

Result<std::shared_ptr<gfx::Picture>> shipViewGlow(const gfx::Picture& ship, int shieldClass,
                                                   const std::array<std::uint8_t, 8>& green) {
  gfx::Picture own;
  own.CopyBitmapToBitmap(ship);
  auto out = std::make_shared<gfx::Picture>(gfx::NewBlankBitmap(kGlowSize, kGlowSize));
  // The ship is set in from the corner so that there is room for rings on its left and top.
  if (auto r = out->AddPicture(16, 11, own); !r) return fail(r.error());
  if (shieldClass == 0) return out;
  const auto g = [&green](int i) { return green[static_cast<std::size_t>(i)]; };
  // Each colour in the list is outlined in turn around what is already there, so the list runs
  // from the ship outward. Colours 1 and 2 are spacers, cleared to 0 at the end. They alternate
  // because a colour repeated at once adds no ring farther out. Class 1 has four spacers, then
  // g(2) and g(4): four empty pixels and two green rings.
  std::vector<std::uint8_t> rings{1, 2};
  switch (shieldClass) {
    case 1:
      rings.insert(rings.end(), {1, 2, g(2), g(4)});
      break;
    case 2:
      rings.insert(rings.end(), {1, 2, g(1), g(2), g(3), g(5)});
      break;
    case 3:
      rings.insert(rings.end(), {1, 2, g(0), g(1), g(3), g(4), g(5), g(6)});
      break;
    case 4:
      rings.insert(rings.end(), {1, g(0), g(1), g(2), g(3), g(4), g(5), g(6), g(7)});
      break;
    case 5:
      rings.insert(rings.end(), {g(0), g(1), g(2), g(2), g(3), g(4), g(4), g(5), g(6), g(7)});
      break;
    // Other classes keep just the two spacers, which are cleared below, so they show no ring.
    default:
      break;
  }
  for (std::uint8_t c : rings) out->Outline(*out, c, false);
  if (auto r = out->ReplaceColor(1, 0); !r) return fail(r.error());
  if (auto r = out->ReplaceColor(2, 0); !r) return fail(r.error());
  return out;
}

// The glow takes its colours from view.green, so those must be filled in before this is called;
// combatDrawViewShip does so ahead of its drawing.
Result<void> remapDrawShipStatus(Game& g, shipView& view, std::int64_t x, std::int64_t y) {
  auto pic = shipPicture(g, view.rec.id);
  if (!pic) return fail(pic.error());
  gfx::Picture ship;
  ship.DrawPictureToBitmap(**pic);
  auto glow = shipViewGlow(ship, view.rec.shield, view.green);
  if (!glow) return fail(glow.error());
  return engine::Draw(*g.e, x, y, **glow);
}

Result<void> drawViewShipStatusCombat(Game& g, shipView& view, std::int64_t x, std::int64_t y) {
  engine::Engine& e = *g.e;
  const int scanned = combatScreenScanned(g);
  // A negative number means no ship is scanned; the status picture is then left out, but the icon
  // is still drawn.
  if (scanned >= 0) {
    if (auto r = drawShipStatus(g, x + 10, y + 24, scanned); !r) return r;
  }
  const viewShip& r = view.rec;
  if (!view.icon) return {};
  // With an officer the icon is a portrait and is shown in grey. Without one it is drawn as it is,
  // and only for owners below 8.
  if (r.owner <= 8 && r.officer != -1) {
    // The grey is applied to a copy, because the view holds the icon by shared pointer and its
    // colours must survive for other users and later redraws.
    gfx::Picture grey;
    grey.DrawPictureToBitmap(*view.icon);
    std::array<std::uint8_t, 32> shades{};
    std::iota(shades.begin(), shades.end(), std::uint8_t{0});
    engine::GrayScaleBitmap(e, grey, 32, shades, 0);
    return engine::Draw(e, x + 235, y + 25, grey);
  }
  if (r.owner < 8) return engine::Draw(e, x + 246, y + 39, *view.icon);
  return {};
}

Result<void> drawViewWeapon(Game& g, const viewWeapon& w, std::int64_t x, std::int64_t y,
                            const engine::ColorSet& colours) {
  engine::Engine& e = *g.e;
  if (!e.text) return {};
  engine::Text& t = *e.text;
  t.P.SetStyleShadow(1, colours, 1);
  t.P.SetSpacing(1);
  // One working mount takes the name from the block after 396, any other count from the block
  // after 495. Weapon 4 reads name 401 for one mount and 500 for three.
  auto name = techName(g, (w.count == 1 ? 396 : 495) + w.weapon + 1);
  if (!name) return fail(name.error());
  std::string line = fmt::format("{} {}", w.count, *name);
  // Arc 1 is left unmarked. A failed arc text is only logged, unlike the other texts of this line,
  // whose errors end the drawing of the mount.
  if (w.arc != 1) {
    std::string arc;
    auto rule = [&g, &arc](int n) {
      auto r = rulTextMax(g, n, 80);
      if (r) {
        arc = *r;
      } else {
        Logf(g, "{}", r.error().text());
      }
    };
    switch (w.arc) {
      case 2:
        rule(4);
        break;
      case 4:
        rule(6);
        break;
      case 8:
        rule(5);
        break;
      case 15:
        arc = "360";
        break;
      default:
        break;
    }
    line += " (" + arc + ")";
  }
  if (auto r = t.Print(x + 3, y, line); !r) return r;
  // The weapon's kind decides the ammunition column: 0 a dash, 2 a row of small squares, and 1, 3
  // and 4 a plain number aligned to the right.
  switch (wpnU8(g, w.weapon, kWpnKind)) {
    case 0:
      if (auto r = t.Print(x + 153, y, "-"); !r) return r;
      break;
    case 2:
      // One square for each shot the weapon's record allows, 9 pixels apart, the first w.ammo of
      // them in the colours for shots left. With 3 allowed and 1 left, square 0 is lit and squares
      // 1 and 2 are spent. At 0 left, a text stands in their place.
      for (int k = 0; k < wpnU8(g, w.weapon, kWpnAmmo); ++k) {
        if (w.ammo == 0) {
          auto empty = rulTextMax(g, 28, 80);
          if (!empty) return fail(empty.error());
          if (auto r = t.Print(x + 153, y, *empty); !r) return r;
          continue;
        }
        const bool left = k < w.ammo;
        const std::int64_t mx = x + 153 + 9 * k;
        // Four boxes, one inside the other, with sides 7, 5, 3 and 1 fill the square; the
        // outermost has its own colour and so makes a rim.
        for (int i = 0; i < 4; ++i) {
          const std::uint8_t c = i == 0 ? (left ? 73 : 81) : (left ? 75 : 84);
          box(g, mx + i, y + i, 7 - 2 * i, 7 - 2 * i, 1, c);
        }
      }
      break;
    case 1:
    case 3:
    case 4:
      if (auto r = t.PrintRight(x + 161, y, fmt::format("{}", w.ammo)); !r) return r;
      break;
    default:
      break;
  }
  std::string mods;
  if (w.mods == 0) {
    auto none = rulTextMax(g, 29, 80);
    if (!none) return fail(none.error());
    mods = *none;
  } else {
    // Bit i takes name 481 + i, so mods 5 (bits 0 and 2) prints names 481 and 483 with a comma
    // between. Bit 15 is not looked at.
    for (int i = 0; i < 15; ++i) {
      if ((w.mods >> i & 1) == 0) continue;
      auto m = techName(g, 481 + i);
      if (!m) return fail(m.error());
      if (!mods.empty()) mods += ", ";
      mods += *m;
    }
  }
  return t.Print(x + 203, y, mods);
}

Result<void> combatDrawViewShip(Game& g, shipView& view) {
  engine::Engine& e = *g.e;
  auto frame = cached(g, kShipviewDrawCombatArchive, kFrame);
  if (!frame) return fail(frame.error());
  // Centres the frame on the point 320, 240. Nearly all positions below are offsets from this
  // corner; the name box is the exception.
  const int x0 = 320 - (*frame)->Width / 2, y0 = 240 - (*frame)->Height / 2;
  const bool remapped = g.currentScreen == kScreenMain || g.currentScreen == kScreenFleets ||
                        g.currentScreen == kScreenLeaders;
  const engine::ColorTable& table = e.remapS.picture;
  const auto remap = [&](int i) {
    return remapped ? table[static_cast<std::size_t>(i)] : static_cast<std::uint8_t>(i);
  };
  // The scale takes every second index from 128 to 142. It has to be complete here, since the text
  // colours below and the shield's glow both read it.
  for (std::size_t i = 0; i < 8; ++i) view.green[i] = remap(128 + 2 * static_cast<int>(i));
  const auto& gr = view.green;
  const std::uint8_t fill = remap(199);
  const engine::ColorSet damage{remap(72), remap(74), remap(74), remap(74),
                                remap(74), remap(74), remap(74), remap(74)};
  const std::uint8_t bg = remapped ? gr[2] : gr[1];
  const engine::ColorSet a{gr[2], gr[6], gr[5], gr[6], gr[6], gr[6], gr[6], gr[6]};
  const engine::ColorSet b{gr[0], gr[4], gr[2], gr[4], gr[4], gr[4], gr[4], gr[4]};
  const viewShip& r = view.rec;
  const bool planet = r.driveCur == kViewPlanet;

  triInterlacedFill(e.V, x0 + 9, y0 + 9, x0 + 334, y0 + 396, bg, bg, 0);
  interlacedFill(g, x0 + 19, y0 + 35, x0 + 104, y0 + 114, 0, fill);
  if (r.owner < 8) interlacedFill(g, x0 + 245, y0 + 35, x0 + 317, y0 + 114, 0, fill);
  if (remapped) {
    if (auto res = remapDrawShipStatus(g, view, x0 + 19, y0 + 33); !res) return res;
    if (r.owner < 8 && view.icon) {
      // The race icon goes through the remap table, while an officer's portrait keeps its own
      // colours.
      auto res = r.officer == -1 ? remapDraw(e, x0 + 255, y0 + 48, *view.icon)
                                 : engine::Draw(e, x0 + 245, y0 + 31, *view.icon);
      if (!res) return res;
    }
  } else if (auto res = drawViewShipStatusCombat(g, view, x0 + 9, y0 + 9); !res) {
    return res;
  }
  if (!e.text) return {};
  engine::Text& t = *e.text;
  font::Printer& p = t.P;
  // From here on a failed text or print does not stop the popup: the text becomes empty, the rest
  // is still drawn, and the first error is returned near the end, before the frame is drawn.
  firstError err;
  const auto rule = [&](int n) { return err.text(rulTextMax(g, n, 80)); };
  const auto tech = [&](int n) { return err.text(techName(g, n)); };
  const auto style = [&](int s, const engine::ColorSet& c) { p.SetStyleShadow(s, c, 1); };

  style(2, a);
  err(t.PrintCentered(x0 + 176, y0 + 35, rule(8)));
  interlacedFill(g, x0 + 115, y0 + 47, x0 + 228, y0 + 83, 0, fill);
  style(1, b);
  err(t.Print(x0 + 120, y0 + 50, rule(9)));
  err(t.PrintRight(x0 + 223, y0 + 50, signedBonus(r.attack)));
  err(t.Print(x0 + 120, y0 + 62, rule(10)));
  err(t.PrintRight(x0 + 223, y0 + 62, signedBonus(r.defense)));
  err(t.Print(x0 + 120, y0 + 74, rule(11)));
  err(t.PrintRight(x0 + 223, y0 + 74, fmt::format("{}%", r.evasion)));
  if (r.owner < 9) {
    style(2, a);
    std::string crew = err.text(crewQualityString(g, r.crew));
    // Drops the bracketed part of the crew text. Without a bracket, find gives npos and substr
    // keeps the whole string.
    crew = crew.substr(0, crew.find('('));
    err(t.PrintCentered(x0 + 175, y0 + 92, crew));
  }
  if (r.marines != 255) {
    err(t.Print(x0 + 120, y0 + 106, rule(12)));
    err(t.PrintRight(x0 + 223, y0 + 106, fmt::format("{}", r.marines)));
  }
  if (r.captured == 1) {
    style(4, damage);
    p.OutlineColor = 0;
    const std::string captured = rule(13);
    err(t.Print(x0 + 14, y0 + 12, captured));
    err(t.PrintRight(x0 + 332, y0 + 12, captured));
  }
  style(4, a);
  p.OutlineColor = 0;
  // This box and the name use fixed screen positions, not x0 and y0, so they do not move with the
  // frame's size. On the remapped screens only the box is filled here and no name is printed.
  interlacedFill(g, 268, 49, 383, 65, 0, fill);
  if (!remapped) {
    // The name may use all 16 bytes without a closing zero; find then gives the array's end and
    // the string still stops in time.
    const auto end = std::find(r.name.begin(), r.name.end(), 0);
    err(t.PrintCentered(325, 50, std::string(r.name.begin(), end)));
  }
  style(2, a);
  err(t.Print(x0 + 14, y0 + 127, rule(r.owner > 9 ? 87 : 14)));
  if (!planet && r.drive != 0) {
    style(1, b);
    err(t.PrintRight(x0 + 169, y0 + 130, fmt::format("({}/{})", r.driveCur, r.driveMax)));
  }
  style(2, a);
  err(t.Print(x0 + 174, y0 + 127, r.owner > 9 ? rule(88) : tech(r.armor + 384)));
  // Owners below 10 get two lines in each box, the others one, so their boxes end 13 pixels
  // higher.
  const std::int64_t bottom = r.owner < 10 ? y0 + 162 : y0 + 149;
  interlacedFill(g, x0 + 14, y0 + 139, x0 + 169, bottom, 0, fill);
  interlacedFill(g, x0 + 174, y0 + 139, x0 + 329, bottom, 0, fill);
  style(1, b);
  if (r.owner < 10) {
    const auto speed = static_cast<std::uint16_t>(equipI16(g, kDrivesTable, r.drive, 40));
    err(t.Print(x0 + 17, y0 + 141, fmt::format("^ {}{}", speed, rule(15))));
  }
  if (planet) {
    // The armour's bonus is shown as a total: a table value of 50 prints as 150. It comes from the
    // owner's best armour, not from the record.
    const int pct = equipI16(g, kArmoursTable, bestArmor(g, r.owner), 6) + 100;
    err(t.Print(x0 + 177, y0 + 141, fmt::format("^ {} {}", pct, rule(16))));
  } else {
    // The first number is what is left: structure 80 with 30 damage gives 50 and 80.
    err(t.Print(x0 + 177, y0 + 141,
                cSprintf(rule(89), {r.structure - r.structDamage, static_cast<int>(r.structure)})));
  }
  // u is the line for the combat speed: the second line of the box for owners below 10, the first
  // for the rest. v is the next heading, and it starts at y0 + 169 either way (153 + 16, or 141 +
  // 16 + 12). After the computer and shield boxes it moves on to u + 49.
  const std::int64_t u = y0 + 141 + (r.owner < 10 ? 12 : 0);
  err(t.Print(x0 + 17, u, fmt::format("^ {}{}", r.speed, rule(17))));
  std::int64_t v = u + 16 + (r.owner > 9 ? 12 : 0);
  if (r.owner < 10) {
    if (planet) {
      err(t.Print(x0 + 177 + p.Width("^ "), u, rule(20)));
    } else {
      err(t.Print(x0 + 177, u,
                  cSprintf(rule(91), {static_cast<int>(r.armorHits), armourMaximum(g, r)})));
    }
    style(2, a);
    err(t.Print(x0 + 14, v, rule(21)));
    style(1, b);
    err(t.PrintRight(x0 + 169, u + 19, fmt::format("({}/{})", r.computerCur, r.computerMax)));
    style(2, a);
    // Shield names lie in two blocks: class 2 reads name 393 and class 7 reads 302. Only classes 1
    // to 6 get the hit point figures below.
    err(t.Print(x0 + 174, v, tech(r.shield > 6 ? r.shield + 295 : r.shield + 391)));
    if (r.shield >= 1 && r.shield <= 6) {
      style(1, b);
      err(t.PrintRight(x0 + 329, u + 19, fmt::format("({}/{})", r.shieldCur, r.shieldMax)));
    }
    interlacedFill(g, x0 + 14, u + 28, x0 + 169, u + 41, 0, fill);
    interlacedFill(g, x0 + 174, u + 28, x0 + 329, u + 41, 0, fill);
    style(1, b);
    const std::string computer =
        r.computerCur > 0
            ? cSprintf(rule(22), {static_cast<int>(equipI16(g, kComputersTable, r.computer, 16))})
            : rule(23);
    err(t.Print(x0 + 17, u + 31, computer));
    int shield = r.shieldBlock;
    // For a planet the owner's best shield is added to the record's own block. Owner 8 shows 0,
    // and no best shield is looked up for it.
    if (planet) {
      shield = r.owner == 8
                   ? 0
                   : r.shieldBlock + equipI16(g, kShieldsTable, bestShipShield(g, r.owner), 28);
    }
    err(t.Print(x0 + 177, u + 31, cSprintf(rule(24), {shield})));
    v = u + 49;
  }
  style(2, a);
  err(t.Print(x0 + 14, v, rule(25)));
  err(t.Print(x0 + 164, v, rule(26)));
  err(t.Print(x0 + 214, v, rule(27)));
  interlacedFill(g, x0 + 14, v + 13, x0 + 329, v + 102, 0, fill);
  // The line follows the slot number, so an empty slot leaves a blank line between its neighbours.
  // A mount that fails to draw does not keep the later ones from being drawn.
  for (std::size_t i = 0; i < 8; ++i) {
    if (r.weapons[i].weapon == 0) continue;
    err(drawViewWeapon(g, r.weapons[i], x0 + 14, v + 16 + 11 * static_cast<std::int64_t>(i), b));
  }
  style(2, a);
  err(t.Print(x0 + 14, v + 111, rule(30)));
  interlacedFill(g, x0 + 14, v + 124, x0 + 329, v + 170, 0, fill);
  int listed = 0;
  // Specials fill two columns by the count already listed, not by their number, so there are no
  // gaps: the third one found has listed = 2 and starts the second row on the left. A damaged
  // special is printed in the damage colours.
  for (int s = 0; s <= 38; ++s) {
    if (!bit(r.specials, s)) continue;
    style(1, bit(r.damaged, s) ? damage : b);
    p.SetSpacing(1);
    const std::int64_t sx = listed % 2 == 0 ? x0 + 17 : x0 + 177;
    err(t.Print(sx, v + 127 + 11 * (listed / 2), tech(s + 344)));
    ++listed;
  }
  if (err.err) return fail(*err.err);
  // The frame goes on last, over the fills and the texts.
  return engine::Draw(e, x0, y0, **frame);
}

}  // namespace starmantle::game
