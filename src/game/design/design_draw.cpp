// The ship design screen's display: panels, lists, picture, cost and
// space, all computed from the template at the moment of drawing.
#include "game/design/design_draw.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/text.h"
#include "game/ai/aidesign.h"
#include "game/colony/buildq_state.h"
#include "game/colony/colony_screen.h"
#include "game/core/box_text.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/design_state.h"
#include "game/design/design_template.h"
#include "game/design/equipment.h"
#include "game/design/services.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/shipstats.h"
#include "game/turn/tech.h"
#include "game/turn/tech_designs.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// Draws the ship design screen from the template held in g.des and works out the figures it shows.
// printCurrentDesign runs the display in order: the equipment panels, the weapon and special
// lists, then the ship picture and the cost and space totals, stopping at the first step that
// fails. Costs and spaces such as printedCst, printedSpc and weaponCosts are read from the design
// state as found, so they must be current before drawing. The remaining functions derive strength,
// damage, refit cost and free space from the tables in the executable image, and fetch help text
// from the language's archive.
constexpr std::uint32_t kTextS = 0x179217;
// These addresses point at the first character of strings in the executable image; g.exe->cstring
// reads them when they are needed.
constexpr std::uint32_t kTextPlus = 0x17921B;
constexpr std::uint32_t kFormatSignedNumber = 0x17921D;
constexpr std::uint32_t kFormatPercent = 0x179222;
constexpr std::uint32_t kFormatWithAmmo = 0x179227;
constexpr std::uint32_t kTextSpecial = 0x17922F;
constexpr std::uint32_t kTextZero = 0x1791FF;
constexpr std::uint32_t kFormatNumber = 0x179201;
constexpr std::uint32_t kFormatRange = 0x179204;
constexpr std::uint32_t kTextComma = 0x179263;

// Dereferences g.des without a test, so the design state must exist before anything here that uses
// it is called.
designState& designDrawDes(Game& g) { return *g.des; }

// Searches all slots, so the order of the specials does not matter. Since a slot value of 0 means
// empty, asking for 0 would match an empty slot.
bool holds(const designTemplate& t, int n) {
  return std::ranges::find(t.specials, n) != t.specials.end();
}

engine::Text& text(Game& g) { return *g.e->text; }

// Style and colours with letter spacing 1, as the panels print.
void style(Game& g, int s, const font::Colors& c) {
  text(g).P.SetStyle(s, c);
  text(g).P.SetSpacing(1);
}

Result<std::string> tech(Game& g, int n) { return techName(g, n); }

std::string number(Game& g, std::int64_t v) { return cSprintf(g.exe->cstring(kFormatNumber), {v}); }

bool designDrawKnows(Game& g, int app) {
  // Status 3 is the one value that counts as known. A negative app becomes a huge unsigned number
  // and fails the range test, and a missing player knows nothing.
  const Player* p = g.state->playerAt(g.state->PlayerNum);
  return p != nullptr && static_cast<unsigned>(app) < p->AppStatus.size() &&
         p->AppStatus[static_cast<std::size_t>(app)] == 3;
}

std::uint8_t equipmentKind(Game& g, int app) {
  initTechTables(g);
  // Application records are 13 bytes long with the kind at byte 8, so application 10 is read at
  // kAppRecords + 138.
  return g.exe->u8(kAppRecords + 13 * static_cast<std::uint32_t>(app) + 8);
}

// Mount value per mount: the slot's value over its count, at least 1.
std::int64_t perMount(std::int32_t total, int count) {
  if (count == 0) return 1;
  return std::max<std::int64_t>(total / count, 1);
}

// Switches between style 3 in bright for headings and style 2 in plain for the details under them.
// The style is shared text state, so it has to be set again before each change of line type.
Result<void> printPanels(Game& g, const font::Colors& plain, const font::Colors& bright,
                         const combatBonuses& bonus) {
  designState& s = designDrawDes(g);
  const designTemplate& t = s.t;
  engine::Text& tx = text(g);
  const auto line = [&](int x, int y, const std::string& str) { return tx.Print(x, y, str); };
  // Equipment names lie in consecutive runs of the name table, so a class number is added to the
  // run's base: drive 2 is name 451.
  const auto name = [&](int x, int y, int n) -> Result<void> {
    auto str = tech(g, n);
    if (!str) return fail(str.error());
    return line(x, y, *str);
  };
  // Without a main screen state the field reads 0.
  const int scanned = g.ms ? g.ms->scannedField : 0;

  style(g, 3, bright);
  if (auto r = name(236, 56, 449 + t.drive); !r) return r;
  style(g, 2, plain);
  if (auto r = line(251, 71, cSprintf(hMessage(g, 382), {equipI16(g, kDrivesTable, t.drive, 40)}));
      !r)
    return r;
  if (auto r = line(251, 86, cSprintf(hMessage(g, 84), {currentDesignCombatSpeed(g, s)})); !r)
    return r;
  style(g, 3, bright);
  if (auto r = name(236, 107, 384 + t.armor); !r) return r;
  style(g, 2, plain);
  if (auto r = line(251, 122,
                    cSprintf(hMessage(g, 85),
                             {getStructure(g, t.hullSize, holds(t, 27), g.state->PlayerNum)}));
      !r)
    return r;
  if (auto r = line(251, 137, cSprintf(hMessage(g, 86), {currentDesignArmorAbsorption(g)})); !r)
    return r;

  style(g, 3, bright);
  // Flashing comes after style(), which sets the colours and would otherwise overwrite it. The
  // next style() call ends it, so only the heading flashes.
  if (scanned == s.shieldF) setFlashingColors(g, 3, 1);
  // Shield class 0 means no shield; its heading and both detail lines come from the message table
  // instead of the name table and the shield figures.
  if (t.shield == 0) {
    if (auto r = line(437, 56, hMessage(g, 54)); !r) return r;
  } else if (auto r = name(437, 56, 391 + t.shield); !r) {
    return r;
  }
  style(g, 2, plain);
  if (t.shield == 0) {
    if (auto r = line(453, 71, hMessage(g, 87)); !r) return r;
    if (auto r = line(453, 85, hMessage(g, 88)); !r) return r;
  } else {
    if (auto r = line(453, 71, cSprintf(hMessage(g, 89), {shieldStrength(g)})); !r) return r;
    // Special 13 adds 3 to the class's own block. The plural is chosen from the sum, so a block of
    // 1 is singular alone but becomes 4 and plural with the special.
    const int block = equipI16(g, kShieldsTable, t.shield, 28) + (holds(t, 13) ? 3 : 0);
    const std::string plural = block == 1 ? std::string() : g.exe->cstring(kTextS);
    if (auto r = line(453, 85, cSprintf(hMessage(g, 90), {block, plural})); !r) return r;
  }

  style(g, 3, bright);
  if (scanned == s.compF) setFlashingColors(g, 3, 1);
  if (auto r = name(437, 97, 443 + t.computer); !r) return r;
  style(g, 2, plain);
  if (auto r =
          line(453, 112, cSprintf(hMessage(g, 91), {equipI16(g, kComputersTable, t.computer, 16)}));
      !r)
    return r;
  style(g, 3, bright);
  if (auto r = line(437, 125, hMessage(g, 92)); !r) return r;
  // The plus text is passed whatever the value, so the bonus is held at 0 or more; a bonus of -5
  // is shown as 0.
  const std::string defence =
      cSprintf(g.exe->cstring(kFormatSignedNumber),
               {g.exe->cstring(kTextPlus), std::max<int>(bonus.defense, 0)});
  if (auto r = tx.PrintRight(618, 125, defence); !r) return r;
  if (auto r = line(437, 137, hMessage(g, 93)); !r) return r;
  return tx.PrintRight(618, 137, cSprintf(g.exe->cstring(kFormatPercent), {bonus.evasion}));
}

// The hint under a list while the mouse is on one of its empty rows.
Result<void> printHint(Game& g, int lineBelow, int n, int height, bool fits, int fitsText,
                       int roomText, int noRoomText, const font::Colors& plain,
                       std::uint8_t lastRed) {
  // Up to six rows, the hint is centred in the space left under the list, then raised by 14. With
  // two weapons, lineBelow is 196 and height 127, so y = 196 + 101 / 2 - 14 = 232. With more rows
  // it sits directly on the next line.
  const int y = n <= 6 ? lineBelow + (height - 13 * n) / 2 - 14 : lineBelow;
  // Three cases: something fits, space is left but nothing fits, or no space is left at all.
  int which = fits ? fitsText : designDrawDes(g).printedSpc > 0 ? roomText : noRoomText;
  if (fits) {
    text(g).P.SetStyle(2, plain);
  } else {
    text(g).P.SetStyle(2, fontColors2(g, 2, 73, lastRed));
  }
  setFlashingColors(g, 2, 2);
  return text(g).PrintCentered(310, y, hMessage(g, which));
}

}  // namespace

Result<void> printCurrentDesign(Game& g) {
  designState& s = designDrawDes(g);
  const designTemplate& t = s.t;
  // The bonuses are computed from a save::Design, so the template is converted first.
  const save::Design built = buildDesignTemplate(g);
  const combatBonuses bonus = designCombatBonuses(g, built);
  engine::Video& v = g.e->V;
  v.ResetWindow();
  v.ClipOff();
  text(g).P.OutlineColor = 0;
  const font::Colors bright = fontColors2(g, 3, 85, 91);
  const font::Colors plain = fontColors2(g, 2, 85, 91);
  if (auto r = printPanels(g, plain, bright, bonus); !r) return r;
  if (auto r = printDesignWeapons(g, plain, bright); !r) return r;
  if (auto r = printDesignSpecials(g, plain, bright); !r) return r;
  // printDesignSpecials leaves its window and clipping in force. The picture and the totals lie
  // outside that window, which ends at 432 while the totals start at 444, so they would be cut off
  // without this reset.
  v.ResetWindow();
  v.ClipOff();

  auto pic = shipPictureSeg(g, g.state->PlayerNum, t.picture);
  if (!pic) return fail(pic.error());
  const int w = (*pic)->Width, h = (*pic)->Height;
  // Centres the picture in a 54 by 58 area whose corner is at 39, 58. A 40 by 30 picture lands at
  // 46, 72.
  if (auto r = engine::Draw(*g.e, 39 + (54 - w) / 2, 58 + (58 - h) / 2, **pic); !r) return r;
  text(g).P.SetStyle(3, bright);
  if (auto r = text(g).Print(25, 129, hMessage(g, 48)); !r) return r;
  if (auto r = text(g).PrintRight(106, 129, number(g, t.hullSpace)); !r) return r;
  text(g).P.SetStyle(4, fontColors2(g, 4, 85, 89));
  // Centres the text in a strip 24 high. Height() depends on the current style, so style 4 must be
  // set before this; a height of 10 gives y = 451.
  const int y = 444 + (24 - text(g).P.Height()) / 2;
  if (auto r = text(g).Print(24, y, hMessage(g, 389)); !r) return r;
  if (auto r = text(g).PrintRight(135, y, number(g, printedDesignCost(g))); !r) return r;
  if (auto r = text(g).Print(163, y, hMessage(g, 99)); !r) return r;
  return text(g).PrintRight(352, y, number(g, s.printedSpc));
}

// Walks the eight weapon slots and prints those with a weapon number above 0. y moves on only
// after a printed row, so empty slots leave no gaps.
Result<void> printDesignWeapons(Game& g, const font::Colors& plain, const font::Colors& bright) {
  designState& s = designDrawDes(g);
  const designTemplate& t = s.t;
  engine::Video& v = g.e->V;
  engine::Text& tx = text(g);
  v.SetWindow(16, 155, 626, 284);
  v.ClipOn();
  text(g).P.SetStyle(3, bright);
  // Column headings as pairs of x position and message number.
  for (auto [x, n] : std::array<std::pair<int, int>, 6>{
           {{83, 94}, {249, 95}, {316, 96}, {359, 389}, {414, 48}, {479, 97}}}) {
    if (auto r = tx.Print(x, 156, hMessage(g, n)); !r) return r;
  }
  const int scanned = g.ms ? g.ms->scannedField : 0;
  bool emptyUnderMouse = false;
  int y = 170;
  for (int r = 0; r < 8; ++r) {
    const auto i = static_cast<std::size_t>(r);
    const bool filled = t.weapons[i] > 0;
    tx.P.SetStyle(2, plain);
    // The list's mouse fields are numbered 1000 plus the slot, the specials' 2000 plus the slot.
    if (scanned == 1000 + r) {
      if (filled) {
        setFlashingColors(g, 2, 2);
      } else {
        // Only noted here, because the hint is placed from the final y, known once the whole list
        // is printed.
        emptyUnderMouse = true;
      }
    }
    if (!filled) continue;
    const int w = t.weapons[i];
    if (auto p = tx.PrintRight(49, y, number(g, t.counts[i])); !p) return p;
    // The name run depends on the number of mounts: weapon 5 is name 402 for a single mount and
    // 501 for two or more.
    auto name = tech(g, (t.counts[i] < 2 ? 397 : 496) + w);
    if (!name) return fail(name.error());
    std::string label = *name;
    // Weapons of kind 1 carry ammunition, and their label includes the slot's count.
    if (wpnU8(g, w, kWpnKind) == 1)
      label = cSprintf(g.exe->cstring(kFormatWithAmmo), {label, t.ammo[i]});
    if (auto p = tx.Print(85, y, label); !p) return p;
    const std::string damage = designWeaponDamageString(g, r, -1, -1);
    // The damage text itself decides the font style. Style 2 is restored before p is tested, so
    // the later columns and an error return both leave with it in place.
    if (damage == g.exe->cstring(kTextSpecial)) {
      changeFontStyle(g, 1);
      auto p = tx.PrintCentered(267, y, damage);
      changeFontStyle(g, 2);
      if (!p) return p;
    } else if (auto p = tx.PrintCentered(267, y, damage); !p) {
      return p;
    }
    auto arc = weaponArcString(g, t.arcs[i]);
    if (!arc) return fail(arc.error());
    if (auto p = tx.PrintCentered(329, y, *arc); !p) return p;
    // The slot stores totals for all its mounts, while the column shows one: a total of 30 over 4
    // mounts prints 7.
    if (auto p = tx.PrintCentered(377, y, number(g, perMount(t.weaponCosts[i], t.counts[i]))); !p)
      return p;
    if (auto p = tx.PrintCentered(436, y, number(g, perMount(t.weaponSpaces[i], t.counts[i]))); !p)
      return p;
    if (auto p = tx.PrintCentered(529, y, weaponModString(g, t.mods[i])); !p) return p;
    y += 13;
  }
  if (emptyUnderMouse && s.nWeapons < 8) {
    if (auto p =
            printHint(g, y, s.nWeapons, 127, spaceForWeaponReplacement(g), 383, 24, 26, plain, 77);
        !p)
      return p;
  }
  v.ClipOff();
  return {};
}

// Works like the weapon list, but its window and clipping stay set on return, so the caller has to
// reset them.
Result<void> printDesignSpecials(Game& g, const font::Colors& plain, const font::Colors& bright) {
  designState& s = designDrawDes(g);
  const designTemplate& t = s.t;
  engine::Video& v = g.e->V;
  engine::Text& tx = text(g);
  v.SetWindow(17, 305, 626, 432);
  v.ClipOn();
  tx.P.SetStyle(3, bright);
  if (auto r = tx.Print(30, 306, hMessage(g, 98)); !r) return r;
  if (auto r = tx.Print(280, 306, hMessage(g, 56)); !r) return r;
  const int scanned = g.ms ? g.ms->scannedField : 0;
  bool emptyUnderMouse = false;
  int y = 320;
  for (int r = 0; r < 8; ++r) {
    const auto i = static_cast<std::size_t>(r);
    const int sp = t.specials[i];
    tx.P.SetStyle(2, plain);
    if (scanned == 2000 + r) {
      if (sp > 0) {
        setFlashingColors(g, 2, 2);
      } else {
        emptyUnderMouse = true;
      }
    }
    if (sp <= 0) continue;
    auto name = tech(g, 344 + sp);
    if (!name) return fail(name.error());
    if (auto p = tx.Print(35, y, *name); !p) return p;
    // The two branches mix a stored string and a temporary, so the result is a new string that the
    // reference keeps alive to the end of the iteration. Numbers from 39 up print an empty
    // description instead of reading past the expected range.
    const std::string& desc = sp < 39 ? s.specialDesc[static_cast<std::size_t>(sp)] : std::string();
    if (auto p = tx.Print(270, y, desc); !p) return p;
    y += 13;
  }
  if (emptyUnderMouse && s.nSpecials < 8)
    return printHint(g, y, s.nSpecials, 125, spaceForSystemReplacement(g), 384, 25, 27, plain, 78);
  return {};
}

// Outside a refit this is the plain design cost. During one, screenData[4] names the player's
// design being replaced and the price is that of the change; a missing player or a slot outside 0
// to 5 falls back to the plain cost.
std::int16_t printedDesignCost(Game& g) {
  designState& s = designDrawDes(g);
  if (!g.bq || g.bq->refitAdd == 0) return static_cast<std::int16_t>(s.printedCst);
  const Player* p = g.state->playerAt(g.state->PlayerNum);
  const int slot = g.screenData[4];
  if (p == nullptr || slot < 0 || slot >= 6) return static_cast<std::int16_t>(s.printedCst);
  return refitCostDesigns(g, g.state->PlayerNum, p->Designs[static_cast<std::size_t>(slot)],
                          buildDesignTemplate(g));
}

// The price is twice the rise in cost, but at least a floor taken from the new hull. With a hull
// value of 100, half is 50; Picks[0] of 0 makes the floor 34, 1 makes it 17, and other values keep
// 50. Going from cost 80 to 100 gives 40, so the results are 40, 40 and 50. A cheaper design gives
// a negative difference and pays the floor.
std::int16_t refitCostDesigns(Game& g, int player, const save::Design& from,
                              const save::Design& to) {
  int h = equipI16(g, kHullsTable, to.Size, 0) / 2;
  const Player* p = g.state->playerAt(player);
  // A missing player is treated as pick 2, which leaves the floor unreduced. Adding 2 before
  // dividing by 3 rounds the thirds up.
  switch (p ? p->Picks[0] : 2) {
    case 0:
      h = (2 * h + 2) / 3;
      break;
    case 1:
      h = (h + 2) / 3;
      break;
    default:
      break;
  }
  return static_cast<std::int16_t>(std::max(h, 2 * (to.Cost - from.Cost)));
}

int getStructure(Game& g, int hullSize, bool tripled, int player) {
  const int base = equipI16(g, kHullsTable, hullSize, 8);
  // The percentage comes from the player's best armour, not the template's. Division truncates
  // before any tripling: base 5 with 50 percent gives 5 + 2 = 7, tripled 21.
  const int percent = equipI16(g, kArmoursTable, bestArmor(g, player), 6);
  const int structure = base + base * percent / 100;
  return tripled ? 3 * structure : structure;
}

// Same formula as getStructure, but with another hull column and the template's own armour;
// special 14 triples the result.
int currentDesignArmorAbsorption(Game& g) {
  const designTemplate& t = designDrawDes(g).t;
  const int base = equipI16(g, kHullsTable, t.hullSize, 6);
  const int points = base + base * equipI16(g, kArmoursTable, t.armor, 6) / 100;
  return holds(t, 14) ? 3 * points : points;
}

int shieldStrength(Game& g) {
  const designTemplate& t = designDrawDes(g).t;
  const int size = t.hullSize;
  const int block = equipI16(g, kShieldsTable, t.shield, 28);
  // The size factor skips a step at hull size 5: size 4 counts as 5, size 5 as 7. With a block of
  // 2, size 3 gives 4 * 10 = 40, and special 20 raises that to 60. The 3 points special 13 adds to
  // the displayed block are not part of this.
  auto strength = static_cast<std::int16_t>((size >= 5 ? size + 2 : size + 1) * (5 * block));
  if (holds(t, 20)) strength = static_cast<std::int16_t>(strength * 3 / 2);
  return strength;
}

// Joins the names of set bits 0 to 14; bit 15 is ignored. A name that cannot be found is logged
// and left empty, though its separator still goes in.
std::string weaponModString(Game& g, std::uint16_t mods) {
  std::string out;
  const std::string comma = g.exe->cstring(kTextComma);
  for (int bit = 0; bit <= 14; ++bit) {
    if (!(mods & (1u << bit))) continue;
    auto name = tech(g, 481 + bit);
    if (!name) logOnce(g, fmt::format("Weapon_Mod_String_: {}", name.error().text()));
    out += name ? *name : std::string();
    out += comma;
  }
  if ((mods & 0x7FFF) == 0) out = hMessage(g, 100);
  // The loop puts a separator after the last name too, so two characters are cut when a comma
  // stands second from the end.
  if (out.size() > 2 && out[out.size() - 2] == ',') out.resize(out.size() - 2);
  return out;
}

// Has two modes. With row and chosen both -1, a is a template slot and supplies weapon and
// modifications. Otherwise a is a weapon number, and the modifications marked in the box apply
// only when row is the chosen one; other rows show unmodified damage.
std::string designWeaponDamageString(Game& g, int a, int row, int chosen) {
  designState& s = designDrawDes(g);
  int weapon = a;
  std::uint16_t mods = 0;
  if (row == -1 && chosen == -1) {
    if (a < 0 || a >= 8) return g.exe->cstring(kTextZero);
    weapon = s.t.weapons[static_cast<std::size_t>(a)];
    mods = s.t.mods[static_cast<std::size_t>(a)];
  } else if (row == chosen) {
    // Only these three modifications are collected because they are the ones that change the
    // figures below.
    for (int bit : {1, 2, 14}) {
      if (s.box.modStatus[static_cast<std::size_t>(bit)] > 0)
        mods |= static_cast<std::uint16_t>(1u << bit);
    }
  }
  if (weapon == 0) return g.exe->cstring(kTextZero);
  // These weapons show a message in place of a damage range.
  if (weapon == 13 || weapon == 25 || weapon == 26 || (weapon >= 28 && weapon <= 37) ||
      weapon == 39)
    return hMessage(g, 101);
  int lo = wpnI16(g, weapon, kWpnDamageMin), hi = wpnI16(g, weapon, kWpnDamageMax);
  // The first matching bit wins, in the order 14, 2, 1, so effects do not add up. Bits 14 and 1
  // turn 10 to 20 into 15 to 30. Bit 2 halves, rounding the low end to nearest and the high end
  // down: 3 to 3 would give 2 and 1, so the high end is held at 2 and a single number is printed.
  if (mods & 0x4000) {
    lo = lo * 150 / 100, hi = hi * 150 / 100;
  } else if (mods & 4) {
    lo = (lo * 50 + 50) / 100;
    hi = std::max(lo, hi * 50 / 100);
  } else if (mods & 2) {
    lo = lo * 150 / 100, hi = hi * 150 / 100;
  }
  if (lo == hi) return cSprintf(g.exe->cstring(kFormatNumber), {hi});
  return cSprintf(g.exe->cstring(kFormatRange), {lo, hi});
}

// Linear search for the first weapon (kind 3) or special (kind 9) given by the application. Other
// kinds and failed searches return -1, which callers must test before using it as an index.
std::int16_t techAppToTechID(Game& g, int application, int kind) {
  if (kind == 3) {
    for (int w = 0; w <= 39; ++w) {
      if (wpnI16(g, w, kWpnApplication) == application) return static_cast<std::int16_t>(w);
    }
  } else if (kind == 9) {
    for (int s = 0; s <= 38; ++s) {
      if (equipI16(g, kSpecialsTable, s, 2) == application) return static_cast<std::int16_t>(s);
    }
  }
  return -1;
}

std::int16_t oneWeaponSpace(Game& g, int weapon) {
  const int app = wpnI16(g, weapon, kWpnApplication);
  const int row = miniaturizationCategory(g, app);
  const int level = techLevel(g, g.state->PlayerNum, app);
  int space = miniaturizedSpace(row, level, wpnI16(g, weapon, kWpnSpace));
  // Kind 1 weapons need a further 10 units of space, miniaturised separately at the same level and
  // so rounded on its own.
  if (wpnU8(g, weapon, kWpnKind) == 1) space += miniaturizedSpace(row, level, 10);
  return static_cast<std::int16_t>(space);
}

// Tests a single mount without modifications of each known weapon against the remaining space, and
// stops at the first that fits.
bool spaceForWeaponReplacement(Game& g) {
  for (int i = 0; i < kTechApps; ++i) {
    if (!designDrawKnows(g, i) || equipmentKind(g, i) != 3) continue;
    const int weapon = techAppToTechID(g, i, 3);
    if (weapon < 0) continue;  // an application that gives no weapon 0..39
    if (oneWeaponSpace(g, weapon) <= designDrawDes(g).printedSpc) return true;
  }
  return false;
}

// Unlike the weapon test, this adds the special's space to spaceUsed and compares with hullSpace;
// an exact fit counts. Specials already on the template are skipped.
bool spaceForSystemReplacement(Game& g) {
  const designTemplate& t = designDrawDes(g).t;
  const int me = g.state->PlayerNum;
  for (int i = 0; i < kTechApps; ++i) {
    if (!designDrawKnows(g, i) || equipmentKind(g, i) != 9) continue;
    // The specials table is matched against the number stored at the start of the record, not
    // against the index i.
    const int number = g.exe->i16(kAppRecords + 13 * static_cast<std::uint32_t>(i));
    for (int j = 1; j <= 38; ++j) {
      const int app = equipI16(g, kSpecialsTable, j, 2);
      if (app != number || holds(t, j)) continue;
      // Space is stored per hull size in six two-byte columns starting at offset 4, so size 3
      // reads offset 10. The clamp keeps an odd size within those columns.
      const int base =
          equipI16(g, kSpecialsTable, j,
                   4 + 2 * static_cast<std::uint32_t>(std::clamp<int>(t.hullSize, 0, 5)));
      const int space =
          miniaturizedSpace(miniaturizationCategory(g, app), techLevel(g, me, app), base);
      if (t.hullSpace >= t.spaceUsed + space) return true;
    }
  }
  return false;
}

Result<lbx::Table> languageHelpTable(Game& g) {
  static constexpr std::array<const char*, 5> kArchives{"HELP.LBX", "GER_HELP.LBX", "FRE_HELP.LBX",
                                                        "SPA_HELP.LBX", "ITA_HELP.LBX"};
  const int language = g.settings.Data[210];
  // Any setting outside 1 to 4 uses the first archive.
  const char* name =
      language >= 1 && language <= 4 ? kArchives[static_cast<std::size_t>(language)] : kArchives[0];
  auto arc = archive(g, name);
  if (!arc) return fail(arc.error());
  auto table = (*arc)->Table(0);
  if (!table) return failWrap(name, table.error());
  return *table;
}

// Records have a fixed size of t.Size bytes. Text runs from the given offset to a zero byte or the
// record's end: with size 200, record 2 and offset 103 start at byte 503. No value means the
// record or offset does not exist, while an empty string is a record without text.
std::optional<std::string> helpRecordText(const lbx::Table& t, int record, std::size_t from) {
  const auto size = static_cast<std::size_t>(std::max(t.Size, 0));
  // Negative values are raised to 0 before the unsigned conversion, which would otherwise make
  // them huge; the test that follows still rejects a negative record.
  const auto at = static_cast<std::size_t>(std::max(record, 0)) * size;
  if (record < 0 || record >= t.Count || from >= size || at + size > t.Data.size())
    return std::nullopt;
  std::string out;
  for (std::size_t k = from; k < size && t.Data[at + k] != 0; ++k)
    out.push_back(static_cast<char>(t.Data[at + k]));
  return out;
}

Result<void> applicationTextBox(Game& g, int application, int nameNumber) {
  auto table = languageHelpTable(g);
  if (!table) return fail(table.error());
  std::string body;
  // The text starts at byte 103, so a record must hold at least 104 bytes. A missing text is only
  // logged and the box opens with an empty body, whereas a missing table or title is returned as
  // an error.
  if (table->Size < 104) {
    logOnce(g, fmt::format("Application_Text_Box_: no help text for application {}", application));
  } else if (auto text = helpRecordText(*table, application, 103)) {
    body = *text;
  } else {
    logOnce(g, fmt::format("Application_Text_Box_: no help text for application {}", application));
  }
  auto title = tech(g, nameNumber);
  if (!title) return fail(title.error());
  return doTextBox(g, *title, body, 0);
}

}  // namespace starmantle::game
