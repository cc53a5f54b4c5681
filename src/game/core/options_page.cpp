// Page 1 of the game popup: thirteen game options as check boxes, each with
// its label and, for some, the main screen's key for the same option.
#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/saved_game.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kOptionsHelp = 0x181A88;

struct OptionRow {
  int label;           // HESTRNGS text
  std::uint32_t hint;  // classic address of the key hint, 0 none
};

// The row index is shared with gp.options, gp.optBoxes and gp.optLabels, so moving a row here
// attaches its label to another option.
constexpr std::array<OptionRow, kOptionRows> kOptionsPageRows{{
    {166, 0x1795E5},
    {167, 0x1795EE},
    {168, 0x1795F7},
    {169, 0},
    {170, 0x179600},
    {171, 0x179609},
    {172, 0x179612},
    {173, 0x17961B},
    {174, 0},
    {175, 0},
    {176, 0},
    {177, 0},
    {391, 0},
}};

// The check box picture's frame for a value, at most its last frame.
int boxFrame(const gfx::Picture& box, std::int16_t value) {
  // With two frames a value of 5 shows frame 1. The inner maximum keeps the upper limit from
  // falling below 0 for a picture without frames, which clamp does not allow.
  return std::clamp<int>(value, 0, std::max(box.Frames - 1, 0));
}

}  // namespace

// Gives an empty string for a row out of range, a row without a hint or a game without the
// executable image; the drawing code then prints nothing.
std::string optionHint(Game& g, int row) {
  if (row < 0 || row >= kOptionRows || kOptionsPageRows[static_cast<std::size_t>(row)].hint == 0 ||
      !g.exe)
    return {};
  return g.exe->cstring(kOptionsPageRows[static_cast<std::size_t>(row)].hint);
}

// Also sets the popup's origin, which drawing on the screen relies on. The pictures for the box
// and the OK button must be loaded before, as their sizes and pointers are used here.
Result<void> addOptionsPageFields(Game& g) {
  engine::Engine& e = *g.e;
  gamePopupState& gp = popupState(g);
  gp.baseX = 144;
  gp.baseY = 25;
  const gfx::Picture& box = *gp.anims[9];
  for (int i = 0; i < kOptionRows; ++i) {
    // Rows are 17 pixels apart: row 0 starts at 25 + 41 = 66 and row 12 at 66 + 204 = 270. The
    // drawing code repeats these offsets, so both must change together.
    const std::int64_t y = gp.baseY + 41 + 17 * i;
    auto b = engine::AddHiddenField(e, gp.baseX + 26, y, gp.baseX + 26 + box.Width, y + box.Height,
                                    "", 40);
    if (!b) return fail(b.error());
    gp.optBoxes[static_cast<std::size_t>(i)] = *b;
    // A second field over the label lets a click on the text toggle the option too.
    auto l = engine::AddHiddenField(e, gp.baseX + 49, y, gp.baseX + 243, y + box.Height, "", 41);
    if (!l) return fail(l.error());
    gp.optLabels[static_cast<std::size_t>(i)] = *l;
  }
  auto ok =
      engine::AddButtonField(e, gp.baseX + 97, gp.baseY + 338, "", gp.anims[10].get(), "A", 40);
  if (!ok) return fail(ok.error());
  gp.optionsOK = *ok;
  return {};
}

// Returns true when the popup is left by the escape field and false when OK leads back to the main
// page. Clicks change only gp.options; nothing is stored from here.
Result<bool> doOptionsGamePopup(Game& g) {
  engine::Engine& e = *g.e;
  gamePopupState& gp = popupState(g);
  setGamePopupHelpList(g, kOptionsHelp, 18);
  e.f.AssignAutoFunction([&g] { return drawOptionsGamePopup(g); }, 1);
  // Old fields go first, so that input can match only those added next.
  engine::ClearFields(e);
  if (auto r = addGamePopupFields(g); !r) return fail(r.error());
  for (;;) {
    auto polled = engine::GetInput(e);
    if (!polled) return fail(polled.error());
    const std::int64_t d = *polled;
    for (int i = 0; i < kOptionRows; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // An input of 0 is no field and must not match a slot that still holds 0.
      if (d != 0 && (d == gp.optBoxes[k] || d == gp.optLabels[k])) {
        // Any value other than 0 counts as checked and becomes 0.
        gp.options[k] = gp.options[k] == 0 ? 1 : 0;
        break;
      }
    }
    if (d == gp.escField) return true;
    if (d == gp.optionsOK) {
      g.screenData[0] = kMainPage;
      return false;
    }
    e.V.SetPageOff();
    if (auto r = drawOptionsGamePopup(g); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  }
}

// Works in two modes. Without toBitmap it draws backdrop, boxes and text on the screen at the
// popup's origin. With toBitmap set, positions are relative to the popup itself, and background
// drawing is skipped.
Result<void> drawOptionsGamePopup(Game& g) {
  engine::Engine& e = *g.e;
  gamePopupState& gp = popupState(g);
  const bool slide = gp.toBitmap != nullptr;
  g.zelFontColorsOffset = 85;
  const engine::ColorSet c = fontColors2(g, 2, 85, 126);
  if (!slide && g.fullDrawScreen) {
    if (auto r = gamePopupBackdrop(g); !r) return r;
  }
  if (!slide) {
    if (auto r = engine::Draw(e, gp.baseX, gp.baseY, *gp.anims[8]); !r) return r;
  }
  if (e.text) {
    font::Printer& p = e.text->P;
    p.SetStyleShadow(2, c, 4);
    p.Current = c;
    p.SetOutlineColor(0, c[0]);
    p.SetSpacing(1);
  }
  const std::int64_t x0 = slide ? 26 : gp.baseX + 26;
  const std::int64_t y0 = slide ? 41 : gp.baseY + 41;
  gfx::Picture& box = *gp.anims[9];
  if (!slide) {
    for (int i = 0; i < kOptionRows; ++i) {
      box.CurrentFrame = boxFrame(box, gp.options[static_cast<std::size_t>(i)]);
      if (auto r = engine::Draw(e, x0, y0 + 17 * i, box); !r) return r;
    }
  }
  for (int i = 0; i < kOptionRows; ++i) {
    const std::int64_t y = y0 + 17 * i + 2;
    const std::string label = hMessage(g, kOptionsPageRows[static_cast<std::size_t>(i)].label);
    if (auto r = printText(g, x0 + box.Width + 4, y, label); !r) return r;
    const std::string hint = optionHint(g, i);
    if (!hint.empty()) {
      // The hints form a column of their own, 150 pixels right of where the labels start.
      if (auto r = printText(g, x0 + box.Width + 154, y, hint); !r) return r;
    }
  }
  // In this mode the boxes are added to the bitmap instead of the screen, at the same offsets as
  // x0 and y0.
  if (slide) {
    for (int i = 0; i < kOptionRows; ++i) {
      box.CurrentFrame = boxFrame(box, gp.options[static_cast<std::size_t>(i)]);
      if (auto r = gp.toBitmap->AddPicture(26, 41 + 17 * i, box); !r) return r;
    }
  }
  return {};
}

}  // namespace starmantle::game
