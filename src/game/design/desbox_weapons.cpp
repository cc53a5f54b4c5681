// The weapons box of the design screen: the weapons the player may mount,
// sorted by research cost and filtered by kind, with the chosen weapon's
// arc or rack and its modifications; acceptance writes one mount into the
// template's weapon slot. Its layout, fields, drawing and help follow the
// rules.
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "clib/qsort.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/glass.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/ai/aidesign.h"
#include "game/core/box_draw.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/help_box.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/design.h"
#include "game/design/design_boxes.h"
#include "game/design/design_draw.h"
#include "game/design/design_state.h"
#include "game/design/design_template.h"
#include "game/design/equipment.h"
#include "game/design/services.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mapview.h"
#include "game/turn/tech.h"
#include "game/turn/tech_designs.h"
#include "gfx/picture.h"
#include "lbx/archive.h"

namespace starmantle::game {
namespace {

// Runs a modal box that edits one weapon mount of the ship template. The list of weapons is built,
// sorted by falling research cost and flagged for space, in that order, because the flags go by
// row number. Choice, arc, rack and modifications live in the shared box state while the loop
// polls input, rebuilds the fields and redraws; the mount goes into the template only when
// updateWeaponReplacement runs. Leaving by Cancel or a click outside therefore leaves the mount as
// it was. Row 0 means no weapon and must stay in front through each sort.
constexpr int kDesboxWeaponsDesignScreen = 3;
// Gives row 0 the highest cost so that the falling sort keeps it in front. This holds as long as
// each real research cost is below 99999.
constexpr std::int32_t kNoneCost = 99999;
constexpr int kTractorBeam = 39;
constexpr std::uint32_t kDesboxWeaponsNoKey = 0x1791B0;
constexpr std::uint32_t kDesboxWeaponsEscapeKey = 0x1791B1;
constexpr std::uint32_t kDesboxWeaponsUpKey = 0x1791B3;
constexpr std::uint32_t kDesboxWeaponsDownKey = 0x1791B5;
constexpr std::array<std::uint32_t, 4> kSwitchKeys{0x1791B7, 0x1791B9, 0x1791BB, 0x1791BD};
constexpr std::uint32_t kAcceptKey = 0x1791BF;
constexpr std::uint32_t kRowFormat = 0x1791C8;
constexpr std::uint32_t kHelpSeparator = 0x1791D4;
constexpr std::array<std::uint32_t, 3> kRackSizes{0x649D5, 0x649E9, 0x649F3};
constexpr std::uint32_t kModRecords = 0x17FD0B;

// Several entries start a run of pictures reached by adding an index: four switches from 22, five
// arc pictures from 33, five arc lines from 38, five rack lines from 43 and the modifications from
// 49 up to 49 + 17 = 66. The pictures in a run must stay consecutive.
enum : int {
  kDesboxWeaponsPicUp = 15,
  kDesboxWeaponsPicDown = 16,
  kPicScrollBar = 21,
  kPicBeam = 22,  // .. 25: beam, missile, bomb, special
  kPicWCancel = 26,
  kPicWAccept = 27,
  kPicWTop = 28,
  kPicWMid = 29,
  kPicWBot = 30,
  kPicWSel = 31,
  kPicRack = 32,
  kPicArcPict = 33,
  kPicArcText = 38,
  kPicRackText = 43,
  kPicBlankMods = 48,
  kPicWSpecial = 49,
};

// Switch i's field: from x1 to x2 of the box.
constexpr std::array<std::pair<int, int>, 4> kSwitchSpan{
    {{102, 197}, {204, 319}, {326, 422}, {429, 527}}};
// These are the left edges of the spans above, used for drawing the switches. Both tables must
// change together, or the pictures and the areas that take clicks drift apart.
constexpr std::array<int, 4> kSwitchX{102, 204, 326, 429};

// The picture of modification bit 1..14 by weapon kind 0, 1 and 2.
constexpr std::array<std::array<int, 15>, 3> kModPicture{{
    {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 9, 10, 15, 17},
    {0, 0, 1, 2, 3, 13, 5, 6, 14, 8, 12, 9, 10, 11, 17},
    {0, 0, 1, 2, 3, 13, 5, 6, 14, 8, 16, 9, 10, 15, 17},
}};

designState& desboxWeaponsDes(Game& g) { return *g.des; }
gfx::Picture& desboxWeaponsPic(Game& g, int n) { return *desboxWeaponsDes(g).pics[static_cast<std::size_t>(n)]; }

// Status 3 counts as known. A missing player or an application outside the player's table counts
// as unknown, so callers needn't check either first.
bool knows(Game& g, int player, int app) {
  const Player* p = g.state->playerAt(player);
  return p != nullptr && app >= 0 && static_cast<std::size_t>(app) < p->AppStatus.size() &&
         p->AppStatus[static_cast<std::size_t>(app)] == 3;
}

bool desboxWeaponsSlotOk(int slot) { return slot >= 0 && slot < 8; }

// The kind steers the lower half of the box: 0 lets the player choose an arc and 1 a rack, while
// the others get neither. The weapon number must not be negative; chosenKind tests that before
// calling.
int kindOf(Game& g, int weapon) { return wpnU8(g, weapon, kWpnKind); }

// The chosen row's weapon, -1 without one.
int chosenWeapon(Game& g) {
  // Row 0 yields weapon 0, not -1, so an explicit choice of no weapon differs from having chosen
  // nothing.
  const designBoxState& b = desboxWeaponsDes(g).box;
  if (b.chosen < 0 || b.chosen >= 40) return -1;
  return b.filter[static_cast<std::size_t>(b.chosen)].weapon;
}

// The chosen weapon's kind, -1 without a chosen weapon.
int chosenKind(Game& g) {
  const int w = chosenWeapon(g);
  return w < 0 ? -1 : kindOf(g, w);
}

// Finds the field an application belongs to and reads the cost from its 23-byte record, 10 bytes
// in; field 2 is read at table + 56. An application without a valid field costs 0 and so sorts to
// the end of the list.
int fieldResearchCost(Game& g, int app) {
  const int field = techAppFieldOf(g, app);
  if (field < 0 || field >= kTechFields) return 0;
  return g.exe->i32(kTechFieldTable + 23 * static_cast<std::uint32_t>(field) + 10);
}

// The list part has a fixed height below seven rows and the picture's height from there on. The
// lower half hangs from it through bottom, so a change in the row count can shift the fields, the
// drawing and the help areas alike.
int mid(Game& g) { return desboxWeaponsDes(g).box.bar.rows < 7 ? 102 : desboxWeaponsPic(g, kPicWMid).Height; }
int top(Game& g) { return desboxWeaponsDes(g).box.baseY + desboxWeaponsPic(g, kPicWTop).Height; }
int bottom(Game& g) { return top(g) + mid(g); }

// The ammunition a row is priced with: the chosen missile's rack, or
// while it has none the slot's own ammunition; 5 for another missile row.
int rowAmmo(Game& g, int weapon, bool chosen) {
  const designState& s = desboxWeaponsDes(g);
  if (kindOf(g, weapon) != 1) return 0;
  if (!chosen) return 5;
  // A rack of -1 comes from setUpWeaponDisplay, when the slot's ammunition equals none of the rack
  // sizes. Pricing with the slot's own value keeps the row in step with what acceptance will
  // store.
  if (s.box.rack < 0 && desboxWeaponsSlotOk(s.box.slot)) return s.t.ammo[static_cast<std::size_t>(s.box.slot)];
  return rackSize(g, 0, s.box.rack);
}

// Two tests must agree: validModifications must have found the modification usable for this weapon
// and player, and the weapon's kind must admit it. The first result is stored, so it has to be
// refreshed whenever the chosen weapon changes; addReplacementWeaponFields does that on each pass.
bool offered(Game& g, int bit) {
  const designBoxState& b = desboxWeaponsDes(g).box;
  return b.validMods[static_cast<std::size_t>(bit)] == 1 && modAllowedOnWeaponType(g, bit);
}

// The frame is set on the shared picture and stays set after drawing. A number beyond the last
// frame draws the last one.
Result<void> drawFrame(Game& g, int x, int y, int n, int frame) {
  gfx::Picture& p = desboxWeaponsPic(g, n);
  p.CurrentFrame = std::clamp(frame, 0, std::max(p.Frames - 1, 0));
  return engine::Draw(*g.e, x, y, p);
}

// Prints the headings and up to ten rows. Availability is looked up by row number, so the flags
// from spaceWithWeapons must belong to the list's present order.
Result<void> printMainWeaponBox(Game& g, int x, int y) {
  designState& s = desboxWeaponsDes(g);
  designBoxState& b = s.box;
  engine::Text& tx = *g.e->text;
  tx.P.SetStyle(3, fontColors2(g, 3, 85, 91));
  tx.P.Shadow = 0;
  for (auto [n, at, right] : std::array<std::tuple<int, int, bool>, 5>{{{46, 28, false},
                                                                        {47, 198, true},
                                                                        {48, 253, false},
                                                                        {43, 211, false},
                                                                        {49, 387, false}}}) {
    auto r = right ? tx.PrintRight(x + at, y + 3, hMessage(g, n))
                   : tx.Print(x + at, y + 3, hMessage(g, n));
    if (!r) return r;
  }
  const int p = g.state->PlayerNum;
  for (int j = 0; j < 10; ++j) {
    const int r = b.bar.first + j;
    if (r >= b.bar.rows || r < 0 || r >= 40) break;
    const int yj = y + 19 + 14 * j;
    const int w = b.filter[static_cast<std::size_t>(r)].weapon;
    const bool flag = s.t.rowAvailable[static_cast<std::size_t>(r)] == 1;
    int cost = 0, space = 0;
    // The chosen row shows the price and space of the mount as it is set up now, with its arc,
    // rack and modifications, and so changes with each click below. The other rows are priced as
    // one plain weapon with arc value 1 and no modifications.
    if (w >= 1 && r == b.chosen) {
      const int a = rowAmmo(g, w, true);
      cost = weaponCost(g, w, 1, static_cast<std::uint8_t>(b.arcs), a, b.mods);
      space = weaponSpace(g, p, w, 1, b.arcs, a, b.mods);
    } else if (w >= 1) {
      const int a = rowAmmo(g, w, false);
      cost = weaponCost(g, w, 1, 1, a, 0);
      space = weaponSpace(g, p, w, 1, 1, a, 0);
    }
    // The first case that fits wins: a row under the mouse flashes if it fits the hull, then comes
    // the chosen row, then a row that fits. The dull colour is left for rows that are too big.
    font::Colors colours = fontColors2(g, 2, 85, 87);
    if (j == b.scanned && flag) {
      colours = flashing(g, fontColors2(g, 2, 85, 88));
    } else if (r == b.chosen) {
      colours = fontColors2(g, 2, 85, 92);
    } else if (flag) {
      colours = fontColors2(g, 2, 85, 90);
    }
    tx.P.SetStyle(2, colours);
    tx.P.Shadow = 0;
    if (r == b.chosen) {
      if (auto d = engine::Draw(*g.e, x, yj + 1, desboxWeaponsPic(g, kPicWSel)); !d) return d;
    }
    tx.P.SetSpacing(1);
    std::string name = hMessage(g, 50);
    if (r != 0) {
      auto n = techName(g, 397 + w);
      if (!n) return fail(n.error());
      name = cSprintf(g.exe->cstring(kRowFormat), {*n, space > 0 && flag ? 1 : 0});
    }
    if (auto d = tx.Print(x + 12, yj, name); !d) return d;
    const std::string damage = designWeaponDamageString(g, w, r, b.chosen);
    // This one text is printed in style 1 and two pixels lower. Style 2 is put back before the
    // result is checked, because the cost and space columns after it use it.
    if (damage == hMessage(g, 101)) {
      tx.P.SetStyle(1, colours);
      auto d = tx.PrintRight(x + 198, yj + 2, damage);
      tx.P.SetStyle(2, colours);
      if (!d) return d;
    } else if (auto d = tx.PrintRight(x + 198, yj, damage); !d) {
      return d;
    }
    if (auto d = tx.PrintRight(x + 233, yj, cSprintf("%d", {cost})); !d) return d;
    if (auto d = tx.PrintRight(x + 287, yj, cSprintf("%d", {space})); !d) return d;
    if (w >= 1 && w < 40) {
      tx.P.SetSpacing(1);
      if (auto d = tx.Print(x + 305, yj, s.weaponNotes[static_cast<std::size_t>(w)]); !d) return d;
    }
  }
  stepFlashingPhase(g, 2);
  return {};
}

// The bar position counts upwards from the foot of the track to the thumb's middle, so a larger
// position draws the thumb higher. With 20 rows the thumb is 60 high; at position 90 d is t + 120
// - 30 - 90 = t, and the lines run from t + 21 to t + 80.
Result<void> drawWeaponsScrollBar(Game& g) {
  designBoxState& b = desboxWeaponsDes(g).box;
  engine::Engine& e = *g.e;
  const int x0 = b.baseX, t = top(g);
  gfx::Picture& frame = desboxWeaponsPic(g, kPicScrollBar);
  clipScope clip(e.V, std::max(x0 + 599, 0), std::max(t + 19, 0),
                 std::min(x0 + 599 + frame.Width, 639), std::min(t + 19 + frame.Height - 2, 479));
  static constexpr std::array<std::uint8_t, 9> kThumb{91, 90, 90, 89, 89, 88, 88, 87, 87};
  const int d = t + b.bar.track - b.bar.h / 2 - b.bar.pos;
  for (int i = 0; i < 9; ++i) {
    engine::Line(e.V, static_cast<std::int16_t>(x0 + 605 + i), static_cast<std::int16_t>(d + 21),
                 static_cast<std::int16_t>(x0 + 605 + i),
                 static_cast<std::int16_t>(d + b.bar.h + 20), kThumb[static_cast<std::size_t>(i)]);
  }
  return engine::Draw(e, x0 + 599, t + 19, frame);
}

// Shows the five arc lines with the marked one in its second frame, and the matching arc picture.
// Kinds without a choice of arc, and no choice at all, are drawn here too.
Result<void> drawWeaponsArcBox(Game& g, int x, int y) {
  const int marked = markedArc(desboxWeaponsDes(g).box.arcs);
  if (auto r = engine::Draw(*g.e, x + 29, y + 70, desboxWeaponsPic(g, kPicRack)); !r) return r;
  for (int i = 0; i < 5; ++i) {
    if (auto r = drawFrame(g, x + 119, y + 84 + 16 * i, kPicArcText + i, i == marked ? 1 : 0); !r)
      return r;
  }
  return engine::Draw(*g.e, x + 33, y + 73, desboxWeaponsPic(g, kPicArcPict + marked));
}

// A line's frame is 2 for the chosen rack, 1 for one that can be picked and 0 otherwise. With a
// rack of -1 no line is highlighted. The picture is fixed at the fifth arc, which agrees with the
// arc value 16 set when a rack is clicked.
Result<void> drawWeaponsRackBox(Game& g, int x, int y) {
  const designBoxState& b = desboxWeaponsDes(g).box;
  if (auto r = engine::Draw(*g.e, x + 29, y + 70, desboxWeaponsPic(g, kPicRack)); !r) return r;
  if (auto r = engine::Draw(*g.e, x + 33, y + 73, desboxWeaponsPic(g, kPicArcPict + 4)); !r) return r;
  for (int i = 0; i < 5; ++i) {
    const int frame = i == b.rack ? 2 : b.validArcs[static_cast<std::size_t>(i)] == 1 ? 1 : 0;
    if (auto r = drawFrame(g, x + 127, y + 88 + 15 * i, kPicRackText + i, frame); !r) return r;
  }
  return {};
}

// Draws the offered modifications at the places weaponModFieldXYs gives, the same ones the click
// fields use. Frame 2 shows one switched on, frame 1 one switched off.
Result<void> drawWeaponsModBox(Game& g, int x, int y) {
  const designBoxState& b = desboxWeaponsDes(g).box;
  if (auto r = engine::Draw(*g.e, x + 224, y + 70, desboxWeaponsPic(g, kPicBlankMods)); !r) return r;
  if (chosenWeapon(g) < 0) return {};
  const auto places = weaponModFieldXYs(g);
  for (int k = 1; k <= 14; ++k) {
    if (!offered(g, k)) continue;
    const modPlace& m = places[static_cast<std::size_t>(k)];
    const int frame = b.modStatus[static_cast<std::size_t>(k)] == 1 ? 2 : 1;
    if (auto r = drawFrame(g, x + m.x, y + m.y, kPicWSpecial + m.picture, frame); !r) return r;
  }
  return {};
}

// Which visible row is under the mouse, and which was pressed.
struct rowScan {
  int kind = -1;  // 0 left click, 1 right click, 4 hovered, -1 none
  // This counts visible lines from the top of the window, while row counts from the start of the
  // whole list.
  int hovered = -1;
  int row = -1;
};

// A press is returned at once and takes precedence over hovering, so no row is reported as hovered
// on that pass. With the list scrolled to row 5, a press on the third line gives row 5 + 2 = 7.
// Lines without a field are skipped, so the marker for a missing field can't be taken for a press.
rowScan scanReplacementFields(Game& g, std::int64_t under, std::int64_t pressed) {
  const designBoxState& b = desboxWeaponsDes(g).box;
  rowScan out;
  for (int i = 0; i < std::min<int>(b.bar.rows, 10); ++i) {
    const std::int64_t f = b.replF[static_cast<std::size_t>(i)];
    if (f == kNoDesignField) continue;
    if (pressed == f) return {0, -1, b.bar.first + i};
    if (pressed == -f) return {1, -1, b.bar.first + i};
    if (under == f) out = {4, i, -1};
  }
  return out;
}

// Packs the switches into the form the template stores, with modification i in bit i. Switches 1
// and 5 give 2 + 32 = 0x22; bits 0 and 15 are never set.
std::uint16_t modBits(const designBoxState& b) {
  std::uint16_t m = 0;
  for (int i = 1; i <= 14; ++i) {
    if (b.modStatus[static_cast<std::size_t>(i)] == 1)
      m = static_cast<std::uint16_t>(m | (1u << i));
  }
  return m;
}

}  // namespace

// Reads one of five 16-bit entries from one of three tables. Table 0 serves pricing, 1 finding the
// rack that matches a mount, and 2 writing the accepted mount. They have to agree, or a rack would
// be priced and stored with different ammunition. An index out of range gives -1.
int rackSize(Game& g, int copy, int i) {
  if (copy < 0 || copy > 2 || i < 0 || i > 4) return -1;
  return g.exe->i16(kRackSizes[static_cast<std::size_t>(copy)] + 2 * static_cast<std::uint32_t>(i));
}

// True only if a slot other than the box's own holds the weapon. A beam in the box's own slot
// doesn't count, so it stays in the list while its own mount is edited.
bool haveTractorBeamWeapon(Game& g) {
  const designState& s = desboxWeaponsDes(g);
  if (s.box.slot != -1 && desboxWeaponsSlotOk(s.box.slot) &&
      s.t.weapons[static_cast<std::size_t>(s.box.slot)] == kTractorBeam)
    return false;
  return std::ranges::find(s.t.weapons, kTractorBeam) != s.t.weapons.end();
}

// Rebuilds the list from the weapons the player knows whose kind is switched on. Row 0 comes first
// and is there whatever the switches say, so the row count never falls below 1. The result is in
// weapon order; the caller still has to sort it and then refresh the space flags.
void weaponChoices(Game& g, int player) {
  designState& s = desboxWeaponsDes(g);
  designBoxState& b = s.box;
  s.t.rowAvailable.fill(0);
  b.filter.fill(weaponChoice{});
  b.filter[0] = {0, kNoneCost};
  s.t.rowAvailable[0] = 1;
  b.bar.rows = 1;
  const int held = desboxWeaponsSlotOk(b.slot) ? s.t.weapons[static_cast<std::size_t>(b.slot)] : 0;
  for (int w = 1; w <= 39 && b.bar.rows < 40; ++w) {
    const int app = wpnI16(g, w, kWpnApplication);
    if (!knows(g, player, app)) continue;
    bool offer = false;
    // Four switches cover six kinds: 0 has its own, 1 and 2 share the second, 3 has the third, and
    // 4 and 5 share the fourth. A kind outside these is never listed.
    switch (kindOf(g, w)) {
      case 0:
        offer = b.filterOn[0] != 0;
        break;
      case 1:
      case 2:
        offer = b.filterOn[1] != 0;
        break;
      case 3:
        offer = b.filterOn[2] != 0;
        break;
      case 4:
      case 5:
        offer = b.filterOn[3] != 0 &&
                (wpnI16(g, w, kWpnNumber) != kTractorBeam || !haveTractorBeamWeapon(g));
        break;
      default:
        break;
    }
    if (!offer) continue;
    b.filter[static_cast<std::size_t>(b.bar.rows)] = {static_cast<std::int16_t>(w),
                                                      fieldResearchCost(g, app)};
    // This row number is good only until the list is sorted. Both callers look the weapon up again
    // afterwards, by its number.
    if (held > 0 && held == w) b.chosen = b.bar.rows;
    ++b.bar.rows;
  }
  setUpWeaponScrollBar(g);
}

// Sorts by falling cost. The comparison subtracts, so costs must lie far enough inside the int
// range for the difference to fit. Only the filter rows move, not the availability flags, which is
// why spaceWithWeapons has to run after this.
void sortWeaponFilter(Game& g) {
  designBoxState& b = desboxWeaponsDes(g).box;
  const auto n = static_cast<std::size_t>(std::clamp<int>(b.bar.rows, 0, 40));
  clib::Qsort(std::span<weaponChoice>(b.filter.data(), n), 6,
              [](const weaponChoice& x, const weaponChoice& y) { return y.cost - x.cost; });
}

// Estimates the design's used space if the slot held one plain piece of this weapon instead of its
// present mount. With 180 used, a present mount of 30 and a new weapon of 20, the result is 170. A
// missile has a further 10 added, miniaturized like the weapon itself.
std::int16_t spaceWithWeapon(Game& g, int weapon) {
  const designState& s = desboxWeaponsDes(g);
  int b = 0, c = 0;
  if (weapon > 0) {
    const int app = wpnI16(g, weapon, kWpnApplication);
    const int row = miniaturizationCategory(g, app);
    const int level = techLevel(g, g.state->PlayerNum, app);
    b = miniaturizedSpace(row, level, wpnI16(g, weapon, kWpnSpace));
    if (kindOf(g, weapon) == 1) c = miniaturizedSpace(row, level, 10);
  }
  int result = b + c + s.t.spaceUsed;
  if (desboxWeaponsSlotOk(s.box.slot) && s.t.weapons[static_cast<std::size_t>(s.box.slot)] > 0)
    result -= s.t.weaponSpaces[static_cast<std::size_t>(s.box.slot)];
  return static_cast<std::int16_t>(result);
}

// Flags by row whether the design would still fit its hull with that row's weapon. Row 0 is always
// available, and exactly filling the hull still counts as fitting.
void spaceWithWeapons(Game& g) {
  designState& s = desboxWeaponsDes(g);
  s.t.rowAvailable[0] = 1;
  for (std::size_t i = 1; i < 40; ++i) {
    s.t.rowAvailable[i] = 0;
    const int w = s.box.filter[i].weapon;
    if (w == -1 || !knows(g, g.state->PlayerNum, wpnI16(g, w, kWpnApplication))) continue;
    s.t.rowAvailable[i] = spaceWithWeapon(g, w) <= s.t.hullSpace ? 1 : 0;
  }
}

// Turns the chosen row and the list length into a thumb position. Track length, thumb height,
// first row and chosen row are read from the box state. Fewer than ten rows put the list at its
// start.
void setUpWeaponScrollBar(Game& g) {
  designBoxState& b = desboxWeaponsDes(g).box;
  scrollBar& bar = b.bar;
  if (bar.rows < 10) {
    bar.first = 0;
    bar.pos = bar.track;
  } else {
    // Pixels for each row, worked out in tenths and rounded up: 13 rows give 92 + 9 = 101 and so
    // 10.
    const int u = (1200 / bar.rows + 9) / 10;
    int pos = 0;
    // If the window would run past the end of the list, it is drawn back so that the last ten rows
    // show. With 20 rows and a first row of 15, the first row becomes 10.
    if (bar.rows < bar.first + bar.visible) {
      pos = bar.visible * u;
      bar.first = static_cast<std::int16_t>(bar.rows - 10);
    } else {
      // With 20 rows, a step of 6 and row 3 chosen, this gives 120 - 18 = 102, and half the thumb
      // of 60 then comes off, leaving 72. The cap at the track length is needed for a choice of
      // -1, which gives 126.
      pos = bar.track - u * b.chosen;
      if (pos < bar.visible * u) pos = bar.visible * u;
      if (pos > bar.track) pos = bar.track;
      if (pos < 0) pos = 0;
    }
    bar.pos = static_cast<std::int16_t>(pos);
  }
  bar.pos = static_cast<std::int16_t>(bar.pos - bar.h / 2);
  if (bar.pos < 0) bar.pos = static_cast<std::int16_t>(bar.h / 2);
  bar.last = -1;
}

// Loads a slot's mount into the box state so that it can be edited: arc, modifications, rack and
// the row of its weapon. An empty slot clears the arc and the modifications. It searches the
// sorted list, so it must run after sortWeaponFilter.
void setUpWeaponDisplay(Game& g, int slot) {
  designState& s = desboxWeaponsDes(g);
  designBoxState& b = s.box;
  b.modStatus.fill(0);
  b.arcs = 0;
  const int held = desboxWeaponsSlotOk(slot) ? s.t.weapons[static_cast<std::size_t>(slot)] : 0;
  if (held <= 0) {
    b.mods = 0;
  } else {
    const auto i = static_cast<std::size_t>(slot);
    b.arcs = s.t.arcs[i];
    b.mods = s.t.mods[i];
    // If the switches hide the mounted weapon, no row matches and the choice stays at -1, though
    // the mount's arc and modifications are still loaded.
    b.chosen = -1;
    for (int r = 1; r < std::min<int>(b.bar.rows, 40); ++r) {
      if (b.filter[static_cast<std::size_t>(r)].weapon != held) continue;
      b.chosen = static_cast<std::int16_t>(r);
      // The mounted weapon becomes the top visible row; setUpWeaponScrollBar pulls the window back
      // if that is too near the end of the list.
      b.bar.first = static_cast<std::int16_t>(r);
      setUpWeaponScrollBar(g);
      break;
    }
    if (kindOf(g, held) == 1) {
      // Looks for the rack whose size equals the stored ammunition. Finding none leaves -1, which
      // rowAmmo and updateWeaponReplacement take as a sign to use the slot's own ammunition.
      b.rack = -1;
      for (int k = 0; k < 5; ++k) {
        if (rackSize(g, 1, k) == s.t.ammo[i]) {
          b.rack = static_cast<std::int16_t>(k);
          break;
        }
      }
    } else {
      b.rack = 1;
    }
  }
  for (int bit = 1; bit <= 14; ++bit) {
    if (b.mods & (1u << bit)) b.modStatus[static_cast<std::size_t>(bit)] = 1;
  }
  // Packing the switches again drops bits 0 and 15, which stand for no modification here, so the
  // mask and the switches agree from now on.
  b.mods = modBits(b);
}

// Records a status for each modification of the chosen weapon: 1 if usable, 250 if the player's
// miniaturization level is too low, 253 if modification 13 is unavailable and 254 if the weapon
// doesn't allow it. The callers here look only for 1. Without a chosen weapon all stay 0.
void validModifications(Game& g) {
  designBoxState& b = desboxWeaponsDes(g).box;
  b.validMods.fill(0);
  const int w = chosenWeapon(g);
  if (w < 0) return;
  const int p = g.state->PlayerNum;
  const int app = wpnI16(g, w, kWpnApplication);
  const auto allowed = static_cast<std::uint16_t>(wpnI16(g, w, kWpnAllowedMods));
  for (int i = 1; i <= 14; ++i) {
    std::uint8_t v = 0;
    // Modification 13 ignores the weapon's mask of allowed ones: it needs a weapon of kind 1 and
    // knowledge of application 59.
    if (i == 13) {
      v = kindOf(g, w) == 1 && knows(g, p, 59) ? 1 : 253;
    } else if (allowed & (1u << i)) {
      // The needed level is a byte 9 into a 15-byte record, so modification 4 is read at 60 + 9 =
      // 69 from the start.
      const int need = g.exe->u8(kModRecords + 15 * static_cast<std::uint32_t>(i) + 9);
      v = miniaturizationLevel(g, p, app) >= need ? 1 : 250;
    } else {
      v = 254;
    }
    b.validMods[static_cast<std::size_t>(i)] = v;
  }
}

// Checks the chosen weapon's kind against a mask with one bit for each modification. Kind 0 admits
// 1 to 8, kind 1 admits 9 to 13, and kind 2 admits 5, 8, 10, 13 and 14. Other kinds, and no
// choice, admit none.
bool modAllowedOnWeaponType(Game& g, int bit) {
  if (bit < 0 || bit > 15) return false;
  std::uint16_t mask = 0;
  switch (chosenKind(g)) {
    case 0:
      mask = 0x01FE;
      break;
    case 1:
      mask = 0x3E00;
      break;
    case 2:
      mask = 0x6520;
      break;
    default:
      break;
  }
  return (mask & (1u << bit)) != 0;
}

void weaponChoiceValid(Game& g) {
  designBoxState& b = desboxWeaponsDes(g).box;
  if (b.chosen < 0 || b.chosen > b.bar.rows) b.chosen = 0;
}

// Writes the edited mount into the slot, or empties the slot for row 0, then has the design
// recalculated. It sets done on every path, including a slot out of range, so calling it always
// closes the box.
void updateWeaponReplacement(Game& g, bool& done, int row, int slot) {
  designState& s = desboxWeaponsDes(g);
  designTemplate& t = s.t;
  const int p = g.state->PlayerNum;
  weaponChoiceValid(g);
  // The row passed in gives way to the checked choice in the box state, so callers must set that
  // choice before they call.
  row = s.box.chosen;
  if (!desboxWeaponsSlotOk(slot)) {
    logOnce(g, fmt::format("Update_Weapon_Replacement_: slot {} out of range", slot));
  } else if (row == 0 || row >= 40 || s.box.filter[static_cast<std::size_t>(row)].weapon < 1) {
    // Row 0, or a row past the list that the layout's check let through:
    // the slot is emptied rather than given a weapon 0.
    if (t.weapons[static_cast<std::size_t>(slot)] > 0) {
      clearWeaponSlot(g, slot);
      updateCalculatedDesignData(g, p);
    }
  } else {
    const auto i = static_cast<std::size_t>(slot);
    const int oldWeapon = t.weapons[i];
    // The old mount's weapon and space have to be read before they are overwritten, because the
    // new count is derived from them.
    const std::int32_t oldSpace = t.weaponSpaces[i];
    t.weapons[i] = s.box.filter[static_cast<std::size_t>(row)].weapon;
    t.counts[i] = 1;
    t.mods[i] = modBits(s.box);
    t.arcs[i] = static_cast<std::uint8_t>(s.box.arcs);
    // A missile whose ammunition is none of the rack sizes, with no rack
    // line clicked, keeps that ammunition.
    if (kindOf(g, t.weapons[i]) != 1) {
      t.ammo[i] = 0;
    } else if (s.box.rack >= 0) {
      t.ammo[i] = static_cast<std::uint8_t>(rackSize(g, 2, s.box.rack));
    }
    // Space and cost are worked out for a single piece and read the arc, ammunition and
    // modifications just stored, so those assignments must come first.
    t.weaponSpaces[i] = weaponSpace(g, p, t.weapons[i], 1, t.arcs[i], t.ammo[i], t.mods[i]);
    t.weaponCosts[i] = weaponCost(g, t.weapons[i], 1, t.arcs[i], t.ammo[i], t.mods[i]);
    // The new weapon gets as many pieces as fit into the old mount's space: 60 with 25 a piece
    // gives 2. The result is held to 1 to 99, so a larger weapon still gets one piece, and the
    // test for a positive space prevents a division by zero.
    if (oldWeapon > 0 && t.weaponSpaces[i] > 0)
      t.counts[i] = static_cast<std::int16_t>(std::clamp(oldSpace / t.weaponSpaces[i], 1, 99));
    updateCalculatedDesignData(g, p);
  }
  g.currentScreen = kDesboxWeaponsDesignScreen;
  done = true;
}

// Centres the box in a band 405 pixels high that starts at 38. A height of 305 gives 38 + 50 = 88,
// and a box taller than the band stays at 38. The height depends on the row count, so this must
// run again when the count changes and before top or bottom is used.
void getWeaponsBoxBaseDimensions(Game& g) {
  designBoxState& b = desboxWeaponsDes(g).box;
  b.height = static_cast<std::int16_t>(mid(g) + desboxWeaponsPic(g, kPicWTop).Height + desboxWeaponsPic(g, kPicWBot).Height);
  b.width = 636;
  b.baseX = 2;
  const int y = 38 + (405 - b.height) / 2;
  b.baseY = static_cast<std::int16_t>(y <= 38 ? 38 : y);
}

// Lays the usable modifications out in two columns, filled from left to right, 17 pixels a row.
// For a weapon of kind 0 the third one lands at x 233, y 17 + 17 + 70 = 104. Entries that aren't
// usable keep a zero place, so callers check offered before using one.
std::array<modPlace, 15> weaponModFieldXYs(Game& g) {
  const designBoxState& b = desboxWeaponsDes(g).box;
  std::array<modPlace, 15> out{};
  const int kind = chosenKind(g);
  const int a = kind == 1 ? 21 : kind == 0 || kind == 2 || kind == 3 ? 17 : 11;
  const auto& pictures = kModPicture[static_cast<std::size_t>(std::clamp(kind, 0, 2))];
  int n = 0;
  for (int k = 1; k <= 14; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (b.validMods[i] != 1) continue;
    out[i] = {pictures[i], n % 2 == 0 ? 233 : 386, a + 17 * (n / 2) + 70};
    ++n;
  }
  return out;
}

// Registers the input fields for the current state. It also refreshes state the drawing relies on:
// which rack or arc lines can be picked, which modifications are usable, and a valid chosen row.
// It therefore has to run before drawing whenever the choice changes.
Result<weaponBoxFields> addReplacementWeaponFields(Game& g) {
  engine::Engine& e = *g.e;
  designBoxState& b = desboxWeaponsDes(g).box;
  const std::string none = g.exe->cstring(kDesboxWeaponsNoKey);
  const std::string escape = g.exe->cstring(kDesboxWeaponsEscapeKey);
  b.replF.fill(kNoDesignField);
  b.arcF.fill(kNoDesignField);
  b.rackF.fill(kNoDesignField);
  b.modF.fill(kNoDesignField);
  b.scrollF = kNoDesignField;
  const int x0 = b.baseX, t = top(g), c = bottom(g);
  const auto hidden = [&](int x1, int y1, int x2, int y2, std::int64_t sound,
                          const std::string& key) -> Result<std::int64_t> {
    return engine::AddHiddenField(e, x1, y1, x2, y2, key, sound);
  };
  for (int i = 0; i < std::min<int>(b.bar.rows, 10); ++i) {
    if (auto r = keepField(hidden(x0 + 28, t + 14 * i + 19, x0 + 598, t + 14 * i + 31, 41, none),
                           b.replF[static_cast<std::size_t>(i)]);
        !r)
      return fail(r.error());
  }
  b.upF = b.downF = kNoDesignField;
  // The arrows and the scroll field exist only when the list is longer than the ten visible lines.
  // The scroll field gets the address of the bar's position, so the bar record must not move while
  // the field is in use.
  if (b.bar.rows > 10) {
    if (auto r = keepField(engine::AddButtonField(e, x0 + b.width - 32, t + 1, none,
                                                  &desboxWeaponsPic(g, kDesboxWeaponsPicUp), g.exe->cstring(kDesboxWeaponsUpKey), 40),
                           b.upF);
        !r)
      return fail(r.error());
    if (auto r = keepField(engine::AddScrollField(e, x0 + 605, t + 20, 0, 120, 0, 120, 9, 120,
                                                  &b.bar.pos, none, 0),
                           b.scrollF);
        !r)
      return fail(r.error());
    if (auto r = keepField(engine::AddButtonField(e, x0 + b.width - 32, c - 14, none,
                                                  &desboxWeaponsPic(g, kDesboxWeaponsPicDown), g.exe->cstring(kDesboxWeaponsDownKey), 40),
                           b.downF);
        !r)
      return fail(r.error());
  }
  // The order has to match filterOn and the switch pictures, since one index serves all of them
  // here, in the click code and in the drawing.
  std::array<std::int64_t*, 4> switches{&b.beamF, &b.missileF, &b.bombF, &b.spcF};
  for (std::size_t i = 0; i < 4; ++i) {
    if (auto r = keepField(hidden(x0 + kSwitchSpan[i].first, c + 10, x0 + kSwitchSpan[i].second,
                                  c + 34, 41, g.exe->cstring(kSwitchKeys[i])),
                           *switches[i]);
        !r)
      return fail(r.error());
  }
  const int kind = chosenKind(g);
  if (b.chosen >= 0) {
    for (int k = 0; k < 5; ++k) {
      const auto i = static_cast<std::size_t>(k);
      if (kind == 1) {
        if (auto r = keepField(
                hidden(x0 + 119, c + 15 * k + 84, x0 + 204, c + 15 * k + 99, 41, none), b.rackF[i]);
            !r)
          return fail(r.error());
        b.validArcs[i] = 1;
      } else if (kind == 0) {
        if (auto r = keepField(
                hidden(x0 + 119, c + 16 * k + 84, x0 + 211, c + 16 * k + 97, 41, none), b.arcF[i]);
            !r)
          return fail(r.error());
        b.rack = 0;
        b.validArcs[i] = 1;
      } else {
        b.rack = 0;
      }
    }
  }
  gfx::Picture& rack = desboxWeaponsPic(g, kPicRack);
  if (auto r = keepField(
          hidden(x0 + 29, c + 70, x0 + 29 + rack.Width, c + 70 + rack.Height, 41, none), b.arcBoxF);
      !r)
    return fail(r.error());
  // Must come before the two uses below: the places are counted from the usable modifications, and
  // offered reads the same results.
  validModifications(g);
  const auto places = weaponModFieldXYs(g);
  for (int k = 1; k <= 14; ++k) {
    if (!offered(g, k)) continue;
    const modPlace& m = places[static_cast<std::size_t>(k)];
    if (auto r = keepField(hidden(x0 + m.x, c + m.y, x0 + m.x + 140, c + m.y + 13, 41, none),
                           b.modF[static_cast<std::size_t>(k)]);
        !r)
      return fail(r.error());
  }
  weaponBoxFields out;
  if (auto r = keepField(
          engine::AddButtonField(e, x0 + 537, c + 82, none, &desboxWeaponsPic(g, kPicWCancel), escape, 40),
          out.cancel);
      !r)
    return fail(r.error());
  // Turns a missing choice into row 0. It comes after the arc and rack lines are laid out, so a
  // pass that started without a choice has no such fields.
  weaponChoiceValid(g);
  if (auto r = keepField(engine::AddButtonField(e, x0 + 538, c + 130, none, &desboxWeaponsPic(g, kPicWAccept),
                                                g.exe->cstring(kAcceptKey), 40),
                         b.acceptF);
      !r)
    return fail(r.error());
  const int boxBottom = b.baseY + desboxWeaponsPic(g, kPicWTop).Height + mid(g) + desboxWeaponsPic(g, kPicWBot).Height;
  // The field for the box's own area isn't stored, so a press there matches no test in the loop
  // and doesn't close the box.
  if (auto r = hidden(x0, b.baseY, x0 + desboxWeaponsPic(g, kPicWTop).Width, boxBottom, 0, none); !r)
    return fail(r.error());
  // The full-screen field closes the box too and shares its key with the Cancel button. It
  // overlaps every other field and is added last.
  if (auto r = keepField(hidden(0, 0, 639, 479, 41, escape), out.outside); !r)
    return fail(r.error());
  b.bar.upField = b.upF;
  b.bar.downField = b.downF;
  return out;
}

Result<void> drawWeaponsReplacementBox(Game& g) {
  designBoxState& b = desboxWeaponsDes(g).box;
  engine::Engine& e = *g.e;
  const int x0 = b.baseX, t = top(g), c = bottom(g);
  if (auto r = engine::Draw(e, x0, b.baseY, desboxWeaponsPic(g, kPicWTop)); !r) return r;
  {
    // The middle picture is cut off at the height mid gives, so a short list gets a shorter box
    // out of the same picture.
    clipScope clip(e.V, std::max(x0, 0), std::max(t, 0), 639, std::min(t + mid(g), 479));
    if (auto r = engine::Draw(e, x0, t, desboxWeaponsPic(g, kPicWMid)); !r) return r;
  }
  {
    clipScope clip(e.V, std::max(x0, 0), std::max(t, 0), 598, std::min(t + mid(g), 479));
    if (auto r = printMainWeaponBox(g, x0 + 22, t); !r) return r;
  }
  // The list's clip has to be lifted here, as the lower half and the scroll bar lie outside it.
  e.V.ResetWindow();
  e.V.ClipOff();
  if (b.scrollF != kNoDesignField) {
    auto r = drawGenericVerticalScrollBar(g, b.bar, [&g] { return drawWeaponsScrollBar(g); });
    if (!r) return fail(r.error());
  }
  if (auto r = engine::Draw(e, x0, c, desboxWeaponsPic(g, kPicWBot)); !r) return r;
  auto box = chosenKind(g) == 1 ? drawWeaponsRackBox(g, x0, c) : drawWeaponsArcBox(g, x0, c);
  if (!box) return box;
  if (auto r = drawWeaponsModBox(g, x0, c); !r) return r;
  for (std::size_t i = 0; i < 4; ++i) {
    if (auto r =
            drawFrame(g, x0 + kSwitchX[i], c + 10, kPicBeam + static_cast<int>(i), b.filterOn[i]);
        !r)
      return r;
  }
  return {};
}

// Replaces the list of help areas. It must be called again when the box changes height, since the
// areas hang from bottom, and when the choice moves between a missile and another weapon, since
// the last area then leads to a different entry.
void weaponReplacementHelp(Game& g, int row) {
  designBoxState& b = desboxWeaponsDes(g).box;
  const int x0 = b.baseX, c = bottom(g);
  const auto area = [&](int id, int x, int y, int n) {
    const gfx::Picture& p = desboxWeaponsPic(g, n);
    return engine::HelpEntry{id, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                             static_cast<std::int16_t>(x + p.Width),
                             static_cast<std::int16_t>(y + p.Height)};
  };
  const bool missile = row >= 0 && row < 40 &&
                       b.filter[static_cast<std::size_t>(row)].weapon >= 0 &&
                       kindOf(g, b.filter[static_cast<std::size_t>(row)].weapon) == 1;
  std::vector<engine::HelpEntry> list{
      area(392, x0 + 101, c + 10, kPicBeam),
      area(393, x0 + 203, c + 10, kPicBeam + 1),
      area(394, x0 + 326, c + 10, kPicBeam + 2),
      area(395, x0 + 429, c + 10, kPicBeam + 3),
      area(396, x0 + 538, c + 82, kPicWCancel),
      area(397, x0 + 538, c + 130, kPicWAccept),
      {missile ? 399 : 398, x0 + 24, c + 69, x0 + 210, c + 170},
  };
  g.e->f.SetHelpList(std::move(list));
}

// Returns a title and a body for a modification. Records start at 400, so modification 3 uses
// record 403. Its body, 103 bytes into the record, follows the shared text of record 400 and a
// separator. A record beyond the table is logged and its part stays empty.
Result<std::pair<std::string, std::string>> weaponModHelpText(Game& g, int bit) {
  auto table = languageHelpTable(g);
  if (!table) return fail(table.error());
  const auto part = [&](int record, std::size_t from) {
    return helpRecordText(*table, record, from).value_or(std::string());
  };
  if (400 + bit >= table->Count)
    logOnce(g, fmt::format("weapons box: the help holds no text for modification {}; it is empty",
                           bit));
  return std::pair{part(400 + bit, 0),
                   part(400, 103) + g.exe->cstring(kHelpSeparator) + part(400 + bit, 103)};
}

Result<void> printWeaponModHelpDescription(Game& g, int bit) {
  auto help = weaponModHelpText(g, bit);
  if (!help) return fail(help.error());
  return doTextBox(g, help->first, help->second, 0);
}

// Turns the arc bits into a line number from 0 to 4, which also indexes the arc pictures. The
// lowest of bits 1 to 4 wins, so 16 gives 4 and 6 gives 1. Bit 0 alone and an empty mask both give
// 0.
int markedArc(int arcs) {
  if (arcs & 2) return 1;
  if (arcs & 4) return 2;
  if (arcs & 8) return 3;
  if (arcs & 16) return 4;
  return 0;
}

// Prepares the list and the bar, then loops until a mount is accepted or the box is left. In each
// pass the clicks change the box state first; the fields are then rebuilt from it and the box is
// drawn from the result.
Result<void> weaponsReplacementBox(Game& g) {
  engine::Engine& e = *g.e;
  designState& s = desboxWeaponsDes(g);
  designBoxState& b = s.box;
  const int p = g.state->PlayerNum;
  b.bar = scrollBar{};
  barInUse bar(g, b.bar);
  b.chosen = -1;
  b.arcs = 0;
  if (g.ms) g.ms->multiColoredLineStart = 0;
  s.incr = 1;
  s.waitCtr = 0;
  e.V.SetPageOff();
  if (auto r = drawDesignScreen(g); !r) return r;
  if (auto r = engine::TogglePages(e); !r) return r;
  e.V.CopyOffToBack();
  b.items.fill(0);
  weaponChoices(g, p);
  if (b.bar.rows > 1) sortWeaponFilter(g);
  spaceWithWeapons(g);
  b.bar.visible = 10;
  b.bar.track = 120;
  b.bar.saved = b.bar.pos;
  // The thumb shrinks as the list grows: 10 rows give 1209 / 10 = 120, the whole track, and 12
  // give 100.
  b.bar.h = static_cast<std::int16_t>(b.bar.rows >= 10 ? 1209 / b.bar.rows : 120);
  b.bar.last = -1;
  b.bar.step = 1;
  if (g.ms) g.ms->multiColoredBoxColorStart = 0;
  b.bar.pos = static_cast<std::int16_t>(b.bar.track - b.bar.h / 2);
  darkenOffPageToBack(g);

  engine::ClearFields(e);
  getWeaponsBoxBaseDimensions(g);
  // Runs after the sort and after the thumb is sized, because it looks the mounted weapon up by
  // row and places the thumb for it.
  setUpWeaponDisplay(g, b.slot);
  auto fields = addReplacementWeaponFields(g);
  if (!fields) return fail(fields.error());
  e.f.AssignAutoFunction([&g] { return drawWeaponsReplacementBox(g); }, 1);
  e.f.ActivateAutoFunction();
  weaponReplacementHelp(g, b.chosen);

  bool backdrop = true;
  for (int frame = 0;; ++frame) {
    auto poll = pollBox(g);
    if (!poll) return fail(poll.error());
    const std::int64_t press = poll->press;
    const std::int64_t* under = &poll->under;
    bool done = false;
    if (press == fields->cancel || press == fields->outside) done = true;
    if (press == -fields->outside) {
      if (auto r = drawHelpEntry(g, 688); !r) return r;
    }
    const int kind = chosenKind(g);
    // An arc click stores a single bit, so the third line gives 4. A rack click also sets the arc
    // to 16, since racks have no arc lines of their own.
    for (int i = 0; i < 5 && b.chosen >= 0 && press != 0; ++i) {
      if (kind == 0 && press == b.arcF[static_cast<std::size_t>(i)])
        b.arcs = static_cast<std::int16_t>(1 << i);
      if (kind == 1 && press == b.rackF[static_cast<std::size_t>(i)]) {
        b.arcs = 16;
        b.rack = static_cast<std::int16_t>(i);
      }
    }
    bool switched = false;
    const std::array<std::int64_t, 4> switches{b.beamF, b.missileF, b.bombF, b.spcF};
    for (std::size_t i = 0; i < 4; ++i) {
      if (press != 0 && press == switches[i]) {
        b.filterOn[i] = b.filterOn[i] != 0 ? 0 : 1;
        switched = true;
      }
    }
    for (int i = 1; i <= 14 && press != 0; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (b.modF[k] == kNoDesignField) continue;
      if (press == -b.modF[k]) {
        if (auto r = printWeaponModHelpDescription(g, i); !r) return r;
      } else if (press == b.modF[k] && b.validMods[k] == 1) {
        // Modifications 1 and 2 exclude each other: switching one on switches the other off, while
        // switching either off leaves the other alone.
        b.modStatus[k] = b.modStatus[k] == 1 ? 0 : 1;
        if (b.modStatus[k] == 1 && i == 1) b.modStatus[2] = 0;
        if (b.modStatus[k] == 1 && i == 2) b.modStatus[1] = 0;
      }
    }
    const rowScan scan = scanReplacementFields(g, *under, press);
    b.scanned = static_cast<std::int16_t>(scan.hovered);
    // A visible line can have a row number past the list's end, so the row and its weapon are
    // checked before the row is used.
    const bool listed = scan.row >= 0 && scan.row < std::min<int>(b.bar.rows, 40) &&
                        b.filter[static_cast<std::size_t>(scan.row)].weapon >= 0;
    if (scan.kind == 0 && !done && listed) {
      const int r = scan.row;
      // Row 0 empties the slot at once. Any other row takes two clicks: the first chooses it and
      // shows its settings, the second accepts it like the Accept button.
      if (r == 0) {
        b.arcs = 0, b.mods = 0, b.chosen = 0;
        updateWeaponReplacement(g, done, 0, b.slot);
      } else if (r == b.chosen) {
        updateWeaponReplacement(g, done, b.chosen, b.slot);
      } else {
        b.chosen = static_cast<std::int16_t>(r);
        const int w = b.filter[static_cast<std::size_t>(r)].weapon;
        if (desboxWeaponsSlotOk(b.slot) && s.t.weapons[static_cast<std::size_t>(b.slot)] > 0 &&
            s.t.weapons[static_cast<std::size_t>(b.slot)] == w) {
          // Going back to the weapon already in the slot reloads its mounted arc, rack and
          // modifications instead of the defaults below.
          setUpWeaponDisplay(g, b.slot);
        } else {
          b.mods = 0;
          b.modStatus.fill(0);
          // A newly chosen weapon starts without modifications, with the first arc line for kind 0
          // and 16 for the rest. The second rack is preset and matters only to missiles.
          b.arcs = static_cast<std::int16_t>(kindOf(g, w) == 0 ? 1 : 16);
          b.rack = 1;
          weaponReplacementHelp(g, r);
        }
      }
    } else if (scan.kind == 1 && listed) {
      const int w = b.filter[static_cast<std::size_t>(scan.row)].weapon;
      auto r = w >= 1 ? applicationTextBox(g, wpnI16(g, w, kWpnApplication), 397 + w)
                      : drawHelpEntry(g, 690);
      if (!r) return r;
    }
    if (press != 0 && press == b.arcBoxF && !done) {
      const int w = chosenWeapon(g);
      const int k = chosenKind(g);
      if (b.chosen < 0) {
        if (auto r = doTextBox(g, std::nullopt, hMessage(g, 78), 0); !r) return r;
      } else if (k == 3 || k == 4 || k == 5) {
        auto n = techName(g, 397 + w);
        if (!n) return fail(n.error());
        if (auto r = doTextBox(g, std::nullopt, cSprintf(hMessage(g, 79), {*n}), 0); !r) return r;
      }
    }
    if (switched && !done) {
      // The weapon's number is noted before the list is rebuilt, because its row number means
      // nothing in the new list. If the new switches hide the weapon, the choice is dropped.
      const int remembered = chosenWeapon(g);
      const int before = b.bar.rows;
      weaponChoices(g, p);
      if (b.bar.rows > 0) {
        sortWeaponFilter(g);
        if (b.bar.rows < 10) {
          b.bar.first = 0;
        } else if (b.bar.rows < b.bar.first + 10) {
          b.bar.first = static_cast<std::int16_t>(b.bar.rows - 10);
        }
      }
      b.chosen = -1;
      for (int r = 0; r < b.bar.rows && b.bar.rows >= 2 && remembered != -1; ++r) {
        if (b.filter[static_cast<std::size_t>(r)].weapon == remembered) {
          b.chosen = static_cast<std::int16_t>(r);
          break;
        }
      }
      // A different row count can change the box's height and place, so it is measured again and
      // the screen behind it is repainted, or parts of the larger box could remain visible.
      if (b.bar.rows != before) {
        getWeaponsBoxBaseDimensions(g);
        backdrop = true;
      }
      weaponReplacementHelp(g, b.chosen);
      spaceWithWeapons(g);
    }
    if (press != 0 && press == b.upF && !done) {
      s.waitCtr = 0;
      scrollBarUp(b.bar);
    }
    if (press != 0 && press == b.downF && !done) {
      s.waitCtr = 0;
      scrollBarDown(b.bar);
    }
    if (press != 0 && press == b.acceptF && !done)
      updateWeaponReplacement(g, done, b.chosen, b.slot);
    if (done) break;
    // The drawing prices the chosen row with this mask, so it has to follow the clicks on the
    // switches before the box is drawn.
    b.mods = modBits(b);
    engine::ClearFields(e);
    fields = addReplacementWeaponFields(g);
    if (!fields) return fail(fields.error());
    // The first pass neither repaints the screen behind nor swaps pages. The repaint then happens
    // on the second pass, and later only after the list has changed length.
    if (frame > 0 && backdrop) {
      if (auto r = redrawMainDesignScreenToBackground(g); !r) return r;
      backdrop = false;
    }
    e.V.SetPageOff();
    if (auto r = drawWeaponsReplacementBox(g); !r) return r;
    if (frame > 0) {
      if (auto r = engine::TogglePages(e); !r) return r;
    }
    if (auto r = engine::ReleaseTime(e, 1); !r) return r;
  }
  e.f.DeactivateAutoFunction();
  engine::ClearFields(e);
  g.currentScreen = kDesboxWeaponsDesignScreen;
  return {};
}

}  // namespace starmantle::game
