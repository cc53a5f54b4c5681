// The shield and battle computer box of the design screen: the six
// classes with their cost (and space) on the template's hull; a known class
// clicked goes into the template. Also the backdrops and the flashing that
// every replacement box shares.
#include <algorithm>
#include <array>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/glass.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/ai/aidesign.h"
#include "game/core/box_draw.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/help_box.h"
#include "game/core/music.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/design/design.h"
#include "game/design/design_boxes.h"
#include "game/design/design_draw.h"
#include "game/design/design_state.h"
#include "game/design/equipment.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mapview.h"
#include "game/turn/tech_designs.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// Runs a modal pick list over the darkened design screen and writes the picked class number into
// the template. genericReplacementBox drives it: the choices fill the rows, the dimensions size
// and place the box from the row count, and the fields are laid out from that place, so these
// three must run in this order. The loop then polls, matches the hit field to a row, draws and
// toggles pages until a field ends it. Rows, field ids, position and pointer state pass between
// the steps through des(g).box; hull size, row availability and the result sit in des(g).t.
constexpr int kShieldBox = 2;
constexpr int kComputerBox = 8;
constexpr std::uint32_t kNoKey = 0x1791B0;
constexpr std::uint32_t kEscapeKey = 0x1791B1;
constexpr std::uint32_t kFormatBonus = 0x1791C1;
constexpr int kPicSysTop = 68, kPicSysMid = 69, kPicSysBot = 70, kPicSysCancel = 71;

designState& des(Game& g) { return *g.des; }
gfx::Picture& pic(Game& g, int n) { return *des(g).pics[static_cast<std::size_t>(n)]; }

// Status 3 counts as known. A missing player or an application number outside the status table
// counts as unknown, so the range is checked before the index is used.
bool knows(Game& g, int app) {
  const Player* p = g.state->playerAt(g.state->PlayerNum);
  return p != nullptr && app >= 0 && static_cast<std::size_t>(app) < p->AppStatus.size() &&
         p->AppStatus[static_cast<std::size_t>(app)] == 3;
}

const equipTable& table(Game& g) {
  return des(g).box.typ == kComputerBox ? kComputersTable : kShieldsTable;
}

// Byte offset into a run of six 16-bit values, one per hull size; callers add the start of the
// run. Hull size 3 gives 6, so a shield's cost is read at 16 + 6 = 22. The clamp keeps the read
// inside the run.
std::uint32_t hullOffset(Game& g) {
  return 2 * static_cast<std::uint32_t>(std::clamp<int>(des(g).t.hullSize, 0, 5));
}

int costPercent(Game& g, int app) {
  return miniaturizationPercent(techLevel(g, g.state->PlayerNum, app));
}

// A base cost c at a percent, at least 1 when c is.
int scaledCost(int c, int percent) {
  // Integer division drops the fraction: 50 at 75 percent gives 37, and 3 at 25 percent gives 0,
  // which is raised to 1. A base of 0 stays 0.
  const int v = c * percent / 100;
  return v == 0 && c > 0 ? 1 : v;
}

font::Colors rowColors(Game& g, int r) {
  const designBoxState& b = des(g).box;
  const auto i = static_cast<std::size_t>(r);
  const bool available = des(g).t.rowAvailable[i] == 1;
  const font::Colors current = fontColors2(g, 3, 85, 91);
  const font::Colors availableSet = fontColors2(g, 3, 85, 89);
  const font::Colors other = fontColors2(g, 3, 85, 87);
  // The pointer comes before the current class: an available row under it flashes even when it is
  // the chosen one. The last test keeps a row without a field from matching a scan that reports
  // kNoDesignField.
  if (available && b.scanned == b.replF[i] && b.replF[i] != kNoDesignField) {
    font::Colors c = flashing(g, availableSet);
    c[0] = 0;
    return c;
  }
  if (r == b.chosen) return current;
  return available ? availableSet : other;
}

Result<void> printTable(Game& g, int x, int y) {
  designState& s = des(g);
  designBoxState& b = s.box;
  engine::Engine& e = *g.e;
  engine::Text& tx = *e.text;
  const bool shields = b.typ == kShieldBox;
  {
    clipScope clip(e.V, std::max(x, 0), std::max(y, 0), std::min(x + b.width, 639),
                   std::min(y + b.height, 479));
    tx.P.SetStyle(4, fontColors2(g, 4, 85, 91));
    const std::array<std::pair<int, int>, 3> heads =
        shields ? std::array<std::pair<int, int>, 3>{{{51, 20}, {52, 240}, {53, 370}}}
                : std::array<std::pair<int, int>, 3>{{{41, 23}, {42, 245}, {43, 425}}};
    std::array<int, 3> middle{};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::string& head = hMessage(g, heads[i].first);
      if (auto r = tx.Print(x + heads[i].second, y + 55, head); !r) return r;
      // Values are centred under their heading, so its width is measured while style 4 is still
      // set. A heading at offset 240 and 60 wide gives a centre of x + 270.
      middle[i] = x + heads[i].second + tx.P.Width(head) / 2;
    }
    int line = y + 73;
    for (int r = 0; r < b.bar.rows; ++r) {
      tx.P.SetStyle(3, rowColors(g, r));
      const int k = b.items[static_cast<std::size_t>(r)];
      // Skipped before line advances, so the known classes close up in steps of 14, just as
      // addGenericReplacementFields places their fields.
      if (k < 0) continue;
      std::string name, first, second;
      if (k == 0) {
        name = hMessage(g, shields ? 54 : 45);
        first = second = "0";
      } else if (shields) {
        auto n = techName(g, 391 + k);
        if (!n) return fail(n.error());
        name = *n;
        const auto [cost, space] = shieldCostAndSpace(g, k);
        first = cSprintf("%d", {cost});
        second = cSprintf("%d", {space});
      } else {
        auto n = techName(g, 443 + k);
        if (!n) return fail(n.error());
        name = *n;
        first = cSprintf(g.exe->cstring(kFormatBonus), {equipI16(g, kComputersTable, k, 16)});
        second = cSprintf("%d", {computerClassCost(g, k)});
      }
      if (auto p = tx.Print(x + 23, line, name); !p) return p;
      if (auto p = tx.PrintCentered(middle[1], line, first); !p) return p;
      if (auto p = tx.PrintCentered(middle[2], line, second); !p) return p;
      line += 14;
    }
  }
  e.V.ResetWindow();
  e.V.ClipOff();
  stepFlashingPhase(g, 2);
  return {};
}

// Takes the field number already made positive. Row 0 has no application behind it and gets its
// own help entry; the other rows open the text of the application in their equipment record. A
// field that matches nothing draws nothing and is no error.
Result<void> boxHelp(Game& g, std::int64_t field, const genericBoxFields& f) {
  designBoxState& b = des(g).box;
  const bool shields = b.typ == kShieldBox;
  if (field == f.cancel) return drawHelpEntry(g, shields ? 683 : 686);
  if (field == f.outside) return drawHelpEntry(g, shields ? 682 : 685);
  if (field == f.area) return drawHelpEntry(g, shields ? 681 : 684);
  for (int r = 0; r < b.bar.rows; ++r) {
    if (b.replF[static_cast<std::size_t>(r)] != field) continue;
    const int k = b.items[static_cast<std::size_t>(r)];
    if (k == 0) return drawHelpEntry(g, shields ? 692 : 693);
    return applicationTextBox(g, equipI16(g, table(g), k, 2), (shields ? 391 : 443) + k);
  }
  return {};
}

}  // namespace

// Registers the bar as the current one for this object's lifetime, so the bar must outlive it. The
// destructor sets null and does not restore an earlier bar, so two of these should not overlap.
barInUse::barInUse(Game& g, scrollBar& bar) : g_(g) {
  if (g_.fb) g_.fb->curBar = &bar;
}
barInUse::~barInUse() {
  if (g_.fb) g_.fb->curBar = nullptr;
}

// Goes through a page toggle before darkening, which redrawMainDesignScreenToBackground does not
// do.
Result<void> drawDarkenedDesignScreen(Game& g) {
  engine::Engine& e = *g.e;
  e.V.SetPageOff();
  if (auto r = drawDesignScreen(g); !r) return r;
  if (auto r = engine::TogglePages(e); !r) return r;
  e.V.CopyOffToBack();
  darkenOffPageToBack(g);
  return {};
}

// Window and clipping are reset first, or the fill could miss part of the 640 by 480 page. The
// copy to the back page keeps the darkened result as the backdrop, because the box loop does not
// redraw the design screen on each pass.
void darkenOffPageToBack(Game& g) {
  engine::Engine& e = *g.e;
  e.V.SetPageOff();
  e.V.ResetWindow();
  e.V.ClipOff();
  engine::UpdateGlassRemapColors(e);
  engine::SetPaletteChanges(e, 0, 255);
  darkenFill(e, 0, 0, 639, 479);
  e.V.CopyOffToBack();
}

Result<void> redrawMainDesignScreenToBackground(Game& g) {
  engine::Engine& e = *g.e;
  e.V.SetPageOff();
  e.V.Fill(0, 0, 639, 479, 0);
  if (auto r = drawDesignScreen(g); !r) return r;
  darkenOffPageToBack(g);
  return {};
}

// Moves the phase one step per "every" calls and bounces it between -1 and 3: from 0 it runs 1, 2,
// 3, 2, 1, 0, -1, 0. The counter wraps at 256, so "every" must stay below that. The caller sets
// incr to 1 beforehand; a 0 there would hold the phase still.
void stepFlashingPhase(Game& g, int every) {
  designState& s = des(g);
  s.waitCtr = static_cast<std::int16_t>((s.waitCtr + 1) % 256);
  if (s.waitCtr < every || !g.ms) return;
  s.waitCtr = 0;
  std::int16_t& phase = g.ms->multiColoredLineStart;
  phase = static_cast<std::int16_t>(phase + s.incr);
  if (phase >= 3) {
    phase = 3, s.incr = -1;
  } else if (phase < 0) {
    phase = -1, s.incr = 1;
  }
}

// Shifts each entry but the first by the phase: 89 becomes 92 at phase 3 and 88 at phase -1.
// Clamping keeps an entry from wrapping round to the other end of the palette.
font::Colors flashing(Game& g, font::Colors c) {
  const int phase = g.ms ? g.ms->multiColoredLineStart : 0;
  for (std::size_t i = 1; i < c.size(); ++i)
    c[i] = static_cast<std::uint8_t>(std::clamp(c[i] + phase, 0, 255));
  return c;
}

// Unscaled cost for the template's hull. A real class whose table entry is 0 costs 1, and
// scaledCost then keeps it from dropping back to 0; class 0 may cost nothing.
std::int16_t computerCost(Game& g, int k) {
  const std::int16_t c = equipI16(g, kComputersTable, k, 4 + hullOffset(g));
  return c == 0 && k >= 1 ? std::int16_t{1} : c;
}

int computerClassCost(Game& g, int k) {
  return scaledCost(computerCost(g, k), costPercent(g, equipI16(g, kComputersTable, k, 2)));
}

// Both numbers follow the player's level in the class's application, but by different rules: cost
// through a percentage with the floor of 1, space through miniaturizedSpace.
std::pair<int, int> shieldCostAndSpace(Game& g, int k) {
  const int app = equipI16(g, kShieldsTable, k, 2);
  const int cost =
      scaledCost(equipI16(g, kShieldsTable, k, 16 + hullOffset(g)), costPercent(g, app));
  const int space = miniaturizedSpace(0, techLevel(g, g.state->PlayerNum, app),
                                      equipI16(g, kShieldsTable, k, 4 + hullOffset(g)));
  return {cost, space};
}

// Clears the old rows first, since the box state is shared with other box types. A row's index
// stays equal to its class number: with shields 1 and 3 known the items are 0, 1, -1, 3, -1, -1.
// Row 0, no equipment, needs no knowledge.
void genericReplacementBoxChoices(Game& g) {
  designState& s = des(g);
  designBoxState& b = s.box;
  b.items.fill(0);
  s.t.rowAvailable.fill(0);
  b.bar.rows = 1;
  if (b.typ != kShieldBox && b.typ != kComputerBox) return;
  b.bar.rows = 6;
  for (int r = 0; r < 6; ++r) {
    const bool known = r == 0 || knows(g, equipI16(g, table(g), r, 2));
    b.items[static_cast<std::size_t>(r)] = static_cast<std::int16_t>(known ? r : -1);
    if (known) s.t.rowAvailable[static_cast<std::size_t>(r)] = 1;
  }
}

void genericReplacementBoxDimensions(Game& g) {
  designBoxState& b = des(g).box;
  // Each of the rows counts 16 pixels whether its class is known or not, so the box keeps its size
  // as knowledge grows: six rows take 96 plus the cancel button's height.
  b.midHeight =
      static_cast<std::int16_t>(std::min<int>(b.bar.rows, 10) * 16 + pic(g, kPicSysCancel).Height);
  b.height = static_cast<std::int16_t>(b.midHeight + pic(g, kPicSysTop).Height +
                                       pic(g, kPicSysBot).Height);
  // Comes last because the vertical position is worked out from the height just set.
  placeSystemsBox(g);
}

// The order of adding matters: rows and the cancel button come before the box area, and the area
// before the full-screen field, so that a click goes to the most specific field under it.
Result<genericBoxFields> addGenericReplacementFields(Game& g) {
  engine::Engine& e = *g.e;
  designBoxState& b = des(g).box;
  const std::string none = g.exe->cstring(kNoKey);
  const std::string escape = g.exe->cstring(kEscapeKey);
  // Drops ids from an earlier layout, so that rows left without a field cannot match a press.
  b.replF.fill(kNoDesignField);
  int k = 0;
  for (int r = 0; r < std::min<int>(b.bar.rows, 10); ++r) {
    if (b.items[static_cast<std::size_t>(r)] < 0) continue;
    // k counts the fields placed, not the rows: with class 2 unknown, row 3 lands on the third
    // line, 28 pixels below row 0.
    const int y = b.baseY + pic(g, kPicSysTop).Height + 14 * k++;
    auto f = engine::AddHiddenField(e, b.baseX + 10, y + 18, b.baseX + 600, y + 31, none, 41);
    if (!f) return fail(f.error());
    b.replF[static_cast<std::size_t>(r)] = *f;
  }
  genericBoxFields out;
  gfx::Picture& cancel = pic(g, kPicSysCancel);
  auto c =
      engine::AddButtonField(e, b.baseX + b.width - cancel.Width - 35,
                             b.baseY + b.height - cancel.Height - 16, none, &cancel, escape, 40);
  if (!c) return fail(c.error());
  out.cancel = *c;
  // Catches clicks inside the box that hit no row or button; the loop finds no match for this
  // field and stays open.
  auto a =
      engine::AddHiddenField(e, b.baseX, b.baseY, b.baseX + b.width, b.baseY + b.height, none, 0);
  if (!a) return fail(a.error());
  out.area = *a;
  auto o = engine::AddHiddenField(e, 0, 0, 639, 479, escape, 41);
  if (!o) return fail(o.error());
  out.outside = *o;
  return out;
}

Result<void> drawSystemsBoxFrame(Game& g) {
  designBoxState& b = des(g).box;
  engine::Engine& e = *g.e;
  if (auto r = engine::Draw(e, b.baseX, b.baseY, pic(g, kPicSysTop)); !r) return r;
  const int y1 = b.baseY + pic(g, kPicSysTop).Height;
  {
    // Cuts the middle picture to midHeight so that it ends where the bottom piece begins.
    clipScope clip(e.V, std::max<int>(b.baseX, 0), std::max(y1, 0),
                   std::min(b.baseX + b.width, 639), std::min(y1 + b.midHeight, 479));
    if (auto r = engine::Draw(e, b.baseX, y1, pic(g, kPicSysMid)); !r) return r;
  }
  e.V.ResetWindow();
  e.V.ClipOff();
  return engine::Draw(e, b.baseX, y1 + b.midHeight, pic(g, kPicSysBot));
}

// Needs b.height already set. The box is centred on a height of 440, not 480: a height of 200
// gives a baseY of 120. A box taller than 440 starts above the page, which the clip windows allow
// for.
void placeSystemsBox(Game& g) {
  designBoxState& b = des(g).box;
  b.width = static_cast<std::int16_t>(pic(g, kPicSysTop).Width);
  b.baseX = static_cast<std::int16_t>((640 - b.width) / 2);
  b.baseY = static_cast<std::int16_t>((440 - b.height) / 2);
}

Result<boxPoll> pollBox(Game& g) {
  engine::MarkTime(*g.e);
  auto in = engine::getInput(*g.e);
  if (!in) return fail(in.error());
  auto under = engine::ScanInput(*g.e);
  if (!under) return fail(under.error());
  return boxPoll{*in, *under};
}

// On failure the error is passed on and the target keeps its old value.
Result<void> keepField(Result<std::int64_t> f, std::int64_t& into) {
  if (!f) return fail(f.error());
  into = *f;
  return {};
}

Result<void> drawGenericReplacementBox(Game& g) {
  designBoxState& b = des(g).box;
  const bool table = b.typ == kShieldBox || b.typ == kComputerBox;
  if (table) {
    if (auto r = drawSystemsBoxFrame(g); !r) return r;
  }
  Result<void> printed{};
  // A printing error is held until the music call has been made; a frame error returns before it.
  if (table) printed = printTable(g, b.baseX, b.baseY);
  playStreamingMusic(g, 8, -1, true);
  return printed;
}

// The caller sets b.typ and b.item first. Cancelling or failing leaves the template's class as it
// was.
Result<void> genericReplacementBox(Game& g) {
  engine::Engine& e = *g.e;
  designState& s = des(g);
  designBoxState& b = s.box;
  s.incr = 1;
  if (g.ms) g.ms->multiColoredLineStart = 0;
  b.bar = scrollBar{};
  // Declared after the bar is reset, and released on each return path, errors included.
  barInUse bar(g, b.bar);
  if (auto r = drawDarkenedDesignScreen(g); !r) return r;
  engine::ClearFields(e);
  e.f.DeactivateHelpList();
  e.f.AssignAutoFunction([&g] { return drawGenericReplacementBox(g); }, 1);
  e.f.ActivateAutoFunction();
  genericReplacementBoxChoices(g);
  genericReplacementBoxDimensions(g);
  auto fields = addGenericReplacementFields(g);
  if (!fields) return fail(fields.error());
  b.chosen = b.item;
  int c = b.item;
  bool rebuilt = false;
  for (int pass = 0;; ++pass) {
    auto poll = pollBox(g);
    if (!poll) return fail(poll.error());
    const std::int64_t* in = &poll->press;
    // Stored before drawing, so the row under the pointer flashes in this same pass.
    b.scanned = static_cast<std::int16_t>(poll->under);
    bool done = false;
    // A negative press asks for help on the field of that number and leaves the box open; zero
    // does nothing.
    if (*in < 0) {
      if (auto r = boxHelp(g, -*in, *fields); !r) return r;
    } else if (*in == fields->cancel) {
      // Cancel sets -1, which the final write skips, while a click outside goes on to write b.item
      // back.
      done = true, c = -1;
    } else if (*in == fields->outside) {
      done = true, c = b.item;
    } else if (*in > 0) {
      for (int r = 0; r < b.bar.rows && !done; ++r) {
        if (b.replF[static_cast<std::size_t>(r)] == *in) done = true, c = r;
      }
    }
    // The backdrop is rebuilt once on the second pass, or whenever a full redraw is requested,
    // even on the closing pass. A request on the first pass already sets rebuilt, so the second
    // need not repeat it.
    if ((!done && pass == 1 && !rebuilt) || g.fullDrawScreen) {
      if (auto r = redrawMainDesignScreenToBackground(g); !r) return r;
      rebuilt = true;
    }
    g.fullDrawScreen = false;
    if (done) break;
    e.V.SetPageOff();
    if (auto r = drawGenericReplacementBox(g); !r) return r;
    // The first pass draws its frame but does not toggle it into view.
    if (pass > 0) {
      if (auto r = engine::TogglePages(e); !r) return r;
    }
    if (auto r = engine::ReleaseTime(e, 1); !r) return r;
  }
  // The outside field writes the current class back; a class the player
  // does not know (its row has none) then stays as it was.
  if (c >= 0 && c < 40 && b.items[static_cast<std::size_t>(c)] >= 0)
    (b.typ == kShieldBox ? s.t.shield : s.t.computer) = b.items[static_cast<std::size_t>(c)];
  return {};
}

}  // namespace starmantle::game
