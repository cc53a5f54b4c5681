// The special systems box of the design screen: the specials the player
// knows with their space, cost and description; one clicked goes into the
// template's special slot unless another slot holds it or a special that
// excludes it, which an animated warning names.
#include <algorithm>
#include <array>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "engine/text.h"
#include "game/ai/aidesign.h"
#include "game/core/box_text.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/help_box.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/design_boxes.h"
#include "game/design/design_draw.h"
#include "game/design/design_state.h"
#include "game/design/design_template.h"
#include "game/design/equipment.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mapview.h"
#include "game/turn/tech_designs.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// Runs a modal box that picks one special for one slot of the ship template. The opening code
// lists the player's specials by row and sizes the thumb, then a loop polls input, acts on it,
// rebuilds the input fields and redraws. The shared box state ties this together: a row number
// leads through the item list to a special's number, and both drawing and clicking use that path.
// Row 0 stands for an empty slot. The list must be built before the bar and box are measured,
// because both depend on its row count. The template's totals are recalculated once, on the way
// out of the loop.
constexpr int kDesignScreen = 3;
constexpr int kRoomMaker = 4;  // its space adds room: shown and counted unscaled
// These are positions of strings in the executable image, read with cstring when needed; they are
// not the strings themselves.
constexpr std::uint32_t kDesboxSpecialNoKey = 0x1791B0;
constexpr std::uint32_t kCancelKey = 0x1791B1;
constexpr std::uint32_t kUpKey = 0x1791B3;
constexpr std::uint32_t kDownKey = 0x1791B5;
constexpr std::uint32_t kNoneNumbers = 0x1791D0;
constexpr std::uint32_t kNoneText = 0x1791D2;
constexpr std::uint32_t kVowelArticle = 0x1791D7;
constexpr std::uint32_t kArticle = 0x1791DA;
constexpr int kPicUp = 15, kPicDown = 16, kPicDullUp = 19;
constexpr int kPicSysBar = 67, kDesboxSpecialPicSysTop = 68, kDesboxSpecialPicSysBot = 70, kDesboxSpecialPicSysCancel = 71;

designState& desboxSpecialDes(Game& g) { return *g.des; }
gfx::Picture& desboxSpecialPic(Game& g, int n) { return *desboxSpecialDes(g).pics[static_cast<std::size_t>(n)]; }

// The template has eight special slots, 0 to 7. For another number slotSpecial reports 0 and the
// code that writes a slot is skipped.
bool slotOk(int slot) { return slot >= 0 && slot < 8; }

// The special of the box's slot, 0 for none.
int slotSpecial(Game& g) {
  const designState& s = desboxSpecialDes(g);
  return slotOk(s.box.slot) ? s.t.specials[static_cast<std::size_t>(s.box.slot)] : 0;
}

// Gives the byte offset of the hull size's entry in a row of six 16-bit values. Size 3 gives 6, so
// the space is read at 4 + 6 = 10 and the cost at 16 + 6 = 22. The clamp keeps a size outside 0 to
// 5 from reading into the neighbouring column.
std::uint32_t desboxSpecialHullOffset(Game& g) {
  return 2 * static_cast<std::uint32_t>(std::clamp<int>(desboxSpecialDes(g).t.hullSize, 0, 5));
}

Result<std::string> specialName(Game& g, int s) { return techName(g, 344 + s); }

// Chooses by the first letter alone, in either case; an empty name takes the consonant form. The
// cast to unsigned char is needed because toupper is undefined for negative values, which accented
// letters can be where char is signed.
std::string article(Game& g, const std::string& name) {
  const char c =
      name.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  const bool vowel = c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U';
  return g.exe->cstring(vowel ? kVowelArticle : kArticle);
}

// The list's font style: the largest not above 3 in which every special's
// name is narrower than 165 pixels.
Result<int> listStyle(Game& g) {
  // The style found for one name is the ceiling for the next, so it can only fall. All 38 names
  // are measured, not just the listed ones, so the font doesn't depend on what the player knows.
  // Measuring changes the text engine's current style, so the caller has to set its own
  // afterwards.
  int m = 3;
  for (int j = 1; j <= 38; ++j) {
    auto name = specialName(g, j);
    if (!name) return fail(name.error());
    setFittedFontStyle(g, *name, m, 1, -1, 165, 1, fontColors2(g, 3, 85, 90));
    m = std::min(m, g.e->text->P.Style);
  }
  return m;
}

// Prints the headings, then up to ten rows starting at the bar's first row. Two numbers are in
// play here: r is the row in the list and sp the special in that row; the helpers differ in which
// of them they take.
Result<void> printSpecialSystemData(Game& g, int x, int y) {
  designState& s = desboxSpecialDes(g);
  designBoxState& b = s.box;
  engine::Engine& e = *g.e;
  engine::Text& tx = *e.text;
  tx.P.SetStyle(4, fontColors2(g, 4, 85, 92));
  tx.P.Shadow = 0;
  for (auto [n, at] :
       std::array<std::pair<int, int>, 4>{{{55, 68}, {48, 190}, {43, 262}, {56, 342}}}) {
    if (auto r = tx.Print(x + at, y + 70, hMessage(g, n)); !r) return r;
  }
  {
    // The clip covers the rows only, which is why the headings are printed before it, and its
    // corners are held inside the 640 by 480 screen.
    clipScope clip(e.V, std::max(x + 25, 0), std::max(y + 64, 0), std::min(x + 583, 639),
                   std::min(y + b.midHeight + 69, 479));
    auto m = listStyle(g);
    if (!m) return fail(m.error());
    const int held = slotSpecial(g);
    for (int k = 0; k < std::min<int>(b.bar.rows, 10); ++k) {
      const int r = b.bar.first + k;
      if (r < 0 || r >= 40) break;
      const int sp = b.items[static_cast<std::size_t>(r)];
      if (sp == -1) continue;
      const int yk = y + 89 + 16 * k;
      // This helper takes the row and looks the special up itself, while specialSystemExclusion
      // below takes the special's number.
      const auto [cost, space] = systemAddedCostAndSpace(g, r);
      // The special now in the slot would make way, so its space is taken off. With 180 of 200
      // used, a held special of 30 and a new one of 45, net is 15 and 195 fits; without this step
      // 225 would dull the row.
      int net = space;
      if (slotOk(b.slot) && held >= 1) net -= s.t.specialSpaces[static_cast<std::size_t>(b.slot)];
      // This decides the row's colour and whether it flashes under the mouse. It doesn't decide
      // whether a click is taken: specialSystemRefusal does that, and it looks at duplicates and
      // exclusions, not at space.
      const bool available =
          r == 0 || (s.t.spaceUsed + net <= s.t.hullSpace && !specialSystemExclusion(g, sp).first);
      font::Colors colours = available ? fontColors2(g, 3, 85, 90) : fontColors2(g, 2, 85, 87);
      if (k == b.scanned && available) colours = flashing(g, fontColors2(g, 2, 85, 88));
      tx.P.SetStyle(*m, colours);
      tx.P.Shadow = 0;
      tx.P.SetSpacing(1);
      if (r > 0) {
        auto name = specialName(g, sp);
        if (!name) return fail(name.error());
        if (auto p = tx.Print(x + 32, yk, *name); !p) return p;
        if (auto p = tx.PrintRight(x + 227, yk, cSprintf("%d", {space})); !p) return p;
        if (auto p = tx.PrintRight(x + 292, yk, cSprintf("%d", {cost})); !p) return p;
        tx.P.SetSpacing(1);
        // One branch is a temporary, so the conditional yields a temporary string, and binding it
        // to the const reference keeps it alive until the end of the block.
        const std::string& desc =
            sp < 39 ? s.specialDesc[static_cast<std::size_t>(sp)] : std::string();
        if (auto p = tx.Print(x + 318, yk, desc); !p) return p;
      } else {
        if (auto p = tx.Print(x + 32, yk, hMessage(g, 57)); !p) return p;
        const std::string zero = g.exe->cstring(kNoneNumbers);
        if (auto p = tx.PrintRight(x + 227, yk, zero); !p) return p;
        if (auto p = tx.PrintRight(x + 292, yk, zero); !p) return p;
        if (auto p = tx.Print(x + 318, yk, g.exe->cstring(kNoneText)); !p) return p;
      }
    }
  }
  if (b.bar.first > 0) {
    if (auto r = engine::Draw(e, b.baseX + b.width - 32, b.baseY + 71, desboxSpecialPic(g, kPicDullUp)); !r)
      return r;
  }
  e.V.ResetWindow();
  e.V.ClipOff();
  stepFlashingPhase(g, 3);
  return {};
}

// The bar position counts pixels upwards from the foot of the track to the thumb's middle. With 20
// rows the thumb is 70 high and the top position is 140 - 35 = 105, so d is baseY + 140 - 35 - 105
// + 93 = baseY + 93, the upper edge of the scroll field. The frame is drawn after the thumb and so
// lies over it.
Result<void> drawSpecialSystemsScrollBar(Game& g) {
  designBoxState& b = desboxSpecialDes(g).box;
  engine::Engine& e = *g.e;
  gfx::Picture& frame = desboxSpecialPic(g, kPicSysBar);
  clipScope clip(e.V, std::max(b.baseX + 596, 0), std::max(b.baseY + 92, 0),
                 std::min(b.baseX + 596 + frame.Width, 639),
                 std::min(b.baseY + 92 + frame.Height, 479));
  static constexpr std::array<std::uint8_t, 9> kThumb{91, 90, 90, 89, 89, 88, 88, 87, 87};
  const int d = b.baseY + b.bar.track - b.bar.h / 2 - b.bar.pos + 93;
  for (int i = 0; i < 9; ++i) {
    engine::Line(e.V, static_cast<std::int16_t>(b.baseX + 602 + i),
                 static_cast<std::int16_t>(d + 1), static_cast<std::int16_t>(b.baseX + 602 + i),
                 static_cast<std::int16_t>(d + b.bar.h), kThumb[static_cast<std::size_t>(i)]);
  }
  return engine::Draw(e, b.baseX + 596, b.baseY + 92, frame);
}

}  // namespace

// Fills the row list: row 0 for an empty slot, then the specials whose application has status 3
// for the player, in table order. Unused rows stay at -1, which the drawing and click code test
// for. Without a player record only row 0 remains, so the row count is at least 1 and can be
// divided by.
void specialSystemChoices(Game& g) {
  designState& s = desboxSpecialDes(g);
  designBoxState& b = s.box;
  const Player* p = g.state->playerAt(g.state->PlayerNum);
  s.t.rowAvailable.fill(0);
  b.items.fill(-1);
  b.selected.fill(0);
  b.items[0] = 0;
  b.bar.rows = 1;
  for (int sp = 0; sp <= 38 && b.bar.rows < 40 && p != nullptr; ++sp) {
    const int app = equipI16(g, kSpecialsTable, sp, 2);
    if (app < 0 || static_cast<std::size_t>(app) >= p->AppStatus.size() ||
        p->AppStatus[static_cast<std::size_t>(app)] != 3)
      continue;
    b.items[static_cast<std::size_t>(b.bar.rows++)] = static_cast<std::int16_t>(sp);
  }
  // Marks the rows whose special sits in another slot. With 5 and 12 mounted and the box open on
  // the slot holding 5, the row of 12 is marked and the row of 5 isn't, so the player can pick the
  // present special again.
  const int own = slotSpecial(g);
  for (const std::int16_t held : s.t.specials) {
    if (held <= 0) continue;
    for (std::size_t r = 0; r < 40; ++r) {
      if (b.items[r] == held && b.items[r] != own) b.selected[r] = 1;
    }
  }
}

// Goes through the six exclusion entries in the special's own record, at offsets 28 to 38, and
// returns the first that is mounted. Entries of 0 or less are blank. The special in the box's own
// slot is passed over because it would be replaced. The records of the mounted specials aren't
// consulted, so a mutual exclusion has to be listed in both records.
std::pair<bool, std::int16_t> specialSystemExclusion(Game& g, int sp) {
  const designTemplate& t = desboxSpecialDes(g).t;
  const int own = slotSpecial(g);
  for (std::uint32_t i = 0; i < 6; ++i) {
    const std::int16_t e = equipI16(g, kSpecialsTable, sp, 28 + 2 * i);
    if (e <= 0 || e == own) continue;
    if (std::ranges::find(t.specials, e) != t.specials.end()) return {true, e};
  }
  return {false, 0};
}

// Returns cost first, then space, for the current hull size and the player's level in the
// special's application. A row outside the list's 40 counts as special 0, but an unused row
// holding -1 is not translated, so callers skip such rows first.
std::pair<std::int16_t, std::int16_t> systemAddedCostAndSpace(Game& g, int row) {
  const designBoxState& b = desboxSpecialDes(g).box;
  const int sp = row >= 0 && row < 40 ? b.items[static_cast<std::size_t>(row)] : 0;
  const int cost = equipI16(g, kSpecialsTable, sp, 16 + desboxSpecialHullOffset(g));
  const int space = equipI16(g, kSpecialsTable, sp, 4 + desboxSpecialHullOffset(g));
  if (sp == kRoomMaker) return {static_cast<std::int16_t>(cost), static_cast<std::int16_t>(space)};
  const int app = equipI16(g, kSpecialsTable, sp, 2);
  const int level = techLevel(g, g.state->PlayerNum, app);
  // The division rounds down, so a cost of 1 at 50 percent would come out as 0 and is raised to 1.
  // A special whose cost is 0 to begin with stays free.
  int scaled = cost * miniaturizationPercent(level) / 100;
  if (scaled == 0 && cost > 0) scaled = 1;
  return {static_cast<std::int16_t>(scaled), static_cast<std::int16_t>(miniaturizedSpace(
                                                 miniaturizationCategory(g, app), level, space))};
}

// The middle part holds the rows, 16 pixels each and ten at most, and the Cancel button. Four rows
// give 64 + 20 and 25 rows give 160 + 20, plus the button's height. The heights are stored before
// placeSystemsBox runs, since it gets nothing but the game state to work from.
void specialSystemReplacementBoxDimensions(Game& g, int rows) {
  designBoxState& b = desboxSpecialDes(g).box;
  const int n = std::min(rows, 10);
  const int cancel = desboxSpecialPic(g, kDesboxSpecialPicSysCancel).Height;
  b.midHeight = static_cast<std::int16_t>(cancel + 16 * n + 20);
  b.height = static_cast<std::int16_t>(cancel + 16 * n + desboxSpecialPic(g, kDesboxSpecialPicSysTop).Height +
                                       desboxSpecialPic(g, kDesboxSpecialPicSysBot).Height + 20);
  placeSystemsBox(g);
}

// Registers the box's input fields and stores their numbers. It runs again on each pass of the
// loop, so a number may be compared only with a press polled before the next rebuild.
Result<specialBoxFields> addSpecialSystemFields(Game& g) {
  engine::Engine& e = *g.e;
  designBoxState& b = desboxSpecialDes(g).box;
  const std::string none = g.exe->cstring(kDesboxSpecialNoKey);
  // Old numbers are wiped first, so rows and arrows that aren't laid out this time can't match a
  // press through a number left from the last pass.
  b.replF.fill(kNoDesignField);
  for (int i = 0; i < std::min<int>(b.bar.rows, 10); ++i) {
    if (auto r = keepField(engine::AddHiddenField(e, b.baseX + 25, b.baseY + 89 + 16 * i,
                                                  b.baseX + 584, b.baseY + 105 + 16 * i, none, 41),
                           b.replF[static_cast<std::size_t>(i)]);
        !r)
      return fail(r.error());
  }
  b.scrollF = b.spUpF = b.spDownF = kNoDesignField;
  if (b.bar.rows > 10) {
    // The field is given the address of the bar's position, so the bar record must stay where it
    // is while the field exists. Its range of 0 to 140 matches the track length set in
    // specialSystemsBox.
    if (auto r = keepField(engine::AddScrollField(e, b.baseX + 602, b.baseY + 93, 0, 140, 0, 140, 9,
                                                  140, &b.bar.pos, none, 0),
                           b.scrollF);
        !r)
      return fail(r.error());
    if (auto r =
            keepField(engine::AddButtonField(e, b.baseX + 602, b.baseY + 90 - desboxSpecialPic(g, kPicUp).Height,
                                             none, &desboxSpecialPic(g, kPicUp), g.exe->cstring(kUpKey), 40),
                      b.spUpF);
        !r)
      return fail(r.error());
    if (auto r = keepField(
            engine::AddButtonField(e, b.baseX + 602, b.baseY + 96 + desboxSpecialPic(g, kPicSysBar).Height, none,
                                   &desboxSpecialPic(g, kPicDown), g.exe->cstring(kDownKey), 40),
            b.spDownF);
        !r)
      return fail(r.error());
  }
  specialBoxFields out;
  gfx::Picture& cancel = desboxSpecialPic(g, kDesboxSpecialPicSysCancel);
  if (auto r = keepField(engine::AddButtonField(e, b.baseX + b.width - cancel.Width - 35,
                                                b.baseY + b.height - cancel.Height - 16, none,
                                                &cancel, g.exe->cstring(kCancelKey), 40),
                         out.cancel);
      !r)
    return fail(r.error());
  // The number of this field, the box's own area, is not kept, so a press on it matches none of
  // the loop's tests and the box stays open. The full-screen field after it overlaps everything
  // else and closes the box.
  if (auto r = engine::AddHiddenField(e, b.baseX, b.baseY, b.baseX + b.width, b.baseY + b.height,
                                      none, 0);
      !r)
    return fail(r.error());
  if (auto r = keepField(engine::AddHiddenField(e, 0, 0, 639, 479, none, 41), out.outside); !r)
    return fail(r.error());
  b.bar.upField = b.spUpF;
  b.bar.downField = b.spDownF;
  return out;
}

Result<void> drawSpecialSystemsReplacementBox(Game& g) {
  designBoxState& b = desboxSpecialDes(g).box;
  if (auto r = drawSystemsBoxFrame(g); !r) return r;
  if (auto r = printSpecialSystemData(g, b.baseX, b.baseY); !r) return r;
  if (b.bar.rows > 10 && b.scrollF != kNoDesignField) {
    auto r =
        drawGenericVerticalScrollBar(g, b.bar, [&g] { return drawSpecialSystemsScrollBar(g); });
    if (!r) return fail(r.error());
  }
  return {};
}

// Returns the message that explains why a row can't be mounted, or an empty string if it can. Row
// 0 and rows outside the list are never refused. A duplicate in another slot is reported before an
// exclusion.
Result<std::string> specialSystemRefusal(Game& g, int row) {
  const designBoxState& b = desboxSpecialDes(g).box;
  if (row <= 0 || row >= 40) return std::string();
  const int sp = b.items[static_cast<std::size_t>(row)];
  auto name = specialName(g, sp);
  if (!name) return fail(name.error());
  if (b.selected[static_cast<std::size_t>(row)] == 1) return cSprintf(hMessage(g, 65), {*name});
  const auto [excluded, other] = specialSystemExclusion(g, sp);
  if (!excluded) return std::string();
  auto otherName = specialName(g, other);
  if (!otherName) return fail(otherName.error());
  // When both specials bear the same name, a sentence naming the two would read oddly, so another
  // message with a single name is used.
  if (*otherName == *name) return cSprintf(hMessage(g, 66), {*name});
  return cSprintf(hMessage(g, 67), {article(g, *otherName), *otherName, article(g, *name), *name});
}

// Lives until the player picks a row, cancels or clicks outside the box. A pick is written
// straight into the template's slot, and an error from a helper leaves the function at once.
Result<void> specialSystemsBox(Game& g) {
  engine::Engine& e = *g.e;
  designState& s = desboxSpecialDes(g);
  designBoxState& b = s.box;
  designTemplate& t = s.t;
  b.bar = scrollBar{};
  barInUse bar(g, b.bar);
  b.bar.first = 0;
  b.bar.pos = 140;
  b.chosen = -1;
  b.bar.visible = 10;
  if (g.ms) g.ms->multiColoredLineStart = 0;
  b.bar.track = 140;
  s.incr = 1;
  b.bar.step = 1;
  if (auto r = drawDarkenedDesignScreen(g); !r) return r;
  // Has to follow the reset of the bar above, which would wipe the row count set here, and to come
  // before the thumb height and row step, which divide by it.
  specialSystemChoices(g);
  b.bar.saved = b.bar.pos;
  // The thumb's share of the track is the share of rows on show: 14 rows give 1409 / 14 = 100
  // pixels of 140, and fewer than ten fill the track.
  b.bar.h = static_cast<std::int16_t>(
      b.bar.rows < b.bar.visible ? b.bar.track
                                 : (b.bar.visible * b.bar.track + b.bar.visible - 1) / b.bar.rows);
  // Pixels the thumb moves for each row, worked out in tenths and then cut: 20 rows give 1490 / 20
  // = 74 and so 7. With row 3 restored as the first, the position becomes 140 - 35 - 21 = 84.
  const int u = ((10 * b.bar.step * b.bar.track + 90) / b.bar.rows) / 10;
  b.bar.first = t.specialTop;
  b.bar.pos = static_cast<std::int16_t>(b.bar.track - b.bar.h / 2 - b.bar.first * u);
  b.bar.last = b.bar.start = b.bar.pos;
  specialSystemReplacementBoxDimensions(g, b.bar.rows);
  e.f.AssignAutoFunction([&g] { return drawSpecialSystemsReplacementBox(g); }, 3);
  e.f.ActivateAutoFunction();
  engine::ClearFields(e);
  auto fields = addSpecialSystemFields(g);
  if (!fields) return fail(fields.error());
  s.waitCtr = 0;

  bool rebuilt = false;
  for (int frame = 0;; ++frame) {
    auto poll = pollBox(g);
    if (!poll) return fail(poll.error());
    const std::int64_t press = poll->press;
    const std::int64_t* under = &poll->under;
    bool done = false, refused = false;
    b.scanned = -1;
    for (int k = 0; k < std::min<int>(b.bar.rows, 10) && !done; ++k) {
      const std::int64_t f = b.replF[static_cast<std::size_t>(k)];
      const int r = b.bar.first + k;
      if (*under == f) b.scanned = static_cast<std::int16_t>(k);
      // A visible line past the list (its first row restored from an
      // earlier opening) takes no click.
      if (r < 0 || r >= std::min<int>(b.bar.rows, 40) || b.items[static_cast<std::size_t>(r)] < 0)
        continue;
      if (press == f && r == 0) {
        if (slotOk(b.slot) && t.specials[static_cast<std::size_t>(b.slot)] > 0)
          clearSpecialSystemSlot(g, b.slot);
        done = true;
      } else if (press == f) {
        auto refusal = specialSystemRefusal(g, r);
        if (!refusal) return fail(refusal.error());
        if (refusal->empty()) {
          b.chosen = static_cast<std::int16_t>(r);
          if (slotOk(b.slot))
            t.specials[static_cast<std::size_t>(b.slot)] = b.items[static_cast<std::size_t>(r)];
          done = true;
        } else {
          if (auto m = messageBoxExploding(g, *refusal); !m) return m;
          refused = true;
        }
      } else if (press == -f) {
        const int sp = b.items[static_cast<std::size_t>(r)];
        auto h = sp < 1 ? drawHelpEntry(g, 691)
                        : applicationTextBox(g, equipI16(g, kSpecialsTable, sp, 2), 344 + sp);
        if (!h) return h;
      }
    }
    if (press != 0 && press == b.spUpF) {
      scrollBarUp(b.bar);
      s.waitCtr = 0;
    }
    if (press != 0 && press == b.spDownF) {
      scrollBarDown(b.bar);
      s.waitCtr = 0;
    }
    if (press == fields->cancel || press == fields->outside) done = true;
    if (press == -fields->outside) {
      if (auto r = drawHelpEntry(g, 689); !r) return r;
    }
    if (press == -fields->cancel) {
      if (auto r = drawHelpEntry(g, 687); !r) return r;
    }
    engine::ClearFields(e);
    fields = addSpecialSystemFields(g);
    if (!fields) return fail(fields.error());
    // On the first pass and right after a refusal the background isn't redrawn and the pages
    // aren't swapped. The background is rebuilt just once, on the first pass that is neither.
    const bool quiet = frame == 0 || refused;
    if (!done && !quiet && !rebuilt) {
      if (auto r = redrawMainDesignScreenToBackground(g); !r) return r;
      rebuilt = true;
    }
    if (done) break;
    e.V.SetPageOff();
    if (auto r = drawSpecialSystemsReplacementBox(g); !r) return r;
    if (!quiet) {
      if (auto r = engine::TogglePages(e); !r) return r;
    }
    if (auto r = engine::ReleaseTime(e, 3); !r) return r;
  }
  // The first visible row is kept in the template for the next opening. It is clamped before it is
  // narrowed to a byte, as a plain cast would turn 300 into 44.
  t.specialTop = static_cast<std::uint8_t>(std::clamp<int>(b.bar.first, 0, 255));
  t.specialBarPos = b.bar.pos;
  e.f.DeactivateAutoFunction();
  g.currentScreen = kDesignScreen;
  // The loop changes only the slot's special number, so the figures that depend on it are brought
  // up to date here; this also runs after a cancel.
  updateCalculatedDesignData(g, g.state->PlayerNum);
  engine::ClearFields(e);
  return {};
}

}  // namespace starmantle::game
