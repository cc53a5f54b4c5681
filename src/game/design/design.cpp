// Screen 3, the ship design screen: the human player reworks one design
// slot on the design template, entered from the production popup.
#include <algorithm>
#include <array>
#include <cstring>

#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/ai/aidesign.h"
#include "game/colony/buildq_state.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/log.h"
#include "game/core/music.h"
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
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/main_screen_state.h"
#include "game/turn/tech.h"
#include "host/system.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

constexpr int kDesignDesignScreen = 3;
// These hex values are addresses in the executable image read through g.exe. kArchivePointer holds
// the address of a string and is followed once more, while the kDescriptionArchives entries point
// straight at their strings.
constexpr std::uint32_t kArchivePointer = 0x18175C;
constexpr std::uint32_t kFilters = 0x181750;
constexpr std::uint32_t kHelpList = 0x1818F8;
constexpr int kHelpRecords = 13;
constexpr std::uint32_t kSetupPointer = 0x17CF0C;
constexpr std::uint32_t kRunPointer = 0x17CF00;
constexpr std::uint32_t kDesignCancelKey = 0x1791EC;
constexpr std::uint32_t kClearKey = 0x1791EE;
constexpr std::uint32_t kBuildKey = 0x1791F0;
constexpr std::array<std::uint32_t, 5> kDescriptionArchives{0x179266, 0x179273, 0x17927F, 0x17928B,
                                                            0x179297};
// Top and bottom pixel rows of the six hull size lines. They meet without gaps, so row 1 ends at
// 84 and row 2 starts at 85; change both tables together.
constexpr std::array<int, 6> kSizeTop{54, 70, 85, 103, 118, 133};
constexpr std::array<int, 6> kSizeBottom{69, 84, 102, 117, 132, 149};
// Value of sizeFlag for a size that may not be chosen; 1 marks a selectable one. designPass
// refuses anything above 240, but the message box appears only for exactly this value.
constexpr std::uint8_t kLocked = 244;
constexpr int kDoomStarPicture = 43;

designState& designDes(Game& g) { return *g.des; }
int weaponTop(int j) { return 169 + 13 * j; }
int specialTop(int k) { return 319 + 13 * k; }

// The slot's stored name, as the screen compares and restores it.
std::string slotName(Game& g, int slot) {
  const Player* p = g.state->playerAt(g.state->PlayerNum);
  if (p == nullptr || slot < 0 || slot >= 6) return {};
  std::string name = save::CString(p->Designs[static_cast<std::size_t>(slot)].Name);
  return name.substr(0, 16);
}

std::string templateName(const designTemplate& t) {
  // strnlen stops at the end of the array, so a name that fills it without a terminator is still
  // read within bounds.
  return std::string(t.name.data(), strnlen(t.name.data(), t.name.size()));
}

void putName(designTemplate& t, std::string_view name) {
  // Clearing first keeps the tail of a longer old name from showing behind a shorter new one.
  t.name.fill('\0');
  std::memcpy(t.name.data(), name.data(), std::min<std::size_t>(name.size(), 16));
}

// Compares the free space with the growth of the whole stack, not with the space of a single
// weapon. With 100 hull space, 90 used, a stack of 20 and 25 for one more, 10 free covers the
// growth of 5. weaponSpaces[j] must match the current count, or the difference is wrong.
bool oneMoreFits(Game& g, int j) {
  const designTemplate& t = designDes(g).t;
  const auto i = static_cast<std::size_t>(j);
  const auto more = static_cast<std::int16_t>(weaponSpace(
      g, g.state->PlayerNum, t.weapons[i], t.counts[i] + 1, t.arcs[i], t.ammo[i], t.mods[i]));
  return t.hullSpace - t.spaceUsed >= more - static_cast<std::int16_t>(t.weaponSpaces[i]);
}

// The result has exactly count strings whatever the table holds: a short table is logged and
// leaves the remainder empty, and surplus records are ignored. Callers can therefore move it into
// a fixed array.
Result<std::vector<std::string>> tableTexts(Game& g, lbx::Archive& arc, int entry, int count,
                                            const std::string& name) {
  auto table = arc.Table(entry);
  if (!table) return failWrap(name, table.error());
  std::vector<std::string> out(static_cast<std::size_t>(count));
  // A negative record size would turn into a huge offset once cast to size_t, so it is held at 0.
  const auto size = static_cast<std::size_t>(std::max(table->Size, 0));
  if (table->Count < count)
    logOnce(g, fmt::format("design screen: {} entry {} holds {} texts of {}; the rest are empty",
                           name, entry, table->Count, count));
  for (int i = 0; i < std::min(count, table->Count); ++i) {
    const auto rec = table->Data.subspan(static_cast<std::size_t>(i) * size, size);
    out[static_cast<std::size_t>(i)] = save::CString(rec);
  }
  return out;
}

}  // namespace

std::string techDescriptionLBXName(Game& g) {
  const int language = g.settings.Data[210];
  // Languages 1 to 4 pick their own archive; any other setting falls back to entry 0.
  const std::size_t k = language >= 1 && language <= 4 ? static_cast<std::size_t>(language) : 0;
  return g.exe->cstring(kDescriptionArchives[k]);
}

// Besides loading pictures and texts this resets the template, so it has to run before
// buildInitialDesignTemplate, as enterFresh does. A failure can leave the state partly loaded.
Result<void> loadDesignScreenPictures(Game& g) {
  designState& s = designDes(g);
  const std::string name = g.exe->cstring(g.exe->u32(kArchivePointer));
  for (int i = 0; i < kDesignPictures; ++i) {
    auto pic = picture(g, name, i);
    if (!pic) return fail(pic.error());
    s.pics[static_cast<std::size_t>(i)] = *pic;
  }
  s.t = designTemplate{};
  const std::string descriptions = techDescriptionLBXName(g);
  auto arc = archive(g, descriptions);
  if (!arc) return fail(arc.error());
  auto specials = tableTexts(g, **arc, 1, 39, descriptions);
  if (!specials) return fail(specials.error());
  std::ranges::move(*specials, s.specialDesc.begin());
  auto weapons = tableTexts(g, **arc, 3, 40, descriptions);
  if (!weapons) return fail(weapons.error());
  std::ranges::move(*weapons, s.weaponNotes.begin());
  return {};
}

bool replacementExists(Game& g, int kind) {
  // Kinds 2 and 5 count as available without a look at the player's applications, even when there
  // is no player.
  if (kind == 2 || kind == 5) return true;
  const Player* p = g.state->playerAt(g.state->PlayerNum);
  if (p == nullptr) return false;
  initTechTables(g);
  // Looks for an application with status 3 whose record carries the wanted kind. Records are 13
  // bytes apart with the kind at byte 8, so application 3 is read at offset 3 * 13 + 8 = 47.
  for (int a = 0; a < kTechApps; ++a) {
    if (p->AppStatus[static_cast<std::size_t>(a)] == 3 &&
        g.exe->u8(kAppRecords + 13 * static_cast<std::uint32_t>(a) + 8) == kind)
      return true;
  }
  return false;
}

// Registers the input fields for the current template and keeps their ids in the design state,
// where the check functions compare them with the input. Which fields exist depends on counts,
// free space and size flags, so the callers clear the fields and run this again after a change. A
// control that is not offered holds kNoDesignField.
Result<void> addDesignButtons(Game& g) {
  engine::Engine& e = *g.e;
  designState& s = designDes(g);
  designTemplate& t = s.t;
  const auto pic = [&s](int n) { return s.pics[static_cast<std::size_t>(n)].get(); };
  for (std::size_t i = 0; i < 6; ++i) {
    const int top = kSizeTop[i];
    // A selectable size is a button that writes its index into s.size, which designPass then
    // compares with the template. Other sizes get a hidden field, so that a click on them is still
    // reported and can bring up the refusal message.
    if (s.sizeFlag[i] == 1) {
      if (auto r = keepField(
              engine::AddMultiButtonField(e, 118, top, "", pic(kPicSize0 + static_cast<int>(i)),
                                          &s.size, static_cast<std::int16_t>(i), 41, ""),
              s.sizeF[i]);
          !r)
        return r;
    } else if (auto r = keepField(engine::AddHiddenField(e, 118, top, 227, kSizeBottom[i], "", 41),
                                  s.sizeF[i]);
               !r) {
      return r;
    }
  }
  const bool weaponsKnown = replacementExists(g, 3);
  for (int j = 0; j < 8; ++j) {
    const auto i = static_cast<std::size_t>(j);
    const int top = weaponTop(j);
    // Reset before the early continue below, since an id left from the previous layout could match
    // a field that now means something else.
    s.wMinus[i] = s.wPlus[i] = s.wField[i] = kNoDesignField;
    s.wClear[i] = s.sClear[i] = kNoDesignField;
    const bool filled = t.weapons[i] > 0;
    if (!weaponsKnown && !(j > 0 && filled)) continue;
    if (filled) {
      // At a count of 1 a hidden field covers the button's place and its id is dropped. wMinus
      // then stays kNoDesignField, which tells drawDownButtons to paint the dull picture; the plus
      // button below works the same way.
      if (t.counts[i] > 1) {
        if (auto r = keepField(engine::AddButtonField(e, 55, top, "", pic(kPicMinus), "", 40),
                               s.wMinus[i]);
            !r)
          return r;
      } else if (auto r = engine::AddHiddenField(e, 55, top, 68, top + 12, "", 0); !r) {
        return fail(r.error());
      }
      if (oneMoreFits(g, j)) {
        if (auto r = keepField(engine::AddButtonField(e, 19, top, "", pic(kPicPlus), "", 40),
                               s.wPlus[i]);
            !r)
          return r;
      } else if (auto r = engine::AddHiddenField(e, 19, top, 32, top + 12, "", 41); !r) {
        return fail(r.error());
      }
      // On a filled row the main field starts at x 77, to the right of the plus and minus buttons.
      // An empty row has no buttons, so its field begins at 16 and runs to 623.
      if (auto r =
              keepField(engine::AddHiddenField(e, 77, top, 556, top + 13, "", 41), s.wField[i]);
          !r)
        return r;
    } else if (auto r = keepField(engine::AddHiddenField(e, 16, top, 623, top + 13, "", 41),
                                  s.wField[i]);
               !r) {
      return r;
    }
  }
  const bool specialsKnown = replacementExists(g, 9);
  for (int k = 0; k < 8; ++k) {
    const auto i = static_cast<std::size_t>(k);
    s.sField[i] = kNoDesignField;
    if (!specialsKnown) continue;
    const int top = specialTop(k);
    if (auto r = keepField(engine::AddHiddenField(e, 17, top, 623, top + 13, "", 41), s.sField[i]);
        !r)
      return r;
  }
  if (auto r = keepField(engine::AddButtonField(e, 17, 82, "", pic(kPicIconLf), "", 40), s.iconLf);
      !r)
    return r;
  if (auto r = keepField(engine::AddButtonField(e, 94, 82, "", pic(kPicIconRt), "", 40), s.iconRt);
      !r)
    return r;
  font::Printer& p = e.text->P;
  p.SetStyle(4, fontColors2(g, 4, 85, 89));
  p.Shadow = 0;
  // The name field is centred in a band 27 pixels high that begins at y 17. A font height of 11
  // gives (27 - 11) / 2 + 17 = 25.
  const int h = p.Height();
  // The field is handed a span over t.name itself, so typing edits the template in place;
  // designPass notices this by comparing the name with the stored one.
  if (auto r = keepField(
          engine::AddContinuousStringInputField(e, 18, (27 - h) / 2 + 17, 134, h + 2,
                                                std::span<char>(t.name), 15, 0, nullptr, 41, 0),
          s.nameF);
      !r)
    return r;
  if (auto r = keepField(engine::AddHiddenField(e, 437, 56, 627, 95, "", 41), s.shieldF); !r)
    return r;
  if (auto r = keepField(engine::AddHiddenField(e, 437, 97, 627, 123, "", 41), s.compF); !r)
    return r;
  if (auto r = keepField(
          engine::AddButtonField(e, 461, 443, "", pic(kPicCancel), g.exe->cstring(kDesignCancelKey), 40),
          s.cancelF);
      !r)
    return r;
  if (auto r = keepField(
          engine::AddButtonField(e, 374, 443, "", pic(kPicClear), g.exe->cstring(kClearKey), 40),
          s.clearF);
      !r)
    return r;
  s.buildF = kNoDesignField;
  // A design that exactly fills its hull may be built; one that is over gets no Build field, and
  // drawDownButtons paints the dark button instead.
  if (t.hullSpace >= t.spaceUsed) {
    if (auto r = keepField(
            engine::AddButtonField(e, 547, 443, "", pic(kPicBuild), g.exe->cstring(kBuildKey), 40),
            s.buildF);
        !r)
      return r;
  }
  if (auto r = keepField(engine::AddHiddenField(e, 0, 470, 10, 479, "", 41), s.debugF); !r)
    return r;
  if (auto r = engine::AddHiddenField(e, 0, 0, 639, 479, "", 0); !r) return fail(r.error());
  return {};
}

// Fits the help areas of the weapon and special lists to the number of rows in use. Three entries
// move Y1 by 15 + 14 * 3 = 57, but not past Y2, and an empty list leaves its area unchanged. The
// old list is deactivated before the new one goes in.
void setDesignScreenHelpList(Game& g, int weapons, int specials) {
  if (!g.e) return;
  auto list = helpListAt(g, kHelpList, kHelpRecords);
  const auto grow = [](engine::HelpEntry& h, int n) {
    if (n > 0) h.Y1 = std::min<std::int64_t>(h.Y1 + 15 + 14 * n, h.Y2);
  };
  if (list.size() > 7) grow(list[6], weapons), grow(list[7], specials);
  g.e->f.DeactivateHelpList();
  g.e->f.SetHelpList(std::move(list));
}

// Shifts the printer's current colors by an offset that swings between -2 and 3, so the caller has
// to set the base colors first. Each call moves the offset one step, which ties the speed of the
// flashing to the number of calls. Without g.ms the colors stay unshifted.
void setFlashingColors(Game& g, int style, int spacing) {
  designState& s = designDes(g);
  font::Printer& p = g.e->text->P;
  font::Colors c = p.Current;
  const int offset = g.ms ? g.ms->multiColoredLineStart : 0;
  // Color 0 is left alone and serves as the floor for the others: with c[0] at 84, a color of 85
  // and an offset of -2 give 84, not 83.
  for (std::size_t i = 1; i < c.size(); ++i)
    c[i] = static_cast<std::uint8_t>(std::max<int>(c[0], c[i] + offset));
  p.SetStyle(style, c);
  p.SetSpacing(spacing);
  if (!g.ms) return;
  std::int16_t& o = g.ms->multiColoredLineStart;
  o = static_cast<std::int16_t>(o + s.incr);
  // The direction turns at either end. From 0 with incr 1 the offset runs 1, 2, 3, 2, 1, 0, -1,
  // -2, -1 and so on.
  if (o >= 3) o = 3, s.incr = -1;
  if (o <= -2) o = -2, s.incr = 1;
}

void getShipDesignNameInto(Game& g, int race, int size, int index, designTemplate& t) {
  // The designer's lookup into a design record holding the current name,
  // which a failed lookup leaves as it was.
  save::Design d;
  // Copies d.Name.size() bytes, so the template's name array must be at least that long.
  std::memcpy(d.Name.data(), t.name.data(), d.Name.size());
  getShipDesignName(g, race, size, index, d);
  putName(t, save::CString(d.Name));
}

// Does nothing and reports success for an index outside 0 to 5 or a size that is not locked.
Result<void> printShipSizeErrorMessage(Game& g, int size) {
  if (size < 0 || size >= 6 || designDes(g).sizeFlag[static_cast<std::size_t>(size)] != kLocked)
    return {};
  return doTextBox(g, std::nullopt, hMessage(g, 13), 0);
}

// Paints the inactive look of controls that have no live button. It reads the ids left by
// addDesignButtons, so that has to have run for the current template.
Result<void> drawDownButtons(Game& g) {
  designState& s = designDes(g);
  const designTemplate& t = s.t;
  engine::Engine& e = *g.e;
  const auto pic = [&s](int n) -> gfx::Picture& { return *s.pics[static_cast<std::size_t>(n)]; };
  for (int j = 0; j < 8; ++j) {
    const auto i = static_cast<std::size_t>(j);
    if (t.weapons[i] <= 0) continue;
    if (s.wMinus[i] == kNoDesignField) {
      if (auto r = engine::Draw(e, 55, weaponTop(j), pic(kPicDullMinus)); !r) return r;
    }
    if (s.wPlus[i] == kNoDesignField) {
      if (auto r = engine::Draw(e, 19, weaponTop(j), pic(kPicDullPlus)); !r) return r;
    }
  }
  if (s.buildF == kNoDesignField) {
    if (auto r = engine::Draw(e, 544, 439, pic(kPicDarkBuild)); !r) return r;
  }
  const bool refit = g.bq && g.bq->refitAdd != 0;
  for (int i = 0; i < 6; ++i) {
    // On a refit enterFresh locks all six sizes, so a test of the flags would pick every row; only
    // the ship's own hull size is painted then.
    const bool dark = refit ? i == t.hullSize : s.sizeFlag[static_cast<std::size_t>(i)] != 1;
    if (!dark) continue;
    gfx::Picture& size = pic(kPicSize0 + i);
    // The picture is the same object the size button was given, so its frame is set before drawing
    // rather than taken as it stands.
    size.CurrentFrame = 0;
    if (auto r = engine::Draw(e, 118, kSizeTop[static_cast<std::size_t>(i)], size); !r) return r;
  }
  return {};
}

// Lets a held plus or minus button keep changing the count. It runs once per drawDesignScreen, so
// s.repeat counts draws: plus takes effect from the fifth draw in a row and minus from the sixth,
// then one step per draw. Releasing the left button, or holding the right one with it, starts the
// count over.
void checkForAutoRepeat(Game& g) {
  designState& s = designDes(g);
  designTemplate& t = s.t;
  if (!g.sys || (g.sys->Mouse().Buttons & 3) != host::ButtonLeft) {
    s.repeat = 0;
    return;
  }
  ++s.repeat;
  const std::int64_t held = g.e->f.AutoInput();
  bool changed = false;
  for (int j = 0; j < 8; ++j) {
    const auto i = static_cast<std::size_t>(j);
    if (held == s.wPlus[i] && t.weapons[i] > 0 && s.repeat >= 5) {
      if (t.hullSpace >=
          weaponSpace(g, g.state->PlayerNum, t.weapons[i], 1, t.arcs[i], t.ammo[i], t.mods[i]) +
              t.spaceUsed) {
        // The count stays within 1 to 99 here as in designPass; minus never empties a row.
        t.counts[i] = static_cast<std::int16_t>(std::min(t.counts[i] + 1, 99));
        changed = true;
      }
      break;
    }
    if (held == s.wMinus[i] && t.weapons[i] > 0 && s.repeat >= 6) {
      t.counts[i] = static_cast<std::int16_t>(std::max(t.counts[i] - 1, 1));
      changed = true;
      break;
    }
  }
  // The space and cost figures depend on the counts, and the next fit test reads them, so they are
  // brought up to date at once.
  if (changed) updateCalculatedDesignData(g, g.state->PlayerNum);
}

// Paints the background first, then the inactive buttons and the design's text on top.
// designScreen also registers it as the engine's auto function, so it runs outside designPass too.
Result<void> drawDesignScreen(Game& g) {
  designState& s = designDes(g);
  if (auto r = engine::Draw(*g.e, 0, 0, *s.pics[kPicScreen]); !r) return r;
  if (auto r = drawDownButtons(g); !r) return r;
  if (auto r = printCurrentDesign(g); !r) return r;
  // Comes after the text is printed, so a count changed by a held button shows up in the next
  // draw.
  checkForAutoRepeat(g);
  playStreamingMusic(g, 8, -1, true);
  return {};
}

namespace {

// What one pass of the loop carries between its steps. A negated field id in field asks for an
// item's description; done is 0 to go on, 1 to leave for the return screen and 99 to enter this
// screen again.
struct pass {
  std::int64_t field = 0;
  bool recalculate = false;
  int done = 0;
};

// A box has run: the template may have changed and the screen is entered
// again.
void afterBox(Game& g, pass& p) {
  designDes(g).t.helpChanged = 1;
  g.currentScreen = kDesignDesignScreen;
  // Ends the loop as 1 does, but designPass still draws the screen once more and leaves the
  // printed space and cost as they are.
  p.done = 99;
}

Result<void> checkGenericReplacementFields(Game& g, pass& p) {
  designState& s = designDes(g);
  designTemplate& t = s.t;
  const int me = g.state->PlayerNum;
  if (p.field == s.compF) {
    // Only the low byte of the result counts; if it is zero there is no computer to offer, and a
    // message replaces the box.
    if (static_cast<std::uint8_t>(bestComputer(g, me)) == 0)
      return messageBoxExploding(g, hMessage(g, 80));
    s.box.typ = 8, s.box.item = t.computer;
    // Takes the fitted computer out of the printed cost before the box opens, so the figure is the
    // price without it: a total of 120 with a computer of 20 shows 100. The shield branch does
    // this too and also gives back the shield's space.
    s.printedCst -= t.computerCst;
    if (auto r = genericReplacementBox(g); !r) return r;
    p.recalculate = true;
    afterBox(g, p);
  } else if (p.field == s.shieldF) {
    // Special 7 in any slot rules out a choice of shield, and this is tested before the player's
    // best shield.
    if (std::ranges::find(t.specials, 7) != t.specials.end())
      return messageBoxExploding(g, hMessage(g, 81));
    if (static_cast<std::uint8_t>(bestShipShield(g, me)) == 0)
      return messageBoxExploding(g, hMessage(g, 82));
    s.box.item = t.shield, s.box.typ = 2;
    s.printedCst -= t.shieldCost;
    s.printedSpc += t.shieldSpc;
    if (auto r = genericReplacementBox(g); !r) return r;
    p.recalculate = true;
    afterBox(g, p);
  }
  return {};
}

Result<void> checkWeaponFields(Game& g, pass& p) {
  designState& s = designDes(g);
  designTemplate& t = s.t;
  for (int j = 0; j < 8; ++j) {
    const auto i = static_cast<std::size_t>(j);
    if (s.wField[i] == kNoDesignField) continue;
    // Swaps the scanned field id for 1000 plus the row, a number that does not depend on the order
    // in which fields were added. Specials use 2000 plus the row.
    if (g.ms && g.ms->scannedField == s.wField[i])
      g.ms->scannedField = static_cast<std::int16_t>(1000 + j);
    if (p.field == s.wField[i]) {
      clearMouseBuffer(g);
      engine::SetInputDelay(*g.e, 20);
      // A click on an empty row edits slot s.nWeapons instead of the row itself: with 3 there, a
      // click on row 6 opens slot 3, which keeps the list free of gaps. The cap of 7 keeps the
      // index inside the eight slots.
      const std::size_t slot = t.weapons[i] > 0 ? i : std::min<std::size_t>(s.nWeapons, 7);
      s.box.slot = static_cast<std::int16_t>(slot), s.box.typ = 3;
      s.printedSpc += t.weaponSpaces[slot];
      s.printedCst -= t.weaponCosts[slot];
      g.e->f.DeactivateHelpList();
      if (auto r = weaponsReplacementBox(g); !r) return r;
      afterBox(g, p);
    } else if (p.field == -s.wField[i] && t.weapons[i] > 0) {
      // The description box does not go through afterBox, so the loop carries on with the same
      // template.
      if (auto r =
              applicationTextBox(g, wpnI16(g, t.weapons[i], kWpnApplication), t.weapons[i] + 397);
          !r)
        return r;
    }
  }
  return {};
}

Result<void> checkSpecialSystemFields(Game& g, pass& p) {
  designState& s = designDes(g);
  designTemplate& t = s.t;
  for (int k = 0; k < 8; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (s.sField[i] == kNoDesignField) continue;
    if (g.ms && g.ms->scannedField == s.sField[i])
      g.ms->scannedField = static_cast<std::int16_t>(2000 + k);
    if (p.field == s.sField[i]) {
      // The same rule as for weapons: a filled row edits itself, an empty one the slot at
      // s.nSpecials, at most 7.
      const std::size_t slot = t.specials[i] > 0 ? i : std::min<std::size_t>(s.nSpecials, 7);
      s.box.slot = static_cast<std::int16_t>(slot), s.box.typ = 9;
      s.printedSpc += t.specialSpaces[slot];
      s.printedCst -= t.specialCosts[slot];
      g.e->f.DeactivateHelpList();
      if (auto r = specialSystemsBox(g); !r) return r;
      afterBox(g, p);
    } else if (p.field == -s.sField[i] && t.specials[i] > 0) {
      if (auto r = applicationTextBox(g, equipI16(g, kSpecialsTable, t.specials[i], 2),
                                      t.specials[i] + 344);
          !r)
        return r;
    }
  }
  return {};
}

// Handles the two picture arrows; the weapon counts are changed in designPass.
void checkPlusMinusButtons(Game& g, const pass& p) {
  designState& s = designDes(g);
  designTemplate& t = s.t;
  if (p.field == 0 || (p.field != s.iconLf && p.field != s.iconRt)) return;
  int index = 0;
  // Hull sizes 0 to 4 own eight pictures each, and the arrows wrap inside that group. Size 2 has
  // 16 to 23: left from 16 gives 15 and wraps to 23, right from 23 gives 24 and wraps to 16. Size
  // 5 keeps its picture and looks its name up with index 0.
  if (t.hullSize >= 0 && t.hullSize <= 4) {
    const int first = t.hullSize * 8;
    int pic = t.picture + (p.field == s.iconRt ? 1 : -1);
    if (pic < first) pic = first + 7;
    if (pic > first + 7) pic = first;
    t.picture = static_cast<std::int16_t>(pic);
    index = pic % 8;
  }
  // Once s.changed is set the arrows alter the picture alone, so a name that differs from the
  // stored one is not overwritten.
  if (!s.changed) {
    const Player* me = g.state->playerAt(g.state->PlayerNum);
    getShipDesignNameInto(g, me ? me->Race : 0, t.hullSize, index, t);
  }
}

// Builds the template from the slot and fades the screen in. The caller must have checked that
// g.bq exists.
Result<void> enterFresh(Game& g, int slot) {
  engine::Engine& e = *g.e;
  designState& s = designDes(g);
  buildQueueState& q = *g.bq;
  if (auto r = loadDesignScreenPictures(g); !r) return r;
  const int me = g.state->PlayerNum;
  buildInitialDesignTemplate(g, me, slot);
  if (q.refitAdd != 0) s.t.totalCost = 0;
  s.sizeFlag.fill(q.refitAdd != 0 ? kLocked : 1);
  s.printedSpc = s.t.hullSpace - s.t.spaceUsed;
  s.printedCst = s.t.totalCost;
  // Has to equal the template's hull size; otherwise the first designPass would take the
  // difference for a click on a size and reset the picture.
  s.size = s.t.hullSize;
  engine::ClearFields(e);
  if (auto r = addDesignButtons(g); !r) return r;
  // Field drawing stays off while the palette is swapped and the first image is prepared on the
  // off page; it comes back on after the fade in.
  e.f.DisableDrawAllFields();
  if (auto r = engine::FastFadeOut(e); !r) return r;
  if (auto r = engine::LoadPalette(e, 4, 0, 255); !r) return r;
  engine::SetPaletteChanges(e, 0, 255);
  if (auto r = loadPlayerShipPalette(g, me); !r) return r;
  e.V.refreshPalette();
  engine::ClearPaletteChanges(e, 0, 255);
  if (auto r = engine::darken(e, 100); !r) return r;
  e.V.SetPageOff();
  if (auto r = drawDesignScreen(g); !r) return r;
  engine::ClearPaletteChanges(e, 0, 255);
  if (auto r = engine::TogglePages(e); !r) return r;
  if (auto r = engine::FastFadeIn(e); !r) return r;
  e.f.EnableDrawAllFields();
  // Later entries now go through enterAgain, which keeps the edited template instead of reading
  // the slot again.
  q.firstCall = 0;
  e.V.ResetWindow();
  e.V.ClipOff();
  return {};
}

// Entry after a box has run: the template survives, while the palette, the fields and the printed
// figures are set up anew from it.
Result<void> enterAgain(Game& g) {
  engine::Engine& e = *g.e;
  designState& s = designDes(g);
  s.changed = 0;
  if (auto r = loadPlayerShipPalette(g, g.state->PlayerNum); !r) return r;
  e.V.ResetWindow();
  e.V.ClipOff();
  s.size = s.t.hullSize;
  engine::ClearFields(e);
  if (auto r = addDesignButtons(g); !r) return r;
  e.V.SetPageOff();
  s.printedSpc = s.t.hullSpace - s.t.spaceUsed;
  s.printedCst = s.t.totalCost;
  if (auto r = drawDesignScreen(g); !r) return r;
  return engine::TogglePages(e);
}

// One pass of the screen's loop; false once it ends the loop.
Result<bool> designPass(Game& g, int slot, bool& rebuild) {
  engine::Engine& e = *g.e;
  designState& s = designDes(g);
  designTemplate& t = s.t;
  const int me = g.state->PlayerNum;
  engine::MarkTime(e);
  auto in = engine::getInput(e);
  if (!in) return fail(in.error());
  auto under = engine::ScanInput(e);
  if (!under) return fail(under.error());
  if (g.ms) g.ms->scannedField = static_cast<std::int16_t>(*under);
  pass p{*in};
  // Tested before the arrows are handled, because they rename the design only while the flag is
  // clear.
  if (!s.changed && templateName(t) != slotName(g, slot)) s.changed = 1;
  // While the name field is in use the fields are not rebuilt, since that would remove and
  // recreate the input field on each pass. The choice lasts over passes without input, as rebuild
  // belongs to the caller.
  if (p.field == s.nameF) {
    rebuild = false;
  } else if (p.field != 0) {
    rebuild = true;
  }
  if (p.field == s.cancelF) {
    p.done = 1;
    // screenData[4] brings the slot number in and takes the outcome back: 0 for cancel, 1 for
    // build.
    g.screenData[4] = 0;
    g.currentScreen = g.returnScreen;
  }
  if (p.field == s.clearF) {
    clearDesign(g);
    setDesignScreenHelpList(g, t.numWeapons, t.numSpecials);
  }
  // The second test keeps a design that is over its space from being stored when there is no Build
  // field.
  if (p.field == s.buildF && s.buildF != kNoDesignField) {
    updatePlayerDesign(g, me, slot);
    p.done = 1;
    g.screenData[4] = 1;
    g.currentScreen = g.returnScreen;
  }
  if (p.field != 0) {
    if (auto r = checkGenericReplacementFields(g, p); !r) return fail(r.error());
  }
  // Called even when there is no input, because this and the next call also translate the scanned
  // field id.
  if (auto r = checkWeaponFields(g, p); !r) return fail(r.error());
  if (auto r = checkSpecialSystemFields(g, p); !r) return fail(r.error());
  checkPlusMinusButtons(g, p);
  if (s.size != t.hullSize) {
    t.hullSize = s.size;
    // A new hull starts with the first picture of its group, so size 3 gets 24. Size 5 has the
    // single picture 43 instead of 5 * 8 = 40.
    t.picture = static_cast<std::int16_t>(s.size == 5 ? kDoomStarPicture : s.size * 8);
    p.recalculate = true;
  }
  for (int j = 0; j < 8 && p.field != 0; ++j) {
    const auto i = static_cast<std::size_t>(j);
    if (p.field == s.wPlus[i]) {
      const auto more = static_cast<std::int16_t>(
          weaponSpace(g, me, t.weapons[i], t.counts[i] + 1, t.arcs[i], t.ammo[i], t.mods[i]));
      // The same test as oneMoreFits, made again at the click because a held button may have used
      // up space since the plus button was added.
      if (t.hullSpace >= more - t.weaponSpaces[i] + t.spaceUsed) {
        t.counts[i] = static_cast<std::int16_t>(std::min(t.counts[i] + 1, 99));
        p.recalculate = true;
      }
      break;
    }
    if (p.field == s.wMinus[i]) {
      t.counts[i] = static_cast<std::int16_t>(std::max(t.counts[i] - 1, 1));
      p.recalculate = true;
      break;
    }
  }
  // Must come before the fields are rebuilt: addDesignButtons decides from the used space whether
  // the plus and Build buttons are offered.
  if (p.recalculate) updateCalculatedDesignData(g, me);
  if (rebuild) {
    engine::ClearFields(e);
    if (auto r = addDesignButtons(g); !r) return fail(r.error());
  }
  for (int i = 0; i < 6 && p.field != 0; ++i) {
    // p.field comes from before the rebuild, so this match relies on the size fields keeping their
    // ids; addDesignButtons adds those six first.
    if (p.field != s.sizeF[static_cast<std::size_t>(i)]) continue;
    if (s.sizeFlag[static_cast<std::size_t>(i)] > 240) {
      if (auto r = printShipSizeErrorMessage(g, i); !r) return fail(r.error());
    } else {
      // The name is looked up again for the new hull, so the flag is cleared with it. t.hullSize
      // and t.picture already hold the new size here.
      s.changed = 0;
      const Player* pl = g.state->playerAt(me);
      getShipDesignNameInto(g, pl ? pl->Race : 0, t.hullSize, t.picture % 8, t);
    }
  }
  if (p.done == 0 || p.done == 99) {
    e.V.SetPageOff();
    if (p.done == 0) {
      s.printedSpc = t.hullSpace - t.spaceUsed;
      s.printedCst = t.totalCost;
    }
    if (auto r = drawDesignScreen(g); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  }
  trimName(t.name);
  // A name left empty after trimming falls back to the one stored in the slot.
  if (templateName(t).empty()) putName(t, slotName(g, slot));
  // Works with MarkTime at the top of the pass to hold each pass to a steady length.
  if (auto r = engine::ReleaseTime(e, 2); !r) return fail(r.error());
  return p.done == 0;
}

}  // namespace

Result<void> designScreen(Game& g) {
  engine::Engine& e = *g.e;
  designState& s = designDes(g);
  // The box filters are read from the executable image once; later visits keep what is in s.box.
  if (s.statusInit == 0) {
    auto filters = g.exe->bytes(kFilters, 4);
    std::copy_n(filters.begin(), 4, s.box.filterOn.begin());
    s.statusInit = 1;
  }
  e.V.refresh = 0;
  e.V.dump = 0;
  if (g.ms) g.ms->multiColoredLineStart = 0;
  s.incr = 1;
  s.augmented = 1;
  const int slot = g.screenData[4];
  if (slot < 0 || slot >= 6) {
    Logf(g, "design screen: design slot {} out of range; back", slot);
    g.currentScreen = g.returnScreen;
    return {};
  }
  // The function holds g by reference, so g has to outlive its registration.
  e.f.AssignAutoFunction([&g] { return drawDesignScreen(g); }, 2);
  engine::ClearFields(e);
  // This mouse list serves while the screen is being set up; the one from kRunPointer replaces it
  // before the loop starts.
  engine::SetMouseList(e, exeMouseList(g, kSetupPointer, 1));
  if (g.bq && g.bq->firstCall != 0) {
    // A fresh visit starts unchanged; an earlier visit's flag would keep
    // the picture arrows from naming the new design.
    s.changed = 0;
    if (auto r = enterFresh(g, slot); !r) return r;
  } else if (auto r = enterAgain(g); !r) {
    return r;
  }
  engine::SetMouseList(e, exeMouseList(g, kRunPointer, 1));
  setDesignScreenHelpList(g, s.t.numWeapons, s.t.numSpecials);
  bool rebuild = true;
  for (;;) {
    auto more = designPass(g, slot, rebuild);
    if (!more) return fail(more.error());
    if (!*more) break;
  }
  engine::ClearFields(e);
  if (g.ms) g.ms->reloadedShipPalette = false;
  // When a box has asked for this screen again, currentScreen is still 3 and the music is left
  // playing.
  if (g.currentScreen != kDesignDesignScreen) playBackgroundMusic(g);
  return {};
}

}  // namespace starmantle::game
